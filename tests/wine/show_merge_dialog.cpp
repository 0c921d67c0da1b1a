// show-merge-dialog: the real Mavrix.exe (the one beside this program) with its Merge
// Backups dialog open, for tools/screenshot.sh. It opens the dialog, adds each DATABASE
// with Add as a user does (the full name typed in the file dialog), and once the list
// holds them all prints "merge=X Y WIDTH HEIGHT" (the dialog on the screen); after a line
// on standard input it cancels the dialog and closes the program.
//
//   show-merge-dialog DATABASE...
//
// Exit status 1 when the program or one of its dialogs did not come.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "show-merge-dialog: %s\n", what);
    return 1;
}

// The dialog titled `title` over `owner`, once it is there; null when none came.
HWND WaitForTitled(const gui::Program& program, HWND owner, const std::string& title) {
    HWND found = nullptr;
    gui::WaitUntil([&] {
        found = program.FindDialog(owner);
        return found != nullptr && gui::Text(found) == title;
    });
    return found != nullptr && gui::Text(found) == title ? found : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: show-merge-dialog DATABASE...");
    gui::UseUnmanagedWindows();
    gui::Program program(gui::MavrixExe());
    const HWND main = program.MainWindow();
    if (main == nullptr) return Fail("Mavrix.exe showed no main window");
    gui::PostCommand(main, ID_FILE_MERGE_BACKUPS);
    const HWND merge = WaitForTitled(program, main, "Merge Backups");
    if (merge == nullptr) return Fail("no Merge Backups dialog");
    const HWND list = ::GetDlgItem(merge, IDC_MERGE_LIST);
    for (int i = 1; i < argc; ++i) {
        gui::PostClick(merge, IDC_MERGE_ADD);
        const HWND add = WaitForTitled(program, merge, "Add Backups");
        if (add == nullptr) return Fail("no file dialog of Add");
        gui::ChooseFile(add, argv[i]);
        if (!gui::WaitUntil([&] { return !::IsWindow(add); })) return Fail("the file dialog of Add stayed open");
        if (!gui::WaitUntil([&] { return ::SendMessageA(list, LB_GETCOUNT, 0, 0) == i; })) {
            return Fail("a backup did not come into the list");
        }
    }
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    program.WaitForIdle();
    ::SetForegroundWindow(merge);
    program.WaitForIdle();
    std::printf("merge=%s\n", gui::ScreenPlace(merge).c_str());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);

    gui::PostClick(merge, IDCANCEL);
    gui::WaitUntil([&] { return !::IsWindow(merge); });
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    program.WaitForExit();
    return 0;
}
