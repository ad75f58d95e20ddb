// The Qt 6 desktop for the framework: real windows, the event loop, the
// standard dialogs and the settings store.
//
// A program starts it from its main:
//     int main(int argc, char** argv) { return QtWinMain(argc, argv); }
// A GUI test that makes its own windows installs it and lets it start Qt
// (or makes its QApplication first, which the backend then uses):
//     InstallQtBackend()->Initialize(argc, argv);
//     ... tests ...
//     ShutDownQtBackend();
#pragma once

class NativeBackend;

// Makes the Qt backend and installs it as the framework's native backend; a
// second call gives the same one. Qt itself starts in Initialize, which
// AfxWinMain calls.
NativeBackend* InstallQtBackend();
// Removes the backend, deletes the windows still waiting for deletion and the
// QApplication it made. Nothing happens without an installed Qt backend.
void ShutDownQtBackend();
// The whole program: InstallQtBackend, AfxWinMain, ShutDownQtBackend; the
// exit code is AfxWinMain's.
int QtWinMain(int argc, char** argv);
