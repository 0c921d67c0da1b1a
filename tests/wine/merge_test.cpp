// File, Merge Backups in the real Mavrix.exe: the merge dialog's list built with Add from
// two folders and Remove, the main window's lines after the merge, the export of the
// history in each save type the dialog offers for it, against mavrix-cli merge of the
// same files, and the one-database view again after an open.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"
#include "tools/pdb_writer/pdb_writer.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using gui::ChooseSaveType;
using gui::Program;
using gui::SaveTypes;
using gui::WaitForTitled;
using test_support::TempDir;
using namespace pdb_writer;

constexpr const char* kZone = "EST5EDT";
constexpr const char* kMergeTitle = "Merge Backups";
constexpr const char* kAddTitle = "Add Backups";
constexpr const char* kSaveTitle = "Save Patient";

std::string LongPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetLongPathNameA(path.c_str(), full, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

// A backup of one integer track "Steps", modified on `month` of 2026, with a record per
// {unique id, day from 2026-06-01, steps}.
struct Row {
    std::uint32_t uniqueID;
    std::uint32_t day;
    int steps;
};
Bytes Backup(int month, const std::vector<Row>& rows) {
    Header header;
    header.name = "CorvelDB";
    header.modificationDate = PalmSeconds(2026, month, 1);
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(rows.size() + 2), 1, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})}};
    for (const Row& row : rows) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2026, 6, 1) + row.day).Integer(row.steps), 0, row.uniqueID});
    }
    return BuildPdb(header, records);
}

// In the merge dialog: Add, the file dialog shown in `folder` (navigated there when it
// starts elsewhere), and `names` of that folder picked together.
void AddBackups(const Program& program, HWND merge, const std::string& folder, const std::string& names) {
    gui::PostClick(merge, IDC_MERGE_ADD);
    const HWND add = WaitForTitled(program, merge, kAddTitle);
    ASSERT_NE(add, nullptr) << "no file dialog of Add";
    if (LongPath(gui::FileDialogFolder(add)) != folder) {
        gui::ChooseFile(add, folder);  // a folder's name opens it
        ASSERT_TRUE(gui::WaitUntil([&] { return LongPath(gui::FileDialogFolder(add)) == folder; }));
    }
    gui::ChooseFile(add, names);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(add); }));
}

class MergeBackups : public testing::Test {
protected:
    MergeBackups() {
        ::CreateDirectoryA(m_first.c_str(), nullptr);
        ::CreateDirectoryA(m_second.c_str(), nullptr);
        gui::WriteFile(m_first + "\\older.pdb", AsText(Backup(1, {{1, 0, 100}, {2, 1, 200}, {3, 2, 300}})));
        gui::WriteFile(m_second + "\\extra.pdb", AsText(SampleDatabase()));
        gui::WriteFile(m_second + "\\newer.pdb", AsText(Backup(2, {{2, 1, 200}, {3, 2, 333}, {4, 3, 400}})));
        gui::WriteFile(m_second + "\\notes.pdb", "date,weight\r\n2026-01-02,71.5\r\n");
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
        gui::WriteFile(gui::ProfilePath("Mavrix"), "[Mavrix]\r\nPDBPATH=" + m_first + "\r\n");
    }
    static std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    TempDir m_dir;
    std::string m_first = LongPath(m_dir.path()) + "\\First";
    std::string m_second = LongPath(m_dir.path()) + "\\Second";
    std::vector<std::string> m_backups = {m_first + "\\older.pdb", m_second + "\\newer.pdb", m_second + "\\notes.pdb"};
};

