// show-merge: the real Mavrix.exe (the one beside this program) given several backups on
// its command line, which it merges, for the screenshot.
//
//   show-merge DATABASE DATABASE...
//
// Prints "window=X Y WIDTH HEIGHT" (the main window on the screen) once the list shows
// the merge, and keeps the program open until a line arrives on standard input. Exit
// status 1 when the program or the merge did not come.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "show-merge: usage: show-merge DATABASE DATABASE...\n");
        return 1;
    }
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) files.push_back(gui::Wide(argv[i]));

    gui::UseUnmanagedWindows();
    gui::Program program(gui::MavrixExe(), {}, files);
    const HWND main = program.MainWindow();
    if (main == nullptr) {
        std::fprintf(stderr, "show-merge: Mavrix.exe showed no main window\n");
        return 1;
    }
    const HWND list = ::GetDlgItem(main, IDC_REPORT_LIST);
    const bool merged = gui::WaitUntil([&] {
        for (const std::string& line : gui::ListBoxLines(list)) {
            if (line.rfind("The history holds", 0) == 0) return true;
        }
        return false;
    });
    if (!merged) {
        std::fprintf(stderr, "show-merge: the merge did not come\n");
        return 1;
    }
    program.WaitForIdle();
    ::SetForegroundWindow(main);
    std::printf("window=%s\n", gui::ScreenPlace(main).c_str());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    program.WaitForExit();
    return 0;
}
