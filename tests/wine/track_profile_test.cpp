// The track profile in the real Mavrix.exe: File, Track Profile with its file-open
// dialog, the profile remembered in the INI across a restart and forgotten again, the
// profile beside the database preferred to the remembered one (beside the first-ranked
// backup for a merged history), a profile that does not read or does not fit the tracks
// told in its own words with nothing written, and the line that names the profile used.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"
#include "tools/pdb_writer/pdb_writer.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using gui::Program;
using gui::WaitForTitled;
using test_support::TempDir;

constexpr const char* kZone = "EST5EDT";
constexpr const char* kChooseTitle = "Choose Track Profile";
constexpr const char* kSaveTitle = "Save Patient";
constexpr const char* kBeside = "Mavrix-profile.json";

// The save dialog's type of JSON: after the legacy CSV and the csv for one database, after
// the csv alone for a merged history.
constexpr int kJsonOfDatabase = 2;
constexpr int kJsonOfHistory = 1;

// Fits the sample's tracks: Weight is a real track.
constexpr const char* kFitsSample = R"({
  "tracks": {
    "Weight": {"unit": "kg", "display": "kg", "target": {"low": 60, "high": 80}, "decimals": 1}
  }
})";
// Reads, but names a track that neither the sample nor the merged backups have.
constexpr const char* kPulse = R"({
  "tracks": {
    "Pulse": {"unit": "/min"}
  }
})";

std::string LongPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetLongPathNameA(path.c_str(), full, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string Ini() { return gui::ProfilePath("Mavrix"); }

std::optional<std::string> RememberedProfile() {
    const auto text = gui::ReadFile(Ini());
    return text ? gui::StoredValue(*text, "TRACKPROFILE") : std::nullopt;
}

std::vector<std::string> Lines(HWND main) { return gui::ListBoxLines(::GetDlgItem(main, IDC_REPORT_LIST)); }
std::string LastLine(HWND main) {
    const std::vector<std::string> lines = Lines(main);
    return lines.empty() ? std::string() : lines.back();
}

// Mavrix.exe in kZone with `files` on its command line, once it shows what they gave (the
// report of one, the merge of several); the INI as it is.
std::unique_ptr<Program> StartWith(const std::vector<std::string>& files) {
    std::vector<std::wstring> arguments;
    for (const std::string& file : files) arguments.push_back(gui::Wide(file));
    auto program = std::make_unique<Program>(gui::MavrixExe(), std::vector<std::string>{std::string("TZ=") + kZone}, arguments);
    const HWND main = program->MainWindow();
    if (main != nullptr && !files.empty()) {
        gui::WaitUntil([&] { return !Lines(main).empty(); });
        program->WaitForIdle();
    }
    return program;
}

void Close(Program& program) {
    ::PostMessageA(program.FindMainWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

// The program's message box over `main`: its text, after OK is pressed; empty when none came.
std::string TakeMessage(const Program& program, HWND main) {
    const HWND box = WaitForTitled(program, main, "Mavrix");
    if (box == nullptr) return {};
    const std::string text = gui::MessageText(box);
    gui::PostClick(box, IDOK);
    gui::WaitUntil([&] { return !::IsWindow(box); });
    program.WaitForIdle();
    return text;
}

// File, Track Profile: picks `path` in its dialog, and waits until the command has ended
// (or shows a message).
void ChooseProfile(const Program& program, HWND main, const std::string& path) {
    gui::PostCommand(main, ID_FILE_TRACK_PROFILE);
    const HWND choose = WaitForTitled(program, main, kChooseTitle);
    ASSERT_NE(choose, nullptr) << "no dialog of Track Profile";
    gui::ChooseFile(choose, path);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(choose); }));
    program.WaitForIdle();
}

