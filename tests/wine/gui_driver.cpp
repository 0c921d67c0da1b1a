/*
 * Drives a real Windows program from a test process: starts it, finds its windows by process id,
 * sends it keys and commands, and reads back texts, lists, icons and positions. Program owns the
 * started process and gives window handles, on which the free functions then work. The program
 * runs at its own pace, so waits for windows poll through WaitUntil, and a null result means that
 * nothing came in time. Commands and clicks are posted, so a modal dialog they open does not block
 * the test, while texts and lists are fetched by messages that the window's thread must answer.
 * MainWindow has to succeed before WaitForIdle can ask that window for an answer.
 */
#include "tests/wine/gui_driver.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/resource.h"

namespace gui {

namespace {


// This is the system's window class for dialogs, message boxes included.
bool IsDialog(HWND window) { return ClassName(window) == "#32770"; }

// Passed through the LPARAM of EnumWindows: the process looked for and its windows, in the order
// they are met.
struct ProcessWindows {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<ProcessWindows*>(context);
    if (ProcessOf(window) == search.processId) search.found.push_back(window);
    // TRUE carries the enumeration on; FALSE would end it at this window.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
    reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

}  // namespace

// The condition is tried before the clock is read, so it runs once even with a timeout of 0, and
// once more after the last sleep. The time spent inside the condition is not cut short, so a
// condition that blocks can make the wait longer than the timeout.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeout) {
    const ULONGLONG deadline = ::GetTickCount64() + timeout;
    for (;;) {
        if (condition()) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(10);
    }
}

std::string TestProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Cuts before the last backslash, so callers add their own separator: C:\t\tests.exe gives
    // C:\t.
    return folder.substr(0, folder.find_last_of('\\'));
}

// The program is expected beside the test program, so both must be put in the same folder.
std::string MavrixExe() { return TestProgramFolder() + "\\Mavrix.exe"; }

std::string WindowsFolder() {
    char path[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryA(path, MAX_PATH);
    return std::string(path, length);
}

// Sets Wine's Managed option to N, so that its X11 driver does not leave the windows to a window
// manager. The size of 2 counts the letter and its closing NUL. If the key cannot be opened, the
// setting stays as it was.
void UseUnmanagedWindows() {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    ::RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    ::RegCloseKey(key);
}

std::wstring Wide(const std::string& text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // With no output buffer the call only measures. The length is given explicitly, so no closing
    // NUL is counted, and the string gets exactly the size of the text.
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The reverse of Wide, measured and filled in the same two steps. Characters that the ANSI code
// page lacks are replaced, so a text holding them does not survive the way there and back.
std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                          nullptr);
    return text;
}

// The optional keeps a file that cannot be opened apart from an empty one.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Binary mode writes the content byte for byte, so a caller who wants Windows line ends must put
// "\r\n" in it.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

namespace {

// This program's environment block with `changes` (NAME=value) in place of or beside its
// entries.
std::string EnvironmentBlock(const std::vector<std::string>& changes) {
    // The search for the equals sign starts at the second character, because Windows keeps entries
    // whose name begins with one: =C:=C:\dir has the name =C:. Names are compared exactly, so a
    // change must spell its name in the same case as the environment does to replace the entry.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=', 1)); };
    std::string block;
    char* strings = ::GetEnvironmentStringsA();
    // The block is a row of texts, each ended by a NUL, with an empty text as the end mark. Each
    // step goes over one text and its NUL.
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        bool replaced = false;
        for (const std::string& change : changes) replaced = replaced || nameOf(change) == nameOf(entry);
        if (!replaced) block.append(entry).push_back('\0');
    }
    ::FreeEnvironmentStringsA(strings);
    for (const std::string& change : changes) block.append(change).push_back('\0');
    // This extra NUL after the last entry ends the block.
    block.push_back('\0');
    return block;
}

}  // namespace

Program::Program(const std::string& exePath, const std::vector<std::string>& environment,
                 const std::vector<std::wstring>& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::wstring exe = Wide(exePath);
    std::wstring commandLine = L"\"" + exe + L"\"";
    // The quotes keep a path with spaces in one piece. Nothing inside is escaped, so an argument
    // must not hold a quote or end in a backslash.
    for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
    // An ANSI block: the wide call takes one unless told otherwise.
    std::string block = environment.empty() ? std::string() : EnvironmentBlock(environment);
    // The command line repeats the path because a program expects its own name as the first word.
    // Without changes to the environment a null block is passed, and the program inherits this
    // process's variables.
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                          block.empty() ? nullptr : block.data(), nullptr, &startup, &m_process)) {
        // A null process handle marks a program that did not start; the other methods test for it.
        m_process = {};
    }
}

