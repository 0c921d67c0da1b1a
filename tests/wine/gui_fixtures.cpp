/*
 * Gives the GUI tests their shared steps: picking dialogs and save types, reading the stored
 * profile, building the expected report, and handling the help engine and the .html handler.
 * Expected lines come from running the core's load in this process, or from the printed text of
 * mavrix-cli, in the shape in which the list box shows them. Waits go through WaitUntil, which is
 * bounded, so the functions check their result again afterwards and return null or an empty text
 * on a timeout. HelpEngine and PageHandler undo their effects on the system in their destructors,
 * so they must outlive the steps that rely on them.
 */
#include "tests/wine/gui_fixtures.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <cwchar>
#include <sstream>

#include "database/load.h"
#include "tests/wine/gui_driver.h"

namespace gui {

namespace {

class UnmanagedWindowsEnvironment : public testing::Environment {
public:
    void SetUp() override { UseUnmanagedWindows(); }
};

// The initializer runs before main, so the environment is registered before the tests start and
// its SetUp precedes the first of them. The test framework owns the object and deletes it.
testing::Environment* const unmanagedWindows = testing::AddGlobalTestEnvironment(new UnmanagedWindowsEnvironment);

}  // namespace

HWND WaitForTitled(const Program& program, HWND owner, const std::string& title, HWND except) {
    HWND found = nullptr;
    WaitUntil([&] {
        found = program.FindDialog(owner, except);
        return found != nullptr && Text(found) == title;
    });
    // After a timeout `found` may still hold a dialog with another title, so the title decides
    // again here.
    return found != nullptr && Text(found) == title ? found : nullptr;
}

std::vector<std::string> SaveTypes(HWND save) {
    const HWND types = ::GetDlgItem(save, cmb1);
    std::vector<std::string> names;
    // A failed count is CB_ERR (-1), which ends the loop at once and gives an empty list.
    for (LRESULT i = 0; i < ::SendMessageA(types, CB_GETCOUNT, 0, 0); ++i) {
        // The list is a wide one; its texts are ASCII.
        wchar_t name[256] = {};
        ::SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
        names.emplace_back(name, name + std::wcslen(name));
    }
    return names;
}

// CB_SETCURSEL changes the selection without notifying the parent, so the dialog learns of the new
// type only through the two commands sent afterwards.
void ChooseSaveType(HWND save, int index) {
    const HWND types = ::GetDlgItem(save, cmb1);
    ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // What the list tells its dialog when a user picks an entry: the choice, then its end.
    ::SendMessageA(save, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    ::SendMessageA(save, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
}

std::string ProfilePath(const std::string& title) { return WindowsFolder() + "\\" + title + ".INI"; }

// Section and key must match exactly, case included, and the first match wins. With key "PDBPATH",
// the line "PDBPATH=C:\DATA" gives "C:\DATA"; "PDBPATH=" gives an empty text, which differs from
// an absent key.
std::optional<std::string> StoredValue(const std::string& profileText, const std::string& key) {
    std::istringstream lines(profileText);
    std::string line;
    bool inSection = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // Any other section header ends the search area, so the same key elsewhere is passed
            // over.
            inSection = line == "[Mavrix]";
        } else if (inSection && line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

std::optional<std::string> StoredFolder(const std::string& profileText) { return StoredValue(profileText, "PDBPATH"); }

void RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

// "a\r\nmavrix-cli: b\n" gives "a" and "b": the last line feed adds no empty line, while blank
// lines in between are kept.
std::vector<std::string> CliLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::string prefix = "mavrix-cli: ";
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> CoreReport(const std::string& path) {
    DatabaseSession session;  // let go of at the end, so the program can open the file
    // Declared outside the try block, so the lines gathered before a failure survive it.
    StringReportList report;
    try {
        LoadDatabase(session, path, report);
    } catch (const CException&) {
        // the lines up to the failure are the report
    }
    for (std::string& line : report.lines) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
    }
    return report.lines;
}

pdb_writer::Bytes DatabaseWithUnreachableRecord() {
    using namespace pdb_writer;
    std::vector<Record> records;
    records.push_back({SummaryRecord(3, 1, 0)});
    records.push_back({DefinitionsRecord({{kInteger, 0, "Steps"}}, {})});
    records.push_back({DataRecord(DayNumber(2001, 4, 9)).Integer(8100)});
    records.push_back({DataRecord(DayNumber(2001, 4, 10)).Integer(7400)});
    Record unreachable{DataRecord(DayNumber(2001, 4, 11)).Integer(6900)};
    // 0x80000000 is 2147483648, one more than a signed 32-bit offset can hold; the two data
    // records before it keep their normal places.
    unreachable.offset = 0x80000000u;
    records.push_back(unreachable);
    return BuildPdb(Header{}, records);
}

namespace {

struct Complaint {
    HWND found;
};

// The help engine's message box: a dialog of another program whose message names a
// help file.
BOOL CALLBACK FindComplaint(HWND window, LPARAM context) {
    // Windows of the test itself are ruled out first, and the text is asked for last, as that
    // sends messages to another program.
    if (ProcessOf(window) == ::GetCurrentProcessId() || !::IsWindowVisible(window) ||
        ClassName(window) != "#32770" || MessageText(window).find(".HLP") == std::string::npos) {
        return TRUE;
    }
    reinterpret_cast<Complaint*>(context)->found = window;
    return FALSE;
}

HWND FindHelpComplaint() {
    Complaint search{nullptr};
    ::EnumWindows(&FindComplaint, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

std::string HelpEngine::TakeComplaint(DWORD timeout) {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindHelpComplaint()) != nullptr; }, timeout);
    if (box == nullptr) return {};
    // Read before the click, since the text goes with the box.
    const std::string text = MessageText(box);
    PostClick(box, IDNO);  // "find this file yourself?": no; a box with OK alone ends with it too
    // Waiting for the box to vanish keeps a later call from finding the same one again.
    WaitUntil([&] { return !::IsWindow(box); });
    return text;
}

PageHandler::PageHandler(const std::string& command) {
    char previous[256] = {};
    LONG size = sizeof previous;
    // The former handler must be read before the next call overwrites it.
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, ".html", previous, &size) == ERROR_SUCCESS) m_previous = previous;
    ::RegSetValueA(HKEY_CLASSES_ROOT, ".html", REG_SZ, "MavrixTestPage", 0);
    ::RegSetValueA(HKEY_CLASSES_ROOT, "MavrixTestPage\\shell\\open\\command", REG_SZ, command.c_str(), 0);
}

PageHandler::~PageHandler() {
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "MavrixTestPage");
    ::RegSetValueA(HKEY_CLASSES_ROOT, ".html", REG_SZ, m_previous.c_str(), 0);
}