// Exports what the window shows into `target` in the save dialog's type `type` (replacing
// what is there) for the whole period, and waits until the command has ended (or shows a
// message); a page is left unopened.
void ExportAs(const Program& program, HWND main, const std::string& target, int type) {
    const bool exists = gui::ReadFile(target).has_value();
    gui::PostCommand(main, ID_EXPORT_DATA_CSV);
    const HWND save = WaitForTitled(program, main, kSaveTitle);
    ASSERT_NE(save, nullptr) << "no save dialog";
    gui::ChooseSaveType(save, type);
    gui::ChooseFile(save, target);
    if (exists) {
        const HWND question = program.WaitForDialog(save);
        ASSERT_NE(question, nullptr) << "no question before replacing " << target;
        gui::PostClick(question, IDYES);
    }
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(save); }));
    const HWND period = WaitForTitled(program, main, "Export Period");
    ASSERT_NE(period, nullptr) << "no period dialog";
    gui::PostClick(period, IDOK);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(period); }));
    program.WaitForIdle();
    if (target.ends_with(".html")) {
        const HWND question = WaitForTitled(program, main, "Mavrix");
        if (question != nullptr && gui::MessageText(question) == "The page is written. Open it now?") {
            gui::PostClick(question, IDNO);
            gui::WaitUntil([&] { return !::IsWindow(question); });
            program.WaitForIdle();
        }
    }
}

std::string WrittenWith(const std::string& target, const std::string& profile) {
    return target + " written with the track profile " + profile;
}

void ExpectNoTemporaryFile(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(entry.path().filename().string().front(), '~') << "a temporary file was left: " << entry.path();
    }
}

class TrackProfiles : public testing::Test {
protected:
    TrackProfiles() {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
        gui::WriteFile(Ini(), "[Mavrix]\r\nPDBPATH=" + m_folder + "\r\n");
        ::CreateDirectoryA(m_backup.c_str(), nullptr);
        gui::WriteFile(m_database, AsText(pdb_writer::SampleDatabase()));
    }
    static std::string AsText(const pdb_writer::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
    std::string InFolder(const std::string& name) const { return m_folder + "\\" + name; }
    // Writes `text` as the file `name` of the test's folder, and gives its path.
    std::string WriteText(const std::string& name, const std::string& text) {
        gui::WriteFile(InFolder(name), text);
        return InFolder(name);
    }

    // What mavrix-cli writes into `out` with `args`; made before the program holds the
    // databases.
    std::string CliWrites(const std::vector<std::string>& args, const std::string& out) {
        const test_support::CliResult cli = test_support::RunCli(args, kZone);
        EXPECT_EQ(cli.status, 0) << cli.err;
        const std::string written = test_support::ReadWholeFile(out);
        gui::RemoveFile(out);
        return written;
    }

    TempDir m_dir;
    std::string m_folder = LongPath(m_dir.path());
    std::string m_backup = m_folder + "\\Backup";
    std::string m_database = m_backup + "\\CorvelDB.pdb";
};

TEST_F(TrackProfiles, TheChosenProfileIsReadAtOnceRememberedAcrossARestartAndForgotten) {
    const std::string broken = WriteText("broken.json", "{\n  \"tracks\": {\n    \"Weight\": {\"unit\": \"kg\",}\n  }\n}");
    const std::string fits = WriteText("fits.json", kFitsSample);
    const std::string cliJson = InFolder("cli.json");
    const std::string plainJson = CliWrites({"export", "--format=json", m_database, cliJson}, cliJson);
    const std::string profiledJson =
        CliWrites({"export", "--format=json", "--profile=" + fits, m_database, cliJson}, cliJson);
    {
        auto program = StartWith({});
        const HWND main = program->MainWindow();
        ASSERT_NE(main, nullptr);

        SCOPED_TRACE("a profile that does not read: its words, and nothing remembered");
        ChooseProfile(*program, main, broken);
        const std::string message = TakeMessage(*program, main);
        EXPECT_EQ(message.rfind(broken + ":3: not JSON: ", 0), 0u) << message;
        EXPECT_EQ(RememberedProfile().value_or(""), "");

        SCOPED_TRACE("a profile that reads: remembered, and said so");
        ChooseProfile(*program, main, fits);
        EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
        EXPECT_EQ(RememberedProfile(), fits);
        EXPECT_EQ(LastLine(main), "Track profile " + fits + ": the exports use it where no " + kBeside +
                                      " is beside the database");
        Close(*program);
    }

    auto program = StartWith({m_database});
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    SCOPED_TRACE("after a restart the export reads the remembered profile");
    const std::string withProfile = InFolder("with.json");
    ExportAs(*program, main, withProfile, kJsonOfDatabase);
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_TRUE(gui::ReadFile(withProfile) == profiledJson) << "the export differs from mavrix-cli's with --profile";
    EXPECT_EQ(LastLine(main), WrittenWith(withProfile, fits));

    SCOPED_TRACE("the dialog starts in the remembered profile's folder, with its name");
    gui::PostCommand(main, ID_FILE_TRACK_PROFILE);
    const HWND choose = WaitForTitled(*program, main, kChooseTitle);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(LongPath(gui::FileDialogFolder(choose)), m_folder);
    EXPECT_EQ(gui::Text(gui::FileNameField(choose)), "fits.json");
    gui::PostClick(choose, IDCANCEL);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(choose); }));
    program->WaitForIdle();
    EXPECT_EQ(RememberedProfile(), fits) << "Cancel changed the remembered profile";

    SCOPED_TRACE("No Track Profile forgets it: the export is the one without a profile");
    gui::PostCommand(main, ID_FILE_NO_TRACK_PROFILE);
    program->WaitForIdle();
    EXPECT_EQ(RememberedProfile().value_or(""), "");
    EXPECT_EQ(LastLine(main), std::string("No track profile: the exports use one only where a ") + kBeside +
                                  " is beside the database");
    const std::string without = InFolder("without.json");
    ExportAs(*program, main, without, kJsonOfDatabase);
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_TRUE(gui::ReadFile(without) == plainJson) << "the export without a profile differs from mavrix-cli's";
    EXPECT_EQ(LastLine(main).find(" written with the track profile "), std::string::npos) << LastLine(main);
    Close(*program);
}

