// Mavrix.exe: the start-up hands over to the framework, which runs the application
// object (mavrix_app.cpp). The command line is not read.
#include <windows.h>

#include "framework/win_app.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
