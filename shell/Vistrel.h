// The application object: start-up of the viewer and the About command.
#pragma once

#include "framework/core/App.h"

class CVistrelApp : public CWinApp {
 public:
  CVistrelApp();
  ~CVistrelApp() override;

  // Names the settings store, loads the recent-file list, registers the one
  // document template, processes the command line and shows the main window.
  // FALSE when the command line could not be processed: the program ends.
  BOOL InitInstance() override;

  // Help > About: the About box, run modally; its result is of no interest.
  void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

// The one application object; constructing it registers it with the framework.
extern CVistrelApp theApp;