TEST_F(TrackProfiles, TheProfileBesideTheDatabaseComesBeforeTheRememberedOne) {
    const std::string remembered = WriteText("pulse.json", kPulse);
    const std::string beside = m_backup + "\\" + kBeside;
    gui::WriteFile(beside, kFitsSample);
    gui::WriteFile(Ini(), "[Mavrix]\r\nPDBPATH=" + m_folder + "\r\nTRACKPROFILE=" + remembered + "\r\n");
    const std::string legacy = InFolder("legacy.csv");
    const test_support::CliResult cli = test_support::RunCli({"export", "--format=legacy", m_database, legacy}, kZone);
    ASSERT_EQ(cli.status, 0) << cli.err;
    const std::string legacyBytes = test_support::ReadWholeFile(legacy);
    gui::RemoveFile(legacy);

    auto program = StartWith({m_database});
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    const std::string target = InFolder("values.json");
    ExportAs(*program, main, target, kJsonOfDatabase);
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_EQ(LastLine(main), WrittenWith(target, beside));

    SCOPED_TRACE("without it, the remembered profile, which does not fit: told, and the target as it was");
    gui::RemoveFile(beside);
    gui::WriteFile(target, "earlier");
    const std::vector<std::string> before = Lines(main);
    ExportAs(*program, main, target, kJsonOfDatabase);
    EXPECT_EQ(TakeMessage(*program, main), remembered + ":3: \"Pulse\" matches no track");
    EXPECT_EQ(gui::ReadFile(target), "earlier");
    EXPECT_EQ(Lines(main), before);
    ExpectNoTemporaryFile(m_folder);

    SCOPED_TRACE("the legacy CSV reads no profile");
    gui::PostCommand(main, ID_EXPORT_DATA_CSV);
    const HWND save = WaitForTitled(*program, main, kSaveTitle);
    ASSERT_NE(save, nullptr);
    gui::ChooseFile(save, legacy);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(save); }));
    program->WaitForIdle();
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_TRUE(gui::ReadFile(legacy) == legacyBytes) << "the legacy CSV differs from mavrix-cli's";
    EXPECT_EQ(Lines(main), before);
    Close(*program);
}

