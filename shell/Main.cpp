// The process entry: the desktop layer starts, then the framework's main
// routine runs the one application object (theApp, shell/Vistrel.cpp).
#include "framework/qt/QtBackend.h"

int main(int argc, char** argv) { return QtWinMain(argc, argv); }
