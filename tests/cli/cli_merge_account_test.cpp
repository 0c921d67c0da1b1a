// mavrix-cli merge's account of the backups: each one's line in rank order with what made
// its rank and what each count is, the replaced records of --verbose, the line of what OUT
// holds, and the tracks of --rename and the warning of a track under two names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::RunCli;

// A backup as a handheld left it: its header times, its tracks, and its records, each a
// value per track (a real track's as a real) with its unique id and day.
struct Entry {
    std::uint32_t uniqueID;
    std::uint32_t day;
    std::vector<int> values;
    bool deleted = false;
};
struct Backup {
    std::string name;
    std::uint32_t modified;
    std::uint32_t lastBackup = 0;
    std::vector<Track> tracks;
    std::vector<Entry> entries;
};

std::string WriteBackup(const test_support::TempDir& dir, const Backup& backup) {
    Header header;
    header.modificationDate = backup.modified;
    header.lastBackupDate = backup.lastBackup;
    std::vector<Record> records = {{SummaryRecord(static_cast<std::int16_t>(backup.entries.size() + 2),
                                                  static_cast<std::int16_t>(backup.tracks.size()), 0)},
                                   {DefinitionsRecord(backup.tracks, {})}};
    for (const Entry& entry : backup.entries) {
        pdb_writer::DataRecord record(entry.day);
        for (std::size_t index = 0; index < entry.values.size(); ++index) {
            if (backup.tracks[index].typeCode == kReal) {
                record.Real(static_cast<float>(entry.values[index]));
            } else {
                record.Integer(entry.values[index]);
            }
        }
        records.push_back({record, static_cast<std::uint8_t>(entry.deleted ? 0x80 : 0), entry.uniqueID});
    }
    return dir.Write(backup.name, BuildPdb(header, records));
}

// The lines of standard error, without the tool's name and with the folder of `dir` left out.
std::vector<std::string> Lines(const std::string& err, const test_support::TempDir& dir) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    const std::string folder = dir.File("");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("mavrix-cli: ", 0) == 0) line.erase(0, 12);
        for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder, at)) line.erase(at, folder.size());
        lines.push_back(line);
    }
    return lines;
}

const std::uint32_t kJan5 = DayNumber(2026, 1, 5);
const std::vector<Track> kSteps = {{kInteger, 0, "Steps"}};

// An old laptop's backup and this year's: the newer one has a record the older lacks, one
// corrected, one deleted, one restored under a new id, and one the older has alike.
const Backup kOld = {"old.pdb", PalmSeconds(2026, 1, 10), 0, kSteps,
                     {{1, kJan5, {4100}}, {2, kJan5 + 1, {5200}}, {3, kJan5 + 2, {6300}}, {4, kJan5 + 3, {7400}}}};
const Backup kNew = {"new.pdb", PalmSeconds(2026, 3, 2), 0, kSteps,
                     {{2, kJan5 + 1, {5200}},
                      {3, kJan5 + 2, {6350}},
                      {4, kJan5 + 3, {7400}, true},
                      {9, kJan5, {4100}},
                      {5, DayNumber(2026, 3, 1), {8000}}}};

