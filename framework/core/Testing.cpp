/*
 * Holds the answers a test supplies for message boxes, file dialogs, modal dialogs and settings in
 * one static object, filled by the setters and read through the accessors. An unset handler is an
 * empty function and an unset store is null, so a reader must check before using either.
 */
#include "framework/core/Testing.h"

#include "framework/core/TestingSeams.h"

namespace framework_testing {
namespace {

struct Seams {
  std::function<int(const CString&, UINT)> messageBox;
  std::function<BOOL(const NativeFileDialogRequest&, CString&)> fileDialog;
  std::function<int(CDialog&)> dialog;
  std::shared_ptr<SettingsStore> settings;
};

// The object is created on first use and lasts for the whole process, so handlers stay set from
// one test to the next until ResetSeams.
Seams& TheSeams() {
  static Seams seams;
  return seams;
}

}  // namespace

void SetMessageBoxHandler(std::function<int(const CString& text, UINT type)> handler) {
  TheSeams().messageBox = std::move(handler);
}

void SetFileDialogHandler(std::function<BOOL(const NativeFileDialogRequest& request, CString& path)> handler) {
  TheSeams().fileDialog = std::move(handler);
}

void SetDialogHandler(std::function<int(CDialog& dialog)> handler) { TheSeams().dialog = std::move(handler); }

void SetSettingsStore(std::shared_ptr<SettingsStore> store) { TheSeams().settings = std::move(store); }

// Assigning a fresh object clears all the handlers and gives up this share of the settings store.
void ResetSeams() { TheSeams() = Seams(); }

const std::function<int(const CString&, UINT)>& MessageBoxHandler() { return TheSeams().messageBox; }

const std::function<BOOL(const NativeFileDialogRequest&, CString&)>& FileDialogHandler() {
  return TheSeams().fileDialog;
}

const std::function<int(CDialog&)>& DialogHandler() { return TheSeams().dialog; }

std::shared_ptr<SettingsStore> TestSettingsStore() { return TheSeams().settings; }

}  // namespace framework_testing
