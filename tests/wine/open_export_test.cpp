// The open command with the locate dialog and the file-open dialog, and the export with
// the save dialog, driven in the real Mavrix.exe the way a user does: each dialog found by
// its title, its fields filled, its buttons pressed; then the list box, the files and the
// profile looked at.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <map>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using gui::ChooseSaveType;
using gui::Program;
using gui::SaveTypes;
using gui::WaitForTitled;
using test_support::TempDir;

using gui::kLocateTitle;
using gui::kOpenTitle;
constexpr const char* kSaveTitle = "Save Patient";
// Not UTC, so that a report made in another zone would show other dates.
constexpr const char* kZone = "EST5EDT";

std::string LongPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetLongPathNameA(path.c_str(), full, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Profile() { return gui::ProfilePath("Mavrix"); }

// The file dialogs remember the folder of the last pick for each program, and start
// there in place of the current directory: each start begins without that memory.
void ForgetFileDialogFolders() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
}

std::optional<std::string> StoredFolder() {
    const auto text = gui::ReadFile(Profile());
    return text ? gui::StoredFolder(*text) : std::nullopt;
}

// Mavrix.exe in kZone, with `folder` remembered, or none ("dunno").
std::unique_ptr<Program> StartMavrix(const std::optional<std::string>& folder) {
    ForgetFileDialogFolders();
    gui::RemoveFile(Profile());
    if (folder) gui::WriteFile(Profile(), "[Mavrix]\r\nPDBPATH=" + *folder + "\r\n");
    return std::make_unique<Program>(gui::MavrixExe(), std::vector<std::string>{std::string("TZ=") + kZone});
}

void Close(Program& program) {
    ::PostMessageA(program.FindMainWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

std::vector<std::string> Lines(HWND main) { return gui::ListBoxLines(::GetDlgItem(main, IDC_REPORT_LIST)); }

std::string FirstLineFor(const std::string& path) { return "Loading Patient Database file: <" + path + ">"; }

// Confirms the file dialog with the name it holds, or with `name` typed in, and waits for
// the load to end.
void ConfirmOpen(const Program& program, HWND fileDialog, const std::optional<std::string>& name = std::nullopt) {
    if (name) {
        gui::ChooseFile(fileDialog, *name);
    } else {
        gui::PostClick(fileDialog, IDOK);
    }
    gui::WaitUntil([&] { return !::IsWindow(fileDialog); });
    program.WaitForIdle();
}

// The list box lines as mavrix-cli prints them: each line ended by a line end (the list
// box shows the date lines without theirs), in text mode.
std::string AsCliOutput(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        for (char c : line) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        if (line.empty() || line.back() != '\n') text += "\r\n";
    }
    return text;
}

// A message box of the program's own: captioned with the application's name, the text
// only, no icon, one OK button. Pressed, and gone afterwards.
void ExpectPlainMessageAndPressOk(HWND box, const std::string& text) {
    ASSERT_NE(box, nullptr) << "no message box for \"" << text << "\"";
    EXPECT_EQ(gui::Text(box), "Mavrix");
    EXPECT_EQ(gui::MessageText(box), text);
    const HWND icon = gui::MessageIconControl(box);
    EXPECT_TRUE(icon == nullptr || ::SendMessageW(icon, STM_GETICON, 0, 0) == 0) << "the message shows an icon";
    for (int other : {IDCANCEL, IDYES, IDNO, IDRETRY, IDABORT, IDIGNORE}) {
        const HWND button = ::GetDlgItem(box, other);
        EXPECT_FALSE(button != nullptr && ::IsWindowVisible(button)) << "button " << other << " shown";
    }
    gui::PostClick(box, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
}

// Runs the export command and waits for its save dialog.
HWND StartExport(const Program& program, HWND main) {
    gui::PostCommand(main, ID_EXPORT_DATA_CSV);
    const HWND save = WaitForTitled(program, main, kSaveTitle);
    EXPECT_NE(save, nullptr) << "no save dialog";
    return save;
}

// Types `name` into the save dialog and confirms it; with `replace`, answers the question
// about the existing file with Yes. Waits for the export to end.
void ConfirmSave(const Program& program, HWND save, const std::string& name, bool replace = false) {
    gui::ChooseFile(save, name);
    if (replace) {
        const HWND question = program.WaitForDialog(save);
        ASSERT_NE(question, nullptr) << "no question before replacing " << name;
        gui::PostClick(question, IDYES);
    }
    gui::WaitUntil([&] { return !::IsWindow(save); });
    program.WaitForIdle();
}

constexpr const char* kPeriodTitle = "Export Period";

// The period dialog that a typed export shows once its save dialog has gone; its fields
// are empty each time.
HWND WaitForPeriod(const Program& program, HWND main) {
    const HWND period = WaitForTitled(program, main, kPeriodTitle);
    EXPECT_NE(period, nullptr) << "no period dialog";
    if (period == nullptr) return nullptr;
    EXPECT_EQ(gui::Text(::GetDlgItem(period, IDC_PERIOD_FROM)), "");
    EXPECT_EQ(gui::Text(::GetDlgItem(period, IDC_PERIOD_TO)), "");
    return period;
}

// Types `from` and `to` into the period dialog and presses OK, without waiting.
void EnterPeriod(HWND period, const std::string& from, const std::string& to) {
    ::SendMessageA(::GetDlgItem(period, IDC_PERIOD_FROM), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(from.c_str()));
    ::SendMessageA(::GetDlgItem(period, IDC_PERIOD_TO), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(to.c_str()));
    gui::PostClick(period, IDOK);
}

// Confirms the period dialog of an export with both fields as they are, for every record.
void ConfirmWholePeriod(const Program& program, HWND main) {
    const HWND period = WaitForPeriod(program, main);
    ASSERT_NE(period, nullptr);
    gui::PostClick(period, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(period); }));
}

