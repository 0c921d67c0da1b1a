// Driving the real Mavrix.exe from a test: starting it, finding its windows and
// controls, pressing keys, reading the list box, and its profile in the Windows folder.
//
// The program's dialogs, controls and commands are named by their numbers in
// app/resource.h. Everything waits by polling with a bound (kPatience), never by a fixed
// sleep. Under Wine a list box of another process answers LB_GETTEXT in UTF-16, so texts
// are read with the wide messages and converted to the ANSI code page.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

inline constexpr DWORD kPatience = 20000;  // milliseconds: a loaded machine can be slow

// The titles of the open command's dialogs.
inline constexpr const char* kLocateTitle = "Locate Corvel Database";
inline constexpr const char* kOpenTitle = "Read CorvelDB.pdb File";

// Polls `condition` until it holds (true) or `timeout` milliseconds have passed (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout = kPatience);

// The folder of the running test program, where Mavrix.exe is built.
std::string TestProgramFolder();
std::string MavrixExe();
// The Windows folder, where a profile given without a folder is kept.
std::string WindowsFolder();

// No window manager runs on a virtual display. Wine's windows are then best left
// unmanaged: Wine frames, places, minimises and focuses them itself, at once, instead of
// asking a window manager that never answers (a hide after a minimise waits seconds for
// it, and the program's messages meanwhile come out of order). Each program that Wine
// starts reads the setting, so it is made before the first Mavrix.exe starts.
void UseUnmanagedWindows();

// A text of the ANSI code page in UTF-16, and back (a character that the code page lacks
// as '?').
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& wide);

std::optional<std::string> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// One run of a program: ended at destruction if it still runs, with any window it left.
class Program {
public:
    // `environment`: NAME=value entries that replace or add to this program's environment.
    // `arguments`: its command line after its name, in UTF-16, each in double quotes.
    explicit Program(const std::string& exePath, const std::vector<std::string>& environment = {},
                     const std::vector<std::wstring>& arguments = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return m_process.dwProcessId; }
    bool WaitForExit(DWORD timeout = kPatience);
    bool Running() const;
    DWORD ExitCode() const;
    // Waits until the program has handled all the input it was given and waits for more,
    // and its main window answers again: a command that ran in its thread has ended, or
    // shows a message box.
    bool WaitForIdle(DWORD timeout = kPatience) const;

    // The main dialog: the visible top-level #32770 window of the program with the report
    // list box (IDC_REPORT_LIST). Waits for it; null when it did not appear.
    HWND MainWindow(DWORD timeout = kPatience);
    HWND FindMainWindow() const;

    // A visible top-level #32770 window of the program owned by `owner` (any owner for
    // null), other than `except`; waits for it.
    HWND WaitForDialog(HWND owner, HWND except = nullptr, DWORD timeout = kPatience) const;
    // The same without waiting; with `visibleOnly` false also one not shown yet (a modal
    // dialog shows once its program has no input left to handle).
    HWND FindDialog(HWND owner, HWND except = nullptr, bool visibleOnly = true) const;

    // Waits until a menu of the program is open (Alt and a menu's letter pressed).
    bool WaitForMenu() const;

private:
    PROCESS_INFORMATION m_process{};
    HWND m_main = nullptr;  // once MainWindow found it
};

std::vector<HWND> TopLevelWindows(DWORD processId);
std::vector<HWND> ChildWindows(HWND parent);
DWORD ProcessOf(HWND window);

// The text of a window as the window itself gives it (WM_GETTEXT): a dialog's title, a
// control's content. GetWindowText does not ask a window of another program.
std::string Text(HWND window);
std::string ClassName(HWND window);
// The text of the message box's message, or of the first static text of a dialog.
std::string MessageText(HWND messageBox);
std::vector<std::string> ListBoxLines(HWND listBox);

// The icon control of a message box (the static that holds an icon); null when none.
HWND MessageIconControl(HWND messageBox);
// Whether `control`, a window of any program, shows the system icon `id` (IDI_HAND,
// IDI_EXCLAMATION, ...) on the screen: every pixel that the icon covers fully has the
// icon's colour there. A window just opened may not be painted yet: wait for it.
bool ShowsSystemIcon(HWND control, LPCSTR id);

// "X Y WIDTH HEIGHT": the window's rectangle on the screen.
std::string ScreenPlace(HWND window);
// The child's window rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
RECT ClientRect(HWND window);
bool SameRect(const RECT& a, const RECT& b);
std::string Describe(const RECT& rect);

// Makes `window` the foreground window (unless null: the keys then go wherever the focus
// is) and presses the virtual keys, with `modifiers` held down around each key.
void PressKeys(HWND window, const std::vector<WORD>& keys, const std::vector<WORD>& modifiers = {});

// Posts a command as the menu sends it.
void PostCommand(HWND window, UINT id);
// Clicks a dialog's button by its identifier, without waiting for what follows.
void PostClick(HWND dialog, int buttonId);

// The file name box of a file dialog: a combo box in the explorer style, an edit in the
// old one.
HWND FileNameField(HWND fileDialog);
// Picks `path` in a file dialog and confirms it.
void ChooseFile(HWND fileDialog, const std::string& path);
// The folder that a file dialog of another program shows: its answer to
// CDM_GETFOLDERPATH, which it writes into that program's memory. Empty when none came.
std::string FileDialogFolder(HWND fileDialog);

// Runs the open command in the program's main window `main` and waits for its file-open
// dialog, cancelling the locate dialog when it comes first; null when no file-open dialog
// came.
HWND StartOpen(const Program& program, HWND main);

// Opens `path` in the running program through the open command and the file-open
// dialog (cancelling the locate dialog when it comes first), and waits until the list
// box shows the load's first line and answers again, which it does once the load ended
// (or a message box over it is waiting).
void OpenDatabase(Program& program, const std::string& path);

// After a file-open dialog was confirmed: waits until it has gone and the main window's
// list box holds lines, and gives their count (0 when none came within `timeout`). The
// list box answers only between loads, so that count is the whole report.
LRESULT WaitForReport(HWND main, HWND fileDialog, DWORD timeout);

}  // namespace gui
