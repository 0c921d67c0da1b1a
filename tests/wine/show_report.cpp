// show-report: opens a database in the real Mavrix.exe (the one beside this program) the
// way a user does, for the screenshot and the load benchmark.
//
//   show-report [--hold] [--cli MAVRIX-CLI.EXE] DATABASE
//
// With --cli, first prints "cli_ms=N": the time of `MAVRIX-CLI.EXE report DATABASE` with
// its output going to a file, process start included. Then prints "load_ms=N lines=N": the
// time from confirming the file-open dialog until the list box holds the whole report.
// With --hold, prints "window=X Y WIDTH HEIGHT" (the main window on the screen) and keeps
// the program open until a line arrives on standard input. Exit status 1 when the
// program or one of its windows did not come.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tests/wine/gui_driver.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

int Fail(const char* what) {
    std::fprintf(stderr, "show-report: %s\n", what);
    return 1;
}

// Runs the command-line report with its output going to a scratch file (under Wine, NUL
// takes far longer than a file); the milliseconds it took, or a negative number when it
// could not start or did not succeed.
double TimeCliReport(const std::string& cli, const std::string& database) {
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    const std::string output = std::string(folder) + "show-report-cli.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE sink = ::CreateFileA(output.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (sink == INVALID_HANDLE_VALUE) return -1;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = sink;
    startup.hStdError = sink;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = "\"" + cli + "\" report \"" + database + "\"";
    PROCESS_INFORMATION process{};
    const LARGE_INTEGER start = Now();
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ::CloseHandle(sink);
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    const LARGE_INTEGER end = Now();
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(sink);
    return status == 0 ? Milliseconds(start, end) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool hold = false;
    std::string cli;
    std::string database;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hold") {
            hold = true;
        } else if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (database.empty() && arg.rfind("--", 0) != 0) {
            database = FullPath(arg);
        } else {
            return Fail("usage: show-report [--hold] [--cli MAVRIX-CLI.EXE] DATABASE");
        }
    }
    if (database.empty()) return Fail("usage: show-report [--hold] [--cli MAVRIX-CLI.EXE] DATABASE");

    // First the command-line report: once the program has loaded the database, it holds
    // it without sharing.
    if (!cli.empty()) {
        const double cliTime = TimeCliReport(cli, database);
        if (cliTime < 0) return Fail("the command-line report failed");
        std::printf("cli_ms=%.1f\n", cliTime);
    }

    gui::UseUnmanagedWindows();
    // The database's folder as the remembered one: the open command goes straight to
    // the file-open dialog.
    const std::string folder = database.substr(0, database.find_last_of('\\'));
    ::WritePrivateProfileStringA("Mavrix", "PDBPATH", folder.c_str(), "Mavrix.INI");

    gui::Program program(gui::MavrixExe());
    const HWND main = program.MainWindow();
    if (main == nullptr) return Fail("Mavrix.exe showed no main window");
    const HWND dialog = gui::StartOpen(program, main);
    if (dialog == nullptr) return Fail("no file-open dialog");

    const LARGE_INTEGER start = Now();
    gui::ChooseFile(dialog, database);
    const LRESULT lines = gui::WaitForReport(main, dialog, 600000);
    const LARGE_INTEGER end = Now();
    if (lines == 0) return Fail("the report did not come");
    std::printf("load_ms=%.1f lines=%ld\n", Milliseconds(start, end), static_cast<long>(lines));

    if (hold) {
        ::SetForegroundWindow(main);
        std::printf("window=%s\n", gui::ScreenPlace(main).c_str());
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    std::fflush(stdout);
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    program.WaitForExit();
    return 0;
}