using gui::OpenedNote;
using gui::PageHandler;

// The question after a page is written: the application's caption, the text, no icon,
// Yes and No.
void ExpectPageQuestion(HWND box) {
    ASSERT_NE(box, nullptr) << "no question after the page was written";
    EXPECT_EQ(gui::Text(box), "Mavrix");
    EXPECT_EQ(gui::MessageText(box), "The page is written. Open it now?");
    const HWND icon = gui::MessageIconControl(box);
    EXPECT_TRUE(icon == nullptr || ::SendMessageW(icon, STM_GETICON, 0, 0) == 0) << "the question shows an icon";
    for (int button : {IDYES, IDNO}) EXPECT_NE(::GetDlgItem(box, button), nullptr) << "button " << button;
}

class OpenAndExport : public testing::Test {
protected:
    TempDir folder;
};

TEST_F(OpenAndExport, FirstOpenGoesThroughTheLocateDialogAndIsRememberedForTheNextStart) {
    const std::string backup = LongPath(folder.path()) + "\\Palm\\DoeJoh\\Backup";
    for (const std::string& part : {LongPath(folder.path()) + "\\Palm", LongPath(folder.path()) + "\\Palm\\DoeJoh", backup}) {
        ::CreateDirectoryA(part.c_str(), nullptr);
    }
    const std::string database = folder.Write("Palm\\DoeJoh\\Backup\\CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string expectedPath = backup + "\\CorvelDB.pdb";
    const test_support::CliResult cli = test_support::RunCli({"report", database}, kZone);
    ASSERT_EQ(cli.status, 0) << cli.err;

    {
        auto program = StartMavrix(std::nullopt);
        const HWND main = program->MainWindow();
        ASSERT_NE(main, nullptr);
        gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
        const HWND locate = WaitForTitled(*program, main, kLocateTitle);
        ASSERT_NE(locate, nullptr) << "no locate dialog with nothing remembered";
        ::SendMessageA(::GetDlgItem(locate, IDC_PALM_LOCATION), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>((LongPath(folder.path()) + "\\Palm").c_str()));
        ::SendMessageA(::GetDlgItem(locate, IDC_PALM_USER_NAME), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("DoeJohn"));
        gui::PostClick(locate, IDOK);

        // The dialog starts in the backup folder with "CorvelDB.pdb" in its name field:
        // confirming it as it is picks the database there.
        const HWND open = WaitForTitled(*program, main, kOpenTitle, locate);
        ASSERT_NE(open, nullptr) << "no file-open dialog after the locate dialog";
        EXPECT_EQ(gui::Text(gui::FileNameField(open)), "CorvelDB.pdb");
        ConfirmOpen(*program, open);
        const std::vector<std::string> lines = Lines(main);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), FirstLineFor(expectedPath));
        // mavrix-cli was given the path in its own spelling: its first line differs only there.
        std::vector<std::string> cliLines = lines;
        cliLines.front() = FirstLineFor(database);
        EXPECT_EQ(AsCliOutput(cliLines), cli.out);
        EXPECT_EQ(StoredFolder(), backup);

        // Chosen again: the program gives up its own hold first, so the load runs again
        // (the list is refilled, not left alone) without a sharing violation.
        ::SendMessageW(::GetDlgItem(main, IDC_REPORT_LIST), LB_RESETCONTENT, 0, 0);
        gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
        const HWND again = WaitForTitled(*program, main, kOpenTitle);
        ASSERT_NE(again, nullptr) << "the second open showed no file-open dialog at once";
        ConfirmOpen(*program, again);
        EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
        EXPECT_EQ(Lines(main), lines);
        Close(*program);
    }

    // The next start goes straight to the file-open dialog, in the remembered folder.
    auto program = StartMavrix(StoredFolder());
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
    const HWND open = program->WaitForDialog(main);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(gui::Text(open), kOpenTitle);
    ConfirmOpen(*program, open);
    const std::vector<std::string> lines = Lines(main);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), FirstLineFor(expectedPath));
    Close(*program);
}