// The inner quotes keep a folder with spaces in one piece; the shell puts the opened file's name
// in place of %1.
std::string RecordOpenCommand() {
    std::string command(1, '"');
    command += TestProgramFolder();
    command += "\\record-open.exe\" \"%1\"";
    return command;
}

std::string OpenedNote() { return TestProgramFolder() + "\\opened.txt"; }

// A finished note left from before satisfies the wait at once, so it must be removed before the
// step that opens a file.
std::string WaitForOpenedFile() {
    std::optional<std::string> note;
    // A line ends the note: until then it may still be being written.
    WaitUntil([&] { return (note = ReadFile(OpenedNote())) && !note->empty() && note->back() == '\n'; });
    return note && !note->empty() && note->back() == '\n' ? note->substr(0, note->size() - 1) : std::string();
}

HelpEngine::~HelpEngine() {
    // The engine stays after its message; it is this test's to end.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each round looks for the window afresh, after the process ended in the round before has
        // gone, so several engines are ended in turn, three at most.
        const HWND engine = ::FindWindowA("MS_WINHELP", nullptr);
        if (engine == nullptr) break;
        const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessOf(engine));
        if (process == nullptr) break;
        ::TerminateProcess(process, 0);
        ::WaitForSingleObject(process, kPatience);
        ::CloseHandle(process);
    }
}

}  // namespace gui
