// The test seams as the framework reads them (set through Testing.h).
#pragma once

#include <functional>
#include <memory>

#include "framework/core/Native.h"
#include "framework/core/String.h"

class CDialog;
class SettingsStore;

namespace framework_testing {

const std::function<int(const CString&, UINT)>& MessageBoxHandler();
const std::function<BOOL(const NativeFileDialogRequest&, CString&)>& FileDialogHandler();
const std::function<int(CDialog&)>& DialogHandler();
// NULL when no store was set.
std::shared_ptr<SettingsStore> TestSettingsStore();

}  // namespace framework_testing