// The file dialogs prefer the folder that a dialog of the program used last to the
// current directory: after an export elsewhere, the file-open dialog still starts in the
// remembered folder.
TEST_F(OpenAndExport, OpenStartsInTheRememberedFolderAfterAnExportElsewhere) {
    const std::string remembered = LongPath(folder.path()) + "\\Backup";
    const std::string elsewhere = LongPath(folder.path()) + "\\Exports";
    for (const std::string& made : {remembered, elsewhere}) ASSERT_TRUE(::CreateDirectoryA(made.c_str(), nullptr));
    // A database in each: confirming the name as the dialog holds it picks the one where it starts.
    folder.Write("Backup\\CorvelDB.pdb", pdb_writer::SampleDatabase());
    folder.Write("Exports\\CorvelDB.pdb", pdb_writer::SampleDatabase());

    auto program = StartMavrix(remembered);
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    const HWND save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    ConfirmSave(*program, save, elsewhere + "\\records.CSV");
    ASSERT_TRUE(gui::ReadFile(elsewhere + "\\records.CSV").has_value()) << "the export was not written";

    gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
    const HWND open = WaitForTitled(*program, main, kOpenTitle);
    ASSERT_NE(open, nullptr) << "no file-open dialog";
    EXPECT_EQ(LongPath(gui::FileDialogFolder(open)), remembered);
    ConfirmOpen(*program, open);
    const std::vector<std::string> lines = Lines(main);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), FirstLineFor(remembered + "\\CorvelDB.pdb"));
    Close(*program);
}