TEST(CliMergeAccount, EachBackupsLineInRankOrderThenWhatOutHolds) {
    const std::string newLine = "new.pdb (rank 1 of 2, modified 2026-03-02 00:00 UTC): 4 records: 4 new";
    const std::string oldLine =
        "old.pdb (rank 2 of 2, modified 2026-01-10 00:00 UTC): 4 records: 1 already in a newer backup, "
        "1 replaced by a newer copy, 1 also in a newer backup under another id, 1 deleted in a newer backup";
    struct Case {
        const char* name;
        std::vector<Backup> backups;  // in the order given
        std::vector<std::string> options;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the older given first ranks second", {kOld, kNew}, {},
         {newLine, oldLine, "history.csv: 4 records from 2026-01-05 to 2026-03-01, from 1 of 2 backups"}},
        {"--verbose: each replaced record, after its backup's counts", {kOld, kNew}, {"--verbose"},
         {newLine, oldLine, "old.pdb: 2026-01-07 (unique id 3) replaced by the copy in new.pdb: Steps 6300, kept 6350",
          "history.csv: 4 records from 2026-01-05 to 2026-03-01, from 1 of 2 backups"}},
        {"a period: what OUT holds, the counts of the whole merge", {kOld, kNew}, {"--to=2026-01-31"},
         {newLine, oldLine, "history.csv: 3 records from 2026-01-05 to 2026-01-07, from 1 of 2 backups"}},
        {"the same modification time: the later last backup ranks first",
         {{"a.pdb", PalmSeconds(2026, 1, 1), PalmSeconds(2026, 1, 2), kSteps, {{1, kJan5, {1}}, {2, kJan5 + 1, {2}}}},
          {"b.pdb", PalmSeconds(2026, 1, 1), PalmSeconds(2026, 1, 3), kSteps, {{1, kJan5, {1}}, {3, kJan5 + 2, {3}}}}},
         {},
         {"b.pdb (rank 1 of 2, modified 2026-01-01 00:00 UTC, last backup 2026-01-03 00:00 UTC): 2 records: 2 new",
          "a.pdb (rank 2 of 2, modified 2026-01-01 00:00 UTC, last backup 2026-01-02 00:00 UTC): 2 records: 1 new, "
          "1 already in a newer backup",
          "history.csv: 3 records from 2026-01-05 to 2026-01-07, from 2 backups"}},
        {"the same two times: the one given later ranks first",
         {{"a.pdb", PalmSeconds(2026, 1, 1), 0, kSteps, {{1, kJan5, {1}}}},
          {"b.pdb", PalmSeconds(2026, 1, 1), 0, kSteps, {{1, kJan5, {1}}}}},
         {},
         {"b.pdb (rank 1 of 2, modified 2026-01-01 00:00 UTC, last backup none, given after a.pdb): 1 record: 1 new",
          "a.pdb (rank 2 of 2, modified 2026-01-01 00:00 UTC, last backup none, given before b.pdb): 1 record: "
          "1 already in a newer backup",
          "history.csv: 1 record from 2026-01-05 to 2026-01-05, from 1 of 2 backups"}},
        {"a backup without records", {{"empty.pdb", PalmSeconds(2026, 1, 1), 0, kSteps, {}}}, {},
         {"empty.pdb (rank 1 of 1, modified 2026-01-01 00:00 UTC): 0 records", "history.csv: no records, from 1 backup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        std::vector<std::string> args = {"merge", "-o", dir.File("history.csv")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        for (const Backup& backup : c.backups) args.push_back(WriteBackup(dir, backup));
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(Lines(result.err, dir), c.lines);
    }
}

// A track renamed on the handheld: two tracks of the history and a warning naming both,
// unless --rename makes them one; tracks that only moved, or of another type, are no
// rename.
TEST(CliMergeAccount, RenamedTracks) {
    // An e with an acute accent as a command line spells it: in UTF-8, or in the ANSI code
    // page on Windows (here 1252, as the track's name is).
#ifdef _WIN32
    const std::string kLineE = "\xe9";
#else
    const std::string kLineE = "\xc3\xa9";
#endif
    const Track steps{kInteger, 0, "Steps"};
    const Track heartRate{kInteger, 0, "Heart rate"};
    const Track pulse{kInteger, 0, "Pulse"};
    struct Case {
        const char* name;
        std::vector<Track> newer;
        std::vector<Track> older;
        std::vector<std::string> options;
        std::string header;                 // of the csv
        std::string olderCounts;            // after the older backup's rank
        std::vector<std::string> warnings;  // in order
    };
    const std::string twoNames =
        "warning: track 2 (integer) is \"Heart rate\" in new.pdb and \"Pulse\" in old.pdb: the history keeps them as two "
        "tracks; --rename=\"Pulse=Heart rate\" makes them one";
    const Case cases[] = {
        {"renamed, without --rename", {steps, heartRate}, {steps, pulse}, {}, "date,Steps,Heart rate,Pulse,source",
         "1 record: 1 replaced by a newer copy", {twoNames}},
        {"--rename makes them one", {steps, heartRate}, {steps, pulse}, {"--rename=Pulse=Heart rate"},
         "date,Steps,Heart rate,source", "1 record: 1 already in a newer backup", {}},
        {"the new name, though the first-ranked backup has the old", {steps, pulse}, {steps, heartRate},
         {"--rename=Pulse=Heart rate"}, "date,Steps,Heart rate,source", "1 record: 1 already in a newer backup", {}},
        {"an old name in the handheld's own letters", {steps, {kInteger, 0, "Weight"}}, {steps, {kInteger, 0, "Poids\xe9"}},
         {"--rename=Poids" + kLineE + "=Weight"}, "date,Steps,Weight,source", "1 record: 1 already in a newer backup", {}},
        {"a track added before the others moves them", {{kInteger, 0, "Weight"}, steps, pulse}, {steps, pulse}, {},
         "date,Weight,Steps,Pulse,source", "1 record: 1 replaced by a newer copy", {}},
        {"another type at the same place", {steps, {kReal, 0, "Mass"}}, {steps, pulse}, {}, "date,Steps,Mass,Pulse,source",
         "1 record: 1 replaced by a newer copy", {}},
        {"a rename of a name that no backup has", {steps, heartRate}, {steps, pulse}, {"--rename=Puls=Heart rate"},
         "date,Steps,Heart rate,Pulse,source", "1 record: 1 replaced by a newer copy",
         {twoNames, "warning: --rename=Puls=Heart rate: no backup has a track named 'Puls'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        // The same record in both, a value per track.
        const auto values = [](const std::vector<Track>& tracks) {
            std::vector<int> values;
            for (const Track& track : tracks) values.push_back(track.name == "Steps" ? 100 : 60);
            return values;
        };
        std::vector<std::string> args = {"merge", "-o", "-"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(WriteBackup(dir, {"old.pdb", PalmSeconds(2026, 1, 1), 0, c.older, {{1, kJan5, values(c.older)}}}));
        args.push_back(WriteBackup(dir, {"new.pdb", PalmSeconds(2026, 3, 1), 0, c.newer, {{1, kJan5, values(c.newer)}}}));
        const auto result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.substr(0, result.out.find("\r\n")), c.header);
        const std::vector<std::string> lines = Lines(result.err, dir);
        ASSERT_GE(lines.size(), 3u) << result.err;
        EXPECT_EQ(lines[1], "old.pdb (rank 2 of 2, modified 2026-01-01 00:00 UTC): " + c.olderCounts);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 1), c.warnings);
    }
}

}  // namespace
