// Accelerator keys: virtual-key codes and modifier flags as Qt key sequences.
#pragma once

#include <QKeySequence>

#include "framework/core/ResourceTypes.h"

// The Qt key of a virtual-key code, or Qt::Key_unknown for a code without one.
Qt::Key QtKeyForVirtualKey(WORD vk);
// The key sequence of an accelerator entry; empty for an entry that names no
// virtual key (character entries) or a key Qt does not know.
QKeySequence KeySequenceForAccelerator(const AcceleratorResource& entry);