TEST_F(OpenAndExport, ExportWritesWhatMavrixCliWritesAndAsksBeforeReplacing) {
    const std::string database = folder.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string cliCsv = folder.File("cli.csv");
    const test_support::CliResult cli = test_support::RunCli({"export", "--format=legacy", database, cliCsv}, kZone);
    ASSERT_EQ(cli.status, 0) << cli.err;
    const std::string expected = test_support::ReadWholeFile(cliCsv);
    ASSERT_GT(expected.size(), 1000u);

    auto program = StartMavrix(folder.path());
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::OpenDatabase(*program, database);
    ASSERT_EQ(Lines(main).front(), FirstLineFor(database));

    SCOPED_TRACE("a name without an extension gets .CSV");
    HWND save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(gui::Text(gui::FileNameField(save)), "");
    ConfirmSave(*program, save, folder.File("first"));
    EXPECT_FALSE(gui::ReadFile(folder.File("first")).has_value());
    EXPECT_EQ(gui::ReadFile(folder.File("first.CSV")), expected);

    SCOPED_TRACE("an existing file: No keeps it, Yes replaces it with an equal export");
    const std::string target = folder.File("first.CSV");
    gui::WriteFile(target, "stale");
    save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    gui::ChooseFile(save, target);
    HWND question = program->WaitForDialog(save);
    ASSERT_NE(question, nullptr) << "no question before replacing";
    gui::PostClick(question, IDNO);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(question); }));
    EXPECT_TRUE(::IsWindow(save)) << "No ended the save dialog";
    EXPECT_EQ(gui::ReadFile(target), "stale");
    gui::PostClick(save, IDOK);
    question = program->WaitForDialog(save);
    ASSERT_NE(question, nullptr) << "no question the second time";
    gui::PostClick(question, IDYES);
    gui::WaitUntil([&] { return !::IsWindow(save); });
    program->WaitForIdle();
    EXPECT_EQ(gui::ReadFile(target), expected);

    SCOPED_TRACE("a target that cannot be created");
    const std::string held = folder.File("held.csv");
    const HANDLE hold = ::CreateFileA(held.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    ConfirmSave(*program, save, held, true);
    ExpectPlainMessageAndPressOk(WaitForTitled(*program, main, "Mavrix"), "Could not open file, try again");
    ::CloseHandle(hold);
    EXPECT_EQ(gui::ReadFile(held), "");
    EXPECT_TRUE(::IsWindowEnabled(main));

    SCOPED_TRACE("a new export that cannot take the earlier one's place leaves the earlier one");
    // The holder lets others read and write the file, but not put another in its place:
    // the new file is written whole and then cannot replace the target.
    gui::WriteFile(target, "earlier");
    const HANDLE noReplace = ::CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(noReplace, INVALID_HANDLE_VALUE);
    save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    ConfirmSave(*program, save, target, true);
    ExpectPlainMessageAndPressOk(WaitForTitled(*program, main, "Mavrix"), "Could not write file, the export is incomplete");
    ::CloseHandle(noReplace);
    EXPECT_EQ(gui::ReadFile(target), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().filename().string().front(), '~') << "a temporary file was left: " << entry.path();
    }
    Close(*program);
}

// Each type of the save dialog writes the bytes that mavrix-cli writes in that format; the
// first type, chosen when the dialog opens, is the legacy CSV. A name typed without an
// extension gets the chosen type's. After a page, a question offers to open it.
TEST_F(OpenAndExport, EachSaveTypeWritesWhatMavrixCliWritesInItsFormat) {
    const std::string database = folder.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    std::map<std::string, std::string> expected;  // mavrix-cli's export in each format, made before the program holds the file
    for (const std::string format : {"legacy", "csv", "json", "html", "sqlite"}) {
        const std::string out = folder.File("cli." + format);
        std::vector<std::string> args = {"export", "--format=" + format, database, out};
        if (format == "csv") args.insert(args.begin() + 2, "--bom");  // the type for spreadsheets
        const test_support::CliResult cli = test_support::RunCli(args, kZone);
        ASSERT_EQ(cli.status, 0) << cli.err;
        expected[format] = test_support::ReadWholeFile(out);
    }
    const auto cliExport = [&](const std::string& format) { return expected.at(format); };
    auto program = StartMavrix(folder.path());
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::OpenDatabase(*program, database);

    HWND save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(SaveTypes(save), (std::vector<std::string>{"Comma Separated Value File", "CSV for spreadsheets, UTF-8 (*.csv)",
                                                         "JSON (*.json)", "Web page with charts (*.html)",
                                                         "SQLite database (*.sqlite)"}));
    EXPECT_EQ(::SendMessageA(::GetDlgItem(save, cmb1), CB_GETCURSEL, 0, 0), 0);
    ConfirmSave(*program, save, folder.File("legacy"));
    EXPECT_EQ(program->FindDialog(main), nullptr) << "the legacy CSV asked: " << gui::Text(program->FindDialog(main));
    EXPECT_EQ(gui::ReadFile(folder.File("legacy.CSV")), cliExport("legacy"));

    struct Case {
        int type;
        std::string typed;
        std::string written;
        std::string format;
    };
    const Case cases[] = {
        {1, "plain", "plain.csv", "csv"},
        {2, "values", "values.json", "json"},
        {2, "named.json", "named.json", "json"},
        {3, "page", "page.html", "html"},
        {4, "data", "data.sqlite", "sqlite"},  // the same database file, byte for byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        save = StartExport(*program, main);
        ASSERT_NE(save, nullptr);
        ChooseSaveType(save, c.type);
        gui::ChooseFile(save, folder.File(c.typed));
        gui::WaitUntil([&] { return !::IsWindow(save); });
        ConfirmWholePeriod(*program, main);
        if (c.format == "html") {
            const HWND question = WaitForTitled(*program, main, "Mavrix");
            ExpectPageQuestion(question);
            gui::PostClick(question, IDNO);  // the page stays, unopened
            EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(question); }));
        }
        program->WaitForIdle();
        const auto written = gui::ReadFile(folder.File(c.written));
        if (!written) {
            for (const auto& entry : std::filesystem::directory_iterator(folder.path())) ADD_FAILURE() << entry.path();
        }
        ASSERT_TRUE(written.has_value()) << c.written << " was not written";
        EXPECT_TRUE(*written == cliExport(c.format)) << c.written << " differs from mavrix-cli's " << c.format;
    }

    // Writes page.html again over the earlier one and answers the question with Yes.
    const auto exportPageAndAnswerYes = [&] {
        HWND again = StartExport(*program, main);
        ASSERT_NE(again, nullptr);
        ChooseSaveType(again, 3);
        ConfirmSave(*program, again, folder.File("page.html"), true);
        ConfirmWholePeriod(*program, main);
        const HWND question = WaitForTitled(*program, main, "Mavrix");
        ExpectPageQuestion(question);
        gui::PostClick(question, IDYES);
        EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(question); }));
    };

    SCOPED_TRACE("Yes opens the page with the system's handler of .html");
    gui::RemoveFile(OpenedNote());
    {
        const std::string exe = gui::MavrixExe();
        PageHandler page("\"" + exe.substr(0, exe.find_last_of('\\') + 1) + "record-open.exe\" \"%1\"");
        exportPageAndAnswerYes();
        EXPECT_TRUE(gui::WaitUntil([&] { return gui::ReadFile(OpenedNote()).has_value(); })) << "the handler was not started";
        const auto opened = gui::ReadFile(OpenedNote());
        EXPECT_TRUE(opened && opened->find("page.html") != std::string::npos) << opened.value_or("");
        program->WaitForIdle();
    }

    SCOPED_TRACE("a handler that cannot be started: a message, and the page stays");
    {
        PageHandler page("\"" + folder.File("missing.exe") + "\" \"%1\"");
        exportPageAndAnswerYes();
        ExpectPlainMessageAndPressOk(WaitForTitled(*program, main, "Mavrix"),
                                     "Could not open the page. It is saved as " + folder.File("page.html"));
    }
    EXPECT_TRUE(gui::ReadFile(folder.File("page.html")) == cliExport("html"));
    gui::RemoveFile(OpenedNote());
    Close(*program);
}

