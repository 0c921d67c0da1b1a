// show-first-open: a newcomer's first open in the real Mavrix.exe (the one beside this
// program), for tools/screenshot.sh. With no folder remembered, it runs the open command,
// fills the locate dialog with the Palm software in C:\Palm and USER as the Palm user
// name, and prints "locate=X Y WIDTH HEIGHT" (the dialog on the screen); after a line on
// standard input it presses OK, confirms the file-open dialog as it comes up (in the
// backup folder, with "CorvelDB.pdb" in its name field), and once the report is in the
// list box prints "window=X Y WIDTH HEIGHT" (the main window); after another line it
// opens the export's save dialog with its list of types dropped down and prints
// "save=X Y WIDTH HEIGHT" (the dialog and the list); after a third line it cancels the
// dialog and closes the program.
//
//   show-first-open USER
//
// Exit status 1 when the program or one of its windows did not come.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "show-first-open: %s\n", what);
    return 1;
}

void PrintPlace(const char* name, HWND window) {
    std::printf("%s=%s\n", name, gui::ScreenPlace(window).c_str());
    std::fflush(stdout);
}

void WaitForLine() {
    std::string line;
    std::getline(std::cin, line);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: show-first-open USER");
    gui::UseUnmanagedWindows();
    // No folder remembered, and no folder that the file dialogs remember either.
    ::WritePrivateProfileStringA("Mavrix", "PDBPATH", nullptr, "Mavrix.INI");
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");

    gui::Program program(gui::MavrixExe());
    const HWND main = program.MainWindow();
    if (main == nullptr) return Fail("Mavrix.exe showed no main window");
    gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
    const HWND locate = program.WaitForDialog(main);
    if (locate == nullptr || gui::Text(locate) != gui::kLocateTitle) return Fail("no locate dialog");
    ::SendMessageA(::GetDlgItem(locate, IDC_PALM_USER_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[1]));
    ::SetForegroundWindow(locate);
    PrintPlace("locate", locate);
    WaitForLine();

    gui::PostClick(locate, IDOK);
    const HWND open = program.WaitForDialog(main, locate);
    if (open == nullptr || gui::Text(open) != gui::kOpenTitle) return Fail("no file-open dialog");
    gui::PostClick(open, IDOK);
    if (gui::WaitForReport(main, open, 600000) == 0) return Fail("the report did not come");
    ::SetForegroundWindow(main);
    PrintPlace("window", main);
    WaitForLine();

    // The export's save dialog with its list of types open.
    gui::PostCommand(main, ID_EXPORT_DATA_CSV);
    const HWND save = program.WaitForDialog(main);
    if (save == nullptr) return Fail("no save dialog");
    const HWND types = ::GetDlgItem(save, cmb1);
    ::SetForegroundWindow(save);
    program.WaitForIdle();
    ::SendMessageA(types, CB_SHOWDROPDOWN, TRUE, 0);
    program.WaitForIdle();
    RECT place;
    ::GetWindowRect(save, &place);
    // The open list is a window of its own on the desktop. Here the dialog gives it room
    // for fewer types than there are, and its frame covers the list's first line: the
    // list, made tall enough for every type and put just below the dialog, shows them all
    // without a scroll bar.
    for (HWND list = ::FindWindowExA(nullptr, nullptr, "ComboLBox", nullptr); list != nullptr;
         list = ::FindWindowExA(nullptr, list, "ComboLBox", nullptr)) {
        if (!::IsWindowVisible(list)) continue;
        RECT rect;
        ::GetWindowRect(list, &rect);
        RECT client;
        ::GetClientRect(list, &client);
        const auto items = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        const auto itemHeight = static_cast<int>(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        const int frame = (rect.bottom - rect.top) - client.bottom;
        ::SetWindowPos(list, nullptr, rect.left, std::max(rect.top, place.bottom), rect.right - rect.left,
                       items * itemHeight + frame, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageA(list, LB_SETTOPINDEX, 0, 0);
        program.WaitForIdle();
        ::GetWindowRect(list, &rect);
        ::UnionRect(&place, &place, &rect);
    }
    std::printf("save=%ld %ld %ld %ld\n", place.left, place.top, place.right - place.left, place.bottom - place.top);
    std::fflush(stdout);
    WaitForLine();
    ::SendMessageA(types, CB_SHOWDROPDOWN, FALSE, 0);
    gui::PostClick(save, IDCANCEL);
    gui::WaitUntil([&] { return !::IsWindow(save); });

    ::PostMessageA(main, WM_CLOSE, 0, 0);
    program.WaitForExit();
    return 0;
}