// With a profile, each save type but the legacy CSV writes the bytes that mavrix-cli
// writes in its format with --profile.
TEST_F(TrackProfiles, EachSaveTypeWithAProfileWritesWhatMavrixCliWritesWithProfile) {
    const std::string beside = m_backup + "\\" + kBeside;
    gui::WriteFile(beside, R"({
  "tracks": {
    "Weight": {"unit": "kg", "display": "kg",
               "code": {"system": "http://loinc.org", "code": "29463-7", "display": "Body weight"},
               "target": {"low": 70, "high": 85}, "decimals": 1},
    "Steps": {"unit": "{steps}", "display": "steps", "target": {"low": 8000}}
  }
})");
    const struct {
        int type;
        std::string format;
        std::string written;
    } cases[] = {
        {1, "csv", "values.csv"},
        {2, "json", "values.json"},
        {3, "html", "values.html"},
        {4, "sqlite", "values.sqlite"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string out = InFolder("cli." + c.format);
        std::vector<std::string> args = {"export", "--format=" + c.format, "--profile=" + beside, m_database, out};
        if (c.format == "csv") args.insert(args.begin() + 1, "--bom");  // the type for spreadsheets
        expected.push_back(CliWrites(args, out));
    }

    auto program = StartWith({m_database});
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        const std::string target = InFolder(cases[i].written);
        ExportAs(*program, main, target, cases[i].type);
        EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
        EXPECT_TRUE(gui::ReadFile(target) == expected[i]) << target << " differs from mavrix-cli's with --profile";
        EXPECT_EQ(LastLine(main), WrittenWith(target, beside));
    }
    Close(*program);
}

// Each fault of a profile as the profile beside the database: the export tells it in the
// profile's words, naming the file and line, and leaves the target as it was; chosen with
// Track Profile, the faults of the file itself are told at once and it is not remembered,
// while one that reads is remembered (whether it fits is known only from the tracks).
TEST_F(TrackProfiles, AProfileThatDoesNotReadOrDoesNotFitIsToldAndNothingIsWritten) {
    const struct {
        const char* name;
        std::string text;
        std::string message;  // after "FILE:"
        bool reads;           // Track Profile remembers it
    } cases[] = {
        {"not JSON", "{\n  \"tracks\": {\n    \"Weight\": {\"unit\": \"kg\"\n  }\n}", "5: not JSON: ", false},
        {"a member that a track lacks", "{\n  \"tracks\": {\n    \"Weight\": {\"units\": \"kg\"}\n  }\n}",
         "3: \"units\" is not a member of a track (it has \"name\", \"type\", \"unit\", \"display\", \"code\", "
         "\"target\", \"decimals\")",
         false},
        {"a unit that is not UCUM", "{\n  \"tracks\": {\n    \"Weight\": {\"unit\": \"kgs\"}\n  }\n}",
         "3: the unit \"kgs\" of \"Weight\" is not a UCUM code: unknown unit \"kgs\" (UCUM writes \"kg\")", false},
        {"a track that the database lacks", kPulse, "3: \"Pulse\" matches no track", true},
        {"a target of a yes/no track", "{\n  \"tracks\": {\n    \"Exercised\": {\"target\": {\"low\": 1}}\n  }\n}",
         "3: \"Exercised\" gives a target or decimals, but the track is not a number track", true},
    };
    const std::string beside = m_backup + "\\" + kBeside;
    const std::string target = InFolder("values.json");
    auto program = StartWith({m_database});
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = Lines(main);
        gui::WriteFile(beside, c.text);
        gui::WriteFile(target, "earlier");
        ExportAs(*program, main, target, kJsonOfDatabase);
        const std::string told = TakeMessage(*program, main);
        EXPECT_EQ(told.substr(0, beside.size() + 1 + c.message.size()), beside + ":" + c.message) << told;
        if (c.message.back() != ' ') EXPECT_EQ(told, beside + ":" + c.message);
        EXPECT_EQ(gui::ReadFile(target), "earlier");
        EXPECT_EQ(Lines(main), before);
        ExpectNoTemporaryFile(m_folder);

        gui::WriteFile(Ini(), "[Mavrix]\r\nPDBPATH=" + m_folder + "\r\n");
        ChooseProfile(*program, main, beside);
        if (c.reads) {
            EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
            EXPECT_EQ(RememberedProfile(), beside);
        } else {
            EXPECT_EQ(TakeMessage(*program, main), told);
            EXPECT_EQ(RememberedProfile().value_or(""), "");
        }
    }
    Close(*program);
}