// A period typed into the dialog writes what mavrix-cli writes with --from and --to, an
// empty field leaving that end open; the next export asks again with empty fields.
TEST_F(OpenAndExport, APeriodWritesWhatMavrixCliWritesWithFromAndTo) {
    const std::string database = folder.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const struct {
        int type;
        std::string format;
        std::string from, to;
        std::string written;
    } cases[] = {
        {1, "csv", "2026-06-10", "2026-07-20", "period.csv"},
        {2, "json", "2026-08-01", "", "period.json"},
        {3, "html", "", "2026-06-15", "period.html"},
        {4, "sqlite", "2026-09-30", "2026-09-30", "period.sqlite"},
    };
    std::map<std::string, std::string> expected;  // made before the program holds the file
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export", "--format=" + c.format};
        if (c.format == "csv") args.push_back("--bom");
        if (!c.from.empty()) args.push_back("--from=" + c.from);
        if (!c.to.empty()) args.push_back("--to=" + c.to);
        const std::string out = folder.File("cli." + c.format);
        args.insert(args.end(), {database, out});
        const test_support::CliResult cli = test_support::RunCli(args, kZone);
        ASSERT_EQ(cli.status, 0) << cli.err;
        expected[c.format] = test_support::ReadWholeFile(out);
    }
    auto program = StartMavrix(folder.path());
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::OpenDatabase(*program, database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const HWND save = StartExport(*program, main);
        ASSERT_NE(save, nullptr);
        ChooseSaveType(save, c.type);
        gui::ChooseFile(save, folder.File(c.written));
        gui::WaitUntil([&] { return !::IsWindow(save); });
        const HWND period = WaitForPeriod(*program, main);
        ASSERT_NE(period, nullptr);
        EnterPeriod(period, c.from, c.to);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(period); })) << gui::MessageText(program->FindDialog(period));
        if (c.format == "html") {
            const HWND question = WaitForTitled(*program, main, "Mavrix");
            ExpectPageQuestion(question);
            gui::PostClick(question, IDNO);
            EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(question); }));
        }
        program->WaitForIdle();
        const auto written = gui::ReadFile(folder.File(c.written));
        ASSERT_TRUE(written.has_value()) << c.written << " was not written";
        EXPECT_TRUE(*written == expected.at(c.format)) << c.written << " differs from mavrix-cli's";
    }
    Close(*program);
}

