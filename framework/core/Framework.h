// Every framework class the program uses, in one include.
#pragma once

#include "framework/core/App.h"
#include "framework/core/CmdTarget.h"
#include "framework/core/ComboBox.h"
#include "framework/core/ControlBar.h"
#include "framework/core/DC.h"
#include "framework/core/Dialog.h"
#include "framework/core/Diagnostics.h"
#include "framework/core/Document.h"
#include "framework/core/File.h"
#include "framework/core/FrameWnd.h"
#include "framework/core/Object.h"
#include "framework/core/String.h"
#include "framework/core/View.h"
#include "framework/core/Window.h"