Program::~Program() {
    if (m_process.hProcess == nullptr) return;
    // A program left running, for instance after a failed check, is ended by force. The wait lets
    // it really go before its handles are closed.
    if (Running()) {
        ::TerminateProcess(m_process.hProcess, 1);
        ::WaitForSingleObject(m_process.hProcess, kPatience);
    }
    ::CloseHandle(m_process.hThread);
    ::CloseHandle(m_process.hProcess);
}

bool Program::WaitForExit(DWORD timeout) {
    // False stands both for a timeout and for a program that did not start.
    return m_process.hProcess != nullptr && ::WaitForSingleObject(m_process.hProcess, timeout) == WAIT_OBJECT_0;
}

bool Program::Running() const {
    // A wait of 0 only asks for the state: a timeout means that the process has not ended.
    return m_process.hProcess != nullptr && ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT;
}

bool Program::WaitForIdle(DWORD timeout) const {
    if (m_process.hProcess == nullptr) return false;
    // This wait tells only that the program once came to wait for input after its start, not that
    // it is idle now, so the main window is asked as well. Each of the two steps may use the whole
    // timeout.
    const bool inputHandled = ::WaitForInputIdle(m_process.hProcess, timeout) == 0;
    // A message sent to the main window is answered only once its thread takes messages again.
    DWORD_PTR ignored;
    const bool answered =
        m_main == nullptr || ::SendMessageTimeoutA(m_main, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &ignored) != 0;
    return inputHandled && answered;
}

DWORD Program::ExitCode() const {
    // A program that did not start gives the same value as one still running, so wait for the exit
    // before trusting the code.
    DWORD code = STILL_ACTIVE;
    if (m_process.hProcess != nullptr) ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

HWND Program::FindMainWindow() const {
    for (HWND window : TopLevelWindows(Id())) {
        // Message boxes and file dialogs of the program are dialogs too; the report list is what
        // tells the main window from them.
        if (IsDialog(window) && ::IsWindowVisible(window) && ::GetDlgItem(window, IDC_REPORT_LIST) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

HWND Program::MainWindow(DWORD timeout) {
    HWND found = nullptr;
    // The wait also ends when the program does, so a crash at the start does not use up the
    // timeout.
    WaitUntil([&] { return (found = FindMainWindow()) != nullptr || !Running(); }, timeout);
    // Remembered for WaitForIdle. A search that fails leaves the window found earlier in place.
    if (found != nullptr) m_main = found;
    return found;
}

// A null owner accepts dialogs of all owners, the main window among them, since it is a dialog
// itself. `except` leaves out a dialog already dealt with that may not have closed yet.
HWND Program::FindDialog(HWND owner, HWND except, bool visibleOnly) const {
    for (HWND window : TopLevelWindows(Id())) {
        if (window != except && IsDialog(window) && (!visibleOnly || ::IsWindowVisible(window)) &&
            (owner == nullptr || ::GetWindow(window, GW_OWNER) == owner)) {
            return window;
        }
    }
    return nullptr;
}

HWND Program::WaitForDialog(HWND owner, HWND except, DWORD timeout) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(owner, except)) != nullptr; }, timeout);
    return found;
}