// A bad date, or From after To, is told in mavrix-cli's words and the dialog stays with
// what was typed; Cancel then ends the export with the file as it was.
TEST_F(OpenAndExport, ABadPeriodIsToldAndKeepsTheDialogAndCancelWritesNothing) {
    const std::string database = folder.Write("CorvelDB.pdb", pdb_writer::SampleDatabase());
    const std::string target = folder.File("kept.json");
    gui::WriteFile(target, "earlier");
    auto program = StartMavrix(folder.path());
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::OpenDatabase(*program, database);
    const HWND save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    ChooseSaveType(save, 2);
    ConfirmSave(*program, save, target, true);
    const HWND period = WaitForPeriod(*program, main);
    ASSERT_NE(period, nullptr);

    const struct {
        std::string from, to;
        std::string message;
    } cases[] = {
        {"2026-02-30", "", "--from=2026-02-30: 2026-02-30 is not a day of the calendar"},
        {"", "June", "--to takes a date YYYY-MM-DD, not 'June'"},
        {"2026-6-1", "2026-02-30", "--from takes a date YYYY-MM-DD, not '2026-6-1'"},  // the first bad field
        {"2026-07-01", "2026-06-01", "--from 2026-07-01 comes after --to 2026-06-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EnterPeriod(period, c.from, c.to);
        ExpectPlainMessageAndPressOk(program->WaitForDialog(period), c.message);
        EXPECT_TRUE(::IsWindow(period) && ::IsWindowVisible(period)) << "the period dialog ended";
        EXPECT_EQ(gui::Text(::GetDlgItem(period, IDC_PERIOD_FROM)), c.from);
        EXPECT_EQ(gui::Text(::GetDlgItem(period, IDC_PERIOD_TO)), c.to);
    }
    gui::PostClick(period, IDCANCEL);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(period); }));
    program->WaitForIdle();
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_EQ(gui::ReadFile(target), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().filename().string().front(), '~') << "a temporary file was left: " << entry.path();
    }
    Close(*program);
}

TEST_F(OpenAndExport, CancellingBothDialogsChangesNothingAndAnExportBeforeAnyOpenIsEmpty) {
    auto program = StartMavrix(std::nullopt);
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt == 1 ? "first open command" : "second open command");
        gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
        const HWND locate = WaitForTitled(*program, main, kLocateTitle);
        ASSERT_NE(locate, nullptr) << "no locate dialog";
        gui::PostClick(locate, IDCANCEL);
        const HWND open = WaitForTitled(*program, main, kOpenTitle, locate);
        ASSERT_NE(open, nullptr) << "no file-open dialog after cancelling the locate dialog";
        gui::PostClick(open, IDCANCEL);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(open); }));
        program->WaitForIdle();
        EXPECT_TRUE(Lines(main).empty());
        EXPECT_EQ(StoredFolder(), "dunno");
    }

    const std::string csv = folder.File("nothing.csv");
    gui::WriteFile(csv, "old content");
    const HWND save = StartExport(*program, main);
    ASSERT_NE(save, nullptr);
    ConfirmSave(*program, save, csv, true);
    EXPECT_EQ(gui::ReadFile(csv), "");
    Close(*program);
}

