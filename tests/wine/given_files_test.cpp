// Files that the system hands the real Mavrix.exe, on its command line ("Open with", a
// shortcut, a double-click on an associated .pdb) or in a drop on its main window: one
// opens as the open command opens a chosen file (the report, the damage message after it,
// its folder remembered, a file error in the open command's message); several are merged
// as File, Merge Backups merges them.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using gui::Program;
using test_support::TempDir;

constexpr const char* kRemembered = "C:\\Remembered";

// How the files reach the program.
enum class Way { commandLine, drop };

struct GivenCase {
    const char* name;
    std::vector<std::wstring> files;    // names in the case's folder: a copy of the sample, notes.pdb a text file, missing.pdb none
    std::vector<std::string> messages;  // in order; <file> stands for the first file as the program spells it
    bool opened;                        // the first file's folder is remembered
    bool merged = false;                // the files are merged, none opened
};

void PrintTo(const GivenCase& c, std::ostream* out) { *out << c.name; }

std::string LongPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetLongPathNameA(path.c_str(), full, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Replaced(std::string text, const std::string& marker, const std::string& by) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + by.size())) {
        text.replace(at, marker.size(), by);
    }
    return text;
}

// The spelling of an existing file that the program can hand to the core: its own when
// the ANSI code page has its characters, its short name otherwise.
std::string AnsiSpelling(const std::wstring& path) {
    BOOL lossy = FALSE;
    char narrow[MAX_PATH] = {};
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, narrow, MAX_PATH, "?", &lossy);
    if (!lossy) return narrow;
    wchar_t shortened[MAX_PATH] = {};
    ::GetShortPathNameW(path.c_str(), shortened, MAX_PATH);
    ::WideCharToMultiByte(CP_ACP, 0, shortened, -1, narrow, MAX_PATH, nullptr, nullptr);
    return narrow;
}

// A drop as the shell makes one: a DROPFILES header, then the UTF-16 names, each ended by
// a NUL, and a NUL after the last. No drag can be made under Wine without a window
// manager, so the test simulates the drop: it writes the block into the program's own
// memory (a handle of this process means nothing there, and Wine does not carry the
// block over), and posts WM_DROPFILES with the block's address, which the system's
// memory functions take as the handle of fixed memory.
bool PostDrop(HWND window, const std::vector<std::wstring>& files) {
    std::wstring names;
    for (const std::wstring& file : files) names.append(file).push_back(L'\0');
    names.push_back(L'\0');
    std::vector<char> block(sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));

    const HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, gui::ProcessOf(window));
    if (process == nullptr) return false;
    void* drop = ::VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written = drop != nullptr && ::WriteProcessMemory(process, drop, block.data(), block.size(), nullptr);
    ::CloseHandle(process);
    return written && ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

class GivenFiles : public testing::TestWithParam<std::tuple<GivenCase, Way>> {};

TEST_P(GivenFiles, OpenAsTheOpenCommandOpensAChosenFile) {
    const auto& [c, way] = GetParam();
    TempDir temp;
    const std::wstring folder = gui::Wide(LongPath(temp.path()));
    // Folders whose names the ANSI code page spells (Müller) and does not (Ωmega).
    for (const wchar_t* sub : {L"\\M\u00fcller", L"\\\u03a9mega"}) ASSERT_TRUE(::CreateDirectoryW((folder + sub).c_str(), nullptr));
    const std::string sample = temp.Write("sample.pdb", pdb_writer::SampleDatabase());
    const std::string note = "date,weight\r\n2026-01-02,71.5\r\n";
    const std::string foreign = temp.Write("notes.txt", pdb_writer::Bytes(note.begin(), note.end()));
    std::vector<std::wstring> files;
    for (const std::wstring& name : c.files) {
        const std::wstring path = folder + L"\\" + name;
        const std::string& source = name.find(L"notes") != std::wstring::npos ? foreign : sample;
        if (name.find(L"missing") == std::wstring::npos) {
            ASSERT_TRUE(::CopyFileW(gui::Wide(source).c_str(), path.c_str(), FALSE));
        }
        files.push_back(path);
    }
    const std::string first = c.opened ? AnsiSpelling(files.front()) : gui::Narrow(files.front());
    std::vector<std::string> report;  // of the one file, or what mavrix-cli merge says of each backup
    if (c.merged) {
        std::vector<std::string> args = {"merge", "-o", temp.File("merged.csv")};
        for (const std::wstring& file : files) args.push_back(AnsiSpelling(file));
        const test_support::CliResult cli = test_support::RunCli(args);
        ASSERT_EQ(cli.status, 0) << cli.err;
        report = gui::CliLines(cli.err);
        report.pop_back();  // what OUT holds: the program, which writes none yet, says the history's extent
    } else {
        report = gui::CoreReport(first);
    }

    gui::WriteFile(gui::ProfilePath("Mavrix"), std::string("[Mavrix]\r\nPDBPATH=") + kRemembered + "\r\n");
    Program program(gui::MavrixExe(), {}, way == Way::commandLine ? files : std::vector<std::wstring>{});
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    if (way == Way::drop) {
        program.WaitForIdle();
        ASSERT_TRUE(PostDrop(main, files));
    }

    for (const std::string& message : c.messages) {
        SCOPED_TRACE(message);
        const HWND box = program.WaitForDialog(main);
        ASSERT_NE(box, nullptr) << "no message";
        EXPECT_EQ(gui::Text(box), "Mavrix");
        EXPECT_EQ(gui::MessageText(box), Replaced(message, "<file>", first));
        gui::PostClick(box, IDOK);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
    }
    program.WaitForIdle();
    const HWND other = program.FindDialog(main);
    EXPECT_EQ(other, nullptr) << "another message came: " << gui::MessageText(other);
    std::vector<std::string> lines = gui::ListBoxLines(::GetDlgItem(main, IDC_REPORT_LIST));
    if (c.merged) {  // then the history's extent and its records
        ASSERT_GT(lines.size(), report.size());
        EXPECT_EQ(lines[report.size()].rfind("The history holds ", 0), 0u) << lines[report.size()];
        lines.resize(report.size());
    }
    EXPECT_EQ(lines, report);
    const auto profile = gui::ReadFile(gui::ProfilePath("Mavrix"));
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(gui::StoredFolder(*profile), c.opened ? first.substr(0, first.rfind('\\')) : kRemembered);
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivenFiles,
    testing::Combine(
        testing::Values(
            GivenCase{"OneFile", {L"CorvelDB.pdb"}, {}, true},
            GivenCase{"NameInTheCodePage", {L"M\u00fcller\\CorvelDB.pdb"}, {}, true},
            GivenCase{"NameOutsideTheCodePage", {L"\u03a9mega\\CorvelDB.pdb"}, {}, true},
            GivenCase{"Missing", {L"missing.pdb"}, {"<file> was not found."}, false},
            GivenCase{"Foreign",
                      {L"notes.pdb"},
                      {"<file>: not a Corvel database: it looks like a text or CSV file.\n\nThe report and the legacy "
                       "CSV read it as they read any file; the other exports of mavrix-cli refuse it."},
                      true},
            GivenCase{"Two", {L"M\u00fcller\\CorvelDB.pdb", L"other.pdb"}, {}, false, true}),
        testing::Values(Way::commandLine, Way::drop)),
    [](const testing::TestParamInfo<std::tuple<GivenCase, Way>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Way::commandLine ? "OnTheCommandLine" : "Dropped");
    });

}  // namespace