TEST_F(MergeBackups, TheDialogsListMergesAndExportsAsMavrixCliMerge) {
    // mavrix-cli's merge of the same files in each format that the save dialog offers.
    struct Type {
        const char* label;
        const char* format;
        const char* file;
    };
    const Type types[] = {{"CSV for spreadsheets, UTF-8 (*.csv)", "csv", "history.csv"},
                          {"JSON (*.json)", "json", "history.json"},
                          {"Web page with charts (*.html)", "html", "history.html"},
                          {"SQLite database (*.sqlite)", "sqlite", "history.sqlite"}};
    std::vector<std::string> expected;
    std::string complaints;
    for (const Type& type : types) {
        std::vector<std::string> args = {"merge", std::string("--format=") + type.format, "-o", m_dir.File(std::string("cli.") + type.format)};
        if (std::string(type.format) == "csv") args.push_back("--bom");
        args.insert(args.end(), m_backups.begin(), m_backups.end());
        const test_support::CliResult cli = test_support::RunCli(args, kZone);
        ASSERT_EQ(cli.status, 1) << "the foreign file fails: " << cli.err;
        expected.push_back(test_support::ReadWholeFile(m_dir.File(std::string("cli.") + type.format)));
        complaints = cli.err;
    }
    const test_support::CliResult report = test_support::RunCli({"report", m_backups[0]}, kZone);
    ASSERT_EQ(report.status, 0) << report.err;

    Program program(gui::MavrixExe(), {std::string("TZ=") + kZone});
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    program.WaitForIdle();
    gui::PressKeys(main, {'M'}, {VK_CONTROL});
    const HWND merge = WaitForTitled(program, main, kMergeTitle);
    ASSERT_NE(merge, nullptr) << "Ctrl+M opened no merge dialog";
    const HWND list = ::GetDlgItem(merge, IDC_MERGE_LIST);

    // Add of one file in the remembered folder, again of three in another; Remove takes
    // the selected one off.
    AddBackups(program, merge, m_first, "older.pdb");
    AddBackups(program, merge, m_second, "\"extra.pdb\" \"newer.pdb\" \"notes.pdb\"");
    const std::string extra = m_second + "\\extra.pdb";
    ASSERT_EQ(gui::ListBoxLines(list), (std::vector<std::string>{m_backups[0], extra, m_backups[1], m_backups[2]}));
    ::SendMessageA(list, LB_SETCURSEL, 1, 0);
    gui::PostClick(merge, IDC_MERGE_REMOVE);
    program.WaitForIdle();
    EXPECT_EQ(gui::ListBoxLines(list), m_backups);
    gui::PostClick(merge, IDOK);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(merge); }));
    program.WaitForIdle();

    // Each backup's lines in mavrix-cli's words and order, the history's extent, then its records
    // (their dates in the zone's, one day before the days of the backups' UTC).
    std::vector<std::string> lines = gui::CliLines(complaints);
    lines.pop_back();  // what OUT holds: the program, which writes none yet, says the history's extent
    const std::vector<std::string> history = {
        "The history holds 4 records from 05/31/2026 to 06/03/2026",
        "05/31/2026 100\tolder.pdb",
        "06/01/2026 200\tnewer.pdb",
        "06/02/2026 333\tnewer.pdb",
        "06/03/2026 400\tnewer.pdb",
    };
    lines.insert(lines.end(), history.begin(), history.end());
    EXPECT_EQ(gui::ListBoxLines(::GetDlgItem(main, IDC_REPORT_LIST)), lines);

    // The history in each offered type: no legacy CSV, which has no room for the sources.
    for (std::size_t index = 0; index < std::size(types); ++index) {
        SCOPED_TRACE(types[index].format);
        gui::PostCommand(main, ID_EXPORT_DATA_CSV);
        const HWND save = WaitForTitled(program, main, kSaveTitle);
        ASSERT_NE(save, nullptr);
        if (index == 0) {
            std::vector<std::string> labels;
            for (const Type& type : types) labels.push_back(type.label);
            EXPECT_EQ(SaveTypes(save), labels);
        }
        ChooseSaveType(save, static_cast<int>(index));
        gui::ChooseFile(save, m_dir.File(types[index].file));
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(save); }));
        // Every type of a history keeps a period: confirmed empty, for every record.
        const HWND period = WaitForTitled(program, main, "Export Period");
        ASSERT_NE(period, nullptr);
        gui::PostClick(period, IDOK);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(period); }));
        if (std::string(types[index].format) == "html") {
            const HWND question = WaitForTitled(program, main, "Mavrix");
            ASSERT_NE(question, nullptr);
            gui::PostClick(question, IDNO);
            ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(question); }));
        }
        program.WaitForIdle();
        const auto written = gui::ReadFile(m_dir.File(types[index].file));
        ASSERT_TRUE(written.has_value());
        EXPECT_TRUE(*written == expected[index]) << types[index].file << " differs from mavrix-cli merge's";
    }

    // Opening one database returns to its report, and to every save type.
    gui::OpenDatabase(program, m_backups[0]);
    program.WaitForIdle();
    EXPECT_EQ(gui::ListBoxLines(::GetDlgItem(main, IDC_REPORT_LIST)), gui::CliLines(report.out));
    gui::PostCommand(main, ID_EXPORT_DATA_CSV);
    const HWND save = WaitForTitled(program, main, kSaveTitle);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(SaveTypes(save).size(), std::size(types) + 1);
    gui::PostClick(save, IDCANCEL);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(save); }));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

}  // namespace