bool Program::WaitForMenu() const {
    return WaitUntil([&] {
        for (HWND window : TopLevelWindows(Id())) {
            // This is the system's window class for popup menus.
            if (ClassName(window) == "#32768" && ::IsWindowVisible(window)) return true;
        }
        return false;
    });
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    // The enumeration calls back before it returns, so the search can live on this stack.
    ProcessWindows search{processId, {}};
    ::EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The enumeration also goes down into the children of children, so the result holds descendants at
// every depth.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> found;
    ::EnumChildWindows(parent, &CollectChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

DWORD ProcessOf(HWND window) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process;
}

std::string Text(HWND window) {
    // The messages are sent directly because GetWindowText does not fetch the text of a control in
    // another process.
    const LRESULT length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One more character makes room for the closing NUL, which WM_GETTEXT counts in the size but
    // not in its answer: "OK" needs 3 and gives 2. The resize below then cuts the text to what
    // really came, as the announced length may be larger.
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    const LRESULT got = ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return Narrow(text);
}

// A window that is already gone gives an empty name, which matches none of the classes looked for.
std::string ClassName(HWND window) {
    char name[256];
    const int length = ::GetClassNameA(window, name, sizeof name);
    return std::string(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string MessageText(HWND messageBox) {
    // The message is the box's static text that is not empty and shows no icon.
    for (HWND child : ChildWindows(messageBox)) {
        // The kind of a static control is a number in the low bits of its style, so the other bits
        // are masked off before the comparison.
        if (ClassName(child) != "Static" || (::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        const std::string text = Text(child);
        if (!text.empty()) return text;
    }
    return {};
}

std::vector<std::string> ListBoxLines(HWND listBox) {
    std::vector<std::string> lines;
    // An error comes back as -1, so the loop does not run and the result is empty.
    const LRESULT count = ::SendMessageW(listBox, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        const LRESULT length = ::SendMessageW(listBox, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
        std::wstring line(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
        // The system carries the text of this standard message between processes, so a buffer of
        // this process will do. FileDialogFolder asks with a message for which that does not hold.
        const LRESULT got = ::SendMessageW(listBox, LB_GETTEXT, static_cast<WPARAM>(index),
                                           reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<std::size_t>(got > 0 ? got : 0));
        lines.push_back(Narrow(line));
    }
    return lines;
}

HWND MessageIconControl(HWND messageBox) {
    for (HWND child : ChildWindows(messageBox)) {
        // A visible control of the icon kind is not enough: it must also have an icon set.
        if (ClassName(child) == "Static" && (::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            ::IsWindowVisible(child) && ::SendMessageA(child, STM_GETICON, 0, 0) != 0) {
            return child;
        }
    }
    return nullptr;
}

namespace {

// Pixels of a width x height area as 0x00RRGGBB values, top row first.
class Pixels {
public:
    Pixels(int width, int height) : m_width(width), m_height(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height puts the top row first in memory, so that at() finds a pixel at y *
        // width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // With 32 bits each pixel fills one DWORD and rows need no padding, which the index in
        // at() relies on.
        info.bmiHeader.biBitCount = 32;
        m_dc = ::CreateCompatibleDC(nullptr);
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        // The device context's first bitmap is kept, because ours must be taken out of the context
        // before it can be deleted. The destructor undoes the steps in that order.
        m_previous = ::SelectObject(m_dc, m_bitmap);
    }
    ~Pixels() {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    // A copy would free the same bitmap and device context a second time.
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    HDC dc() const { return m_dc; }
    DWORD at(int x, int y) const {
        ::GdiFlush();
        // GDI may hold drawing calls back, so they are flushed before the memory is read. The mask
        // drops the top byte, which is not part of the colour.
        return m_bits[y * m_width + x] & 0xFFFFFF;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    // Points into the bitmap's own memory, so it is valid only as long as the bitmap.
    DWORD* m_bits = nullptr;
};

// The background is painted first, since the icon's transparent parts leave it showing through;
// ShowsSystemIcon depends on that.
void DrawIconOn(const Pixels& pixels, HICON icon, COLORREF background) {
    const RECT all{0, 0, pixels.width(), pixels.height()};
    const HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(pixels.dc(), &all, brush);
    ::DeleteObject(brush);
    ::DrawIconEx(pixels.dc(), 0, 0, icon, pixels.width(), pixels.height(), 0, nullptr, DI_NORMAL);
}

}  // namespace

bool ShowsSystemIcon(HWND control, LPCSTR id) {
    const RECT client = ClientRect(control);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) return false;

    // What the icon looks like on black and on white: where both agree, it is opaque.
    const HICON icon = ::LoadIconA(nullptr, id);
    Pixels onBlack(width, height), onWhite(width, height), screen(width, height);
    DrawIconOn(onBlack, icon, RGB(0, 0, 0));
    DrawIconOn(onWhite, icon, RGB(255, 255, 255));

    POINT origin{0, 0};
    ::ClientToScreen(control, &origin);
    // This is the device context of the whole screen, so the copy holds what can really be seen
    // there. The control must not be covered by another window when this runs.
    const HDC shown = ::GetDC(nullptr);
    ::BitBlt(screen.dc(), 0, 0, width, height, shown, origin.x, origin.y, SRCCOPY);
    ::ReleaseDC(nullptr, shown);

    int opaque = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A transparent pixel is 0x000000 on black and 0xFFFFFF on white and is skipped, as
            // the dialog's own colour shows there. A pure red one is 0xFF0000 on both, so the
            // screen must show just that.
            if (onBlack.at(x, y) != onWhite.at(x, y)) continue;
            ++opaque;
            if (screen.at(x, y) != onBlack.at(x, y)) return false;
        }
    }
    // Without an opaque pixel nothing was compared, as when the icon could not be loaded, and that
    // is no match.
    return opaque > 0;
}

// Gives left, top, width and height: a window from (10, 20) to (110, 70) is "10 20 100 50".
std::string ScreenPlace(HWND window) {
    RECT rect;
    ::GetWindowRect(window, &rect);
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           " " + std::to_string(rect.bottom - rect.top);
}

// The rectangle is mapped from the screen to the parent as two points, its top left and bottom
// right corners.
RECT RectInParent(HWND child) {
    RECT rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The top left corner is at 0, 0, so right and bottom are the width and the height.
RECT ClientRect(HWND window) {
    RECT rect;
    ::GetClientRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& rect) {
    std::string text = "(";
    text += std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(";
    text += std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
    return text;
}

void PressKeys(HWND window, const std::vector<WORD>& keys, const std::vector<WORD>& modifiers) {
    // Simulated keys go to the window in front, not to a given one, so the target is brought there
    // first. With a null window they go to whatever is in front now.
    if (window != nullptr) {
        ::SetForegroundWindow(window);
        WaitUntil([&] { return ::GetForegroundWindow() == window; });
    }
    // The events are gathered and sent in one call, so that no other input can come in between
    // them.
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD key, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    // Modifiers go down in order and up in reverse around each key: Ctrl and Shift with A give
    // Ctrl down, Shift down, A down, A up, Shift up, Ctrl up.
    for (WORD key : keys) {
        for (WORD modifier : modifiers) add(modifier, false);
        add(key, false);
        add(key, true);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) add(*it, true);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// A zero high word and no control handle make this look like a choice from a menu.
void PostCommand(HWND window, UINT id) { ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Carries the click code and the button's handle, as the button's own message to the dialog would.
void PostClick(HWND dialog, int buttonId) {
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, buttonId)));
}

HWND FileNameField(HWND fileDialog) {
    // The name field is a combo box in some file dialogs and a plain edit control in others, so
    // both ids are tried.
    const HWND combo = ::GetDlgItem(fileDialog, cmb13);
    return combo != nullptr ? combo : ::GetDlgItem(fileDialog, edt1);
}

void ChooseFile(HWND fileDialog, const std::string& path) {
    ::SendMessageA(FileNameField(fileDialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // The text was sent, not posted, so it is in the field before this click is handled.
    PostClick(fileDialog, IDOK);
}

// The dialog writes the path to an address in its own process, and the system does not translate
// that address for this message. So the buffer is allocated over there and its content read back
// afterwards. An empty string stands for a failure at one of the steps.
std::string FileDialogFolder(HWND fileDialog) {
    const HANDLE process =
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, ProcessOf(fileDialog));
    if (process == nullptr) return {};
    std::string folder;
    void* buffer = ::VirtualAllocEx(process, nullptr, MAX_PATH, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD_PTR length = 0;
    if (buffer != nullptr &&
        ::SendMessageTimeoutA(fileDialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                              kPatience, &length) != 0 &&
        static_cast<LRESULT>(length) > 0) {
        // The array starts as zeros and one byte less than its size is read, so the text ends in a
        // NUL whatever was copied.
        char text[MAX_PATH] = {};
        SIZE_T read = 0;
        if (::ReadProcessMemory(process, buffer, text, sizeof text - 1, &read)) folder = text;
    }
    if (buffer != nullptr) ::VirtualFreeEx(process, buffer, 0, MEM_RELEASE);
    ::CloseHandle(process);
    return folder;
}

HWND StartOpen(const Program& program, HWND main) {
    PostCommand(main, ID_FILE_OPEN_DATABASE);
    const HWND first = program.WaitForDialog(main);
    // When the program first asks with a dialog of this title, that one is cancelled and the next
    // dialog is the wanted one. The first is excluded from the second wait because it may still be
    // open just after the click.
    if (first == nullptr || Text(first) != kLocateTitle) return first;
    PostClick(first, IDCANCEL);
    return program.WaitForDialog(main, first);
}

void OpenDatabase(Program& program, const std::string& path) {
    const HWND main = program.MainWindow();
    const HWND fileDialog = StartOpen(program, main);
    if (fileDialog == nullptr) return;
    ChooseFile(fileDialog, path);
    const HWND list = ::GetDlgItem(main, IDC_REPORT_LIST);
    // The report's first line names the file, so lines left from a different database do not end
    // the wait.
    const std::string first = "Loading Patient Database file: <" + path + ">";
    // The list answers only once the load has ended, since the load runs in its thread.
    WaitUntil([&] {
        const std::vector<std::string> lines = ListBoxLines(list);
        return !::IsWindow(fileDialog) && !lines.empty() && lines.front() == first;
    });
}

LRESULT WaitForReport(HWND main, HWND fileDialog, DWORD timeout) {
    const HWND list = ::GetDlgItem(main, IDC_REPORT_LIST);
    LRESULT lines = 0;
    // The count is asked for only once the file dialog has gone, so lines already in the list
    // before that are not taken for the new report. A result of 0 therefore means that the time
    // ran out.
    WaitUntil([&] { return !::IsWindow(fileDialog) && (lines = ::SendMessageW(list, LB_GETCOUNT, 0, 0)) > 0; },
              timeout);
    return lines > 0 ? lines : 0;
}

}  // namespace gui