TEST_F(OpenAndExport, FailedLoadsKeepTheProfileAndADriveRootIsRememberedAsTheDrive) {
    const std::string held = folder.Write("Held.pdb", pdb_writer::SampleDatabase());
    const std::string unreachable = folder.Write("Unreachable.pdb", gui::DatabaseWithUnreachableRecord());
    std::vector<std::string> linesBeforeFailure;
    {
        const test_support::ScopedTimeZone zone(kZone);
        linesBeforeFailure = gui::CoreReport(unreachable);
    }
    const std::string remembered = LongPath(folder.path());
    auto program = StartMavrix(remembered);
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);

    {
        SCOPED_TRACE("held by another program without sharing");
        const HANDLE hold = ::CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hold, INVALID_HANDLE_VALUE);
        gui::OpenDatabase(*program, held);
        const HWND box = program->WaitForDialog(main);
        ASSERT_NE(box, nullptr) << "no message for a held file";
        EXPECT_EQ(gui::MessageText(box), "A sharing violation occurred while accessing " + held + ".");
        gui::PostClick(box, IDOK);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
        ::CloseHandle(hold);
        EXPECT_EQ(StoredFolder(), remembered);
    }
    {
        SCOPED_TRACE("a record at 2^31");
        gui::OpenDatabase(*program, unreachable);
        const HWND box = program->WaitForDialog(main);
        ASSERT_NE(box, nullptr) << "no message for an unreachable record";
        EXPECT_EQ(gui::MessageText(box), "Seek failed on an unnamed file");
        gui::PostClick(box, IDOK);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
        EXPECT_EQ(Lines(main), linesBeforeFailure);
        EXPECT_EQ(StoredFolder(), remembered);
    }
    {
        SCOPED_TRACE("a database in the root of drive C:");
        const std::string root = "C:\\CorvelDB.pdb";
        pdb_writer::WriteFile(root, pdb_writer::SampleDatabase());
        gui::OpenDatabase(*program, root);
        EXPECT_EQ(Lines(main).front(), FirstLineFor(root));
        EXPECT_EQ(StoredFolder(), "C:");
        Close(*program);
        gui::RemoveFile(root);
    }
}

// A file that loads but is not sound is reported as designed, then named in a message in
// mavrix-cli's words: what is wrong, and what the exports do about it.
TEST_F(OpenAndExport, ACutCopyOrAForeignFileIsReportedThenExplained) {
    pdb_writer::Bytes cutBytes = pdb_writer::SampleDatabase();
    cutBytes.resize(2436 * 2 / 3);
    const std::string cut = folder.Write("Cut.pdb", cutBytes);
    const std::string note = "date,weight\r\n2026-01-02,71.5\r\n";
    const std::string foreign = folder.Write("Notes.pdb", pdb_writer::Bytes(note.begin(), note.end()));
    const std::string advice = "' names every finding.\n\n";
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {cut, std::string(cut).append(": damaged copy: 116 records past the end of the file left out, 1 record cut "
                                      "(record 4); mavrix-cli check '")
                  .append(cut)
                  .append(advice)
                  .append("The report and the legacy CSV read the file as designed, zeros past its end; the other "
                          "exports leave out the records that are not in the file and give the lost values of a cut "
                          "record as none.")},
        {foreign, std::string(foreign).append(": not a Corvel database: it looks like a text or CSV file.\n\n"
                                              "The report and the legacy CSV read it as they read any file; the "
                                              "other exports of mavrix-cli refuse it.")},
    };
    auto program = StartMavrix(LongPath(folder.path()));
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        gui::OpenDatabase(*program, c.path);
        ExpectPlainMessageAndPressOk(program->WaitForDialog(main), c.message);
        EXPECT_EQ(Lines(main).front(), FirstLineFor(c.path));
    }
    Close(*program);
}

// The locate dialog's rows: what is typed, the messages shown in order, and the folder
// that the file-open dialog then starts in (each folder holds a CorvelDB.pdb).
struct LocateCase {
    const char* name;
    std::optional<std::string> location;  // none: left as the dialog put it
    std::optional<std::string> userName;
    std::vector<std::string> messages;
    std::string folder;
    bool pressEnter = false;  // Enter at once instead of clicking OK
};

void PrintTo(const LocateCase& c, std::ostream* out) { *out << c.name; }

const std::string kNoPath = "No Palm path, using C:\\Palm";
const std::string kNoUser = "You forgot to set your user name";