// A backup of one integer track "Steps", modified on `month` of 2026, with records on the
// first `days` days of June.
std::string StepsBackup(int month, int days) {
    using namespace pdb_writer;
    Header header;
    header.name = "CorvelDB";
    header.modificationDate = PalmSeconds(2026, month, 1);
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(days + 2), 1, 0)},
                                   {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})}};
    for (int day = 0; day < days; ++day) {
        records.push_back({DataRecord(DayNumber(2026, 6, 1) + day).Integer(1000 * (day + 1)), 0,
                           static_cast<std::uint32_t>(day + 1)});
    }
    const Bytes bytes = BuildPdb(header, records);
    return std::string(bytes.begin(), bytes.end());
}

// A merged history reads the profile beside its first-ranked (newest) backup, whatever
// the order the backups were given in, and no other backup's.
TEST_F(TrackProfiles, AMergedHistoryReadsTheProfileBesideItsFirstRankedBackup) {
    const std::string older = m_folder + "\\Older";
    const std::string newer = m_folder + "\\Newer";
    for (const std::string& made : {older, newer}) ASSERT_TRUE(::CreateDirectoryA(made.c_str(), nullptr));
    gui::WriteFile(older + "\\CorvelDB.pdb", StepsBackup(1, 2));
    gui::WriteFile(newer + "\\CorvelDB.pdb", StepsBackup(2, 3));
    gui::WriteFile(older + "\\" + kBeside, kPulse);
    const std::string newerProfile = newer + "\\" + kBeside;
    gui::WriteFile(newerProfile, R"({"tracks": {"Steps": {"unit": "{steps}", "target": {"low": 1500}}}})");

    const std::vector<std::string> backups = {older + "\\CorvelDB.pdb", newer + "\\CorvelDB.pdb"};
    const std::string cliJson = InFolder("cli.json");
    const std::string expected = CliWrites(
        {"merge", "--format=json", "--profile=" + newerProfile, "-o", cliJson, backups[0], backups[1]}, cliJson);

    auto program = StartWith(backups);
    const HWND main = program->MainWindow();
    ASSERT_NE(main, nullptr);
    const std::string target = InFolder("history.json");
    ExportAs(*program, main, target, kJsonOfHistory);
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_TRUE(gui::ReadFile(target) == expected) << "the history differs from mavrix-cli merge's with --profile";
    EXPECT_EQ(LastLine(main), WrittenWith(target, newerProfile));

    SCOPED_TRACE("without it, no profile: the older backup's is not read");
    gui::RemoveFile(newerProfile);
    const std::vector<std::string> before = Lines(main);
    const std::string plain = InFolder("plain.json");
    ExportAs(*program, main, plain, kJsonOfHistory);
    EXPECT_EQ(program->FindDialog(main), nullptr) << "a message came: " << gui::MessageText(program->FindDialog(main));
    EXPECT_TRUE(gui::ReadFile(plain).has_value()) << "the history was not written";
    EXPECT_EQ(Lines(main), before);
    Close(*program);
}

}  // namespace