// Folders of the cases: created with a CorvelDB.pdb each, removed again at the end.
class LocateDialog : public testing::TestWithParam<LocateCase> {
protected:
    static void SetUpTestSuite() {
        base = std::make_unique<TempDir>();
        for (const std::string& made : {std::string("C:\\Palm"), std::string("C:\\Palm\\XY"),
                                        std::string("C:\\Palm\\XY\\Backup"), Base() + "\\Pilot",
                                        Base() + "\\Pilot\\ABCDEF", Base() + "\\Pilot\\ABCDEF\\Backup"}) {
            if (::CreateDirectoryA(made.c_str(), nullptr)) created.push_back(made);
        }
        for (const char* database : {"C:\\Palm\\CorvelDB.pdb", "C:\\Palm\\XY\\Backup\\CorvelDB.pdb"}) {
            pdb_writer::WriteFile(database, pdb_writer::SampleDatabase());
        }
        pdb_writer::WriteFile(Base() + "\\Pilot\\ABCDEF\\Backup\\CorvelDB.pdb", pdb_writer::SampleDatabase());
    }
    static void TearDownTestSuite() {
        gui::RemoveFile("C:\\Palm\\CorvelDB.pdb");
        gui::RemoveFile("C:\\Palm\\XY\\Backup\\CorvelDB.pdb");
        for (auto it = created.rbegin(); it != created.rend(); ++it) ::RemoveDirectoryA(it->c_str());
        created.clear();
        base.reset();
    }

    static std::string Base() { return LongPath(base->path()); }
    static inline std::unique_ptr<TempDir> base;
    static inline std::vector<std::string> created;
};

TEST_P(LocateDialog, BuildsTheBackupFolderThatTheFileDialogStartsIn) {
    LocateCase c = GetParam();
    const std::string marker = "<base>";
    for (std::string* text : {&c.folder, c.location ? &*c.location : nullptr}) {
        if (text != nullptr && text->rfind(marker, 0) == 0) text->replace(0, marker.size(), Base());
    }

    auto program = StartMavrix(std::nullopt);
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    gui::PostCommand(main, ID_FILE_OPEN_DATABASE);
    const HWND locate = WaitForTitled(*program, main, kLocateTitle);
    ASSERT_NE(locate, nullptr);
    const HWND location = ::GetDlgItem(locate, IDC_PALM_LOCATION);
    EXPECT_EQ(gui::Text(location), "C:\\Palm");
    EXPECT_EQ(::SendMessageA(location, EM_CANUNDO, 0, 0), 0) << "the text put in can be undone";
    EXPECT_EQ(gui::Text(::GetDlgItem(locate, IDC_PALM_USER_NAME)), "");
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(locate, nullptr), &focus));
    EXPECT_EQ(focus.hwndFocus, ::GetDlgItem(locate, IDOK)) << "the focus is not on OK";

    if (c.location) ::SendMessageA(location, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.location->c_str()));
    if (c.userName) {
        ::SendMessageA(::GetDlgItem(locate, IDC_PALM_USER_NAME), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>(c.userName->c_str()));
    }
    if (c.pressEnter) {
        gui::PressKeys(locate, {VK_RETURN});
    } else {
        gui::PostClick(locate, IDOK);
    }
    for (const std::string& message : c.messages) {
        SCOPED_TRACE(message);
        ExpectPlainMessageAndPressOk(program->WaitForDialog(locate), message);
    }

    const HWND open = WaitForTitled(*program, main, kOpenTitle, locate);
    ASSERT_NE(open, nullptr) << "no file-open dialog after the locate dialog";
    EXPECT_FALSE(::IsWindow(locate));
    ConfirmOpen(*program, open);
    ASSERT_FALSE(::IsWindow(open)) << "the file-open dialog did not start in " << c.folder;
    const std::vector<std::string> lines = Lines(main);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), FirstLineFor(c.folder + "\\CorvelDB.pdb"));
    EXPECT_EQ(StoredFolder(), c.folder);
    Close(*program);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LocateDialog,
    testing::Values(LocateCase{"LocationAndUser", "C:\\Palm", "XY", {}, "C:\\Palm\\XY\\Backup"},
                    LocateCase{"UserCutToSix", "<base>\\Pilot", "ABCDEFGH", {}, "<base>\\Pilot\\ABCDEF\\Backup"},
                    LocateCase{"NoLocation", "", "XY", {kNoPath}, "C:\\Palm\\XY\\Backup"},
                    LocateCase{"EnterAtOnce", std::nullopt, std::nullopt, {kNoUser}, "C:\\Palm", true},
                    LocateCase{"NothingTyped", "", "", {kNoPath, kNoUser}, "C:\\Palm"},
                    // The folder text holds two backslashes; the system reads it as one.
                    LocateCase{"LocationWithTrailingBackslash", "C:\\Palm\\", "XY", {}, "C:\\Palm\\XY\\Backup"}),
    [](const testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

}  // namespace
