// The check of a file: the sample is sound, each kind of damage is named, files of other
// kinds are no Corvel database, and any file at all is checked in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "output/check_text.h"
#include "database/check.h"
#include "database/load.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;

// Where the sample's records lie: 124 entries, record 0 at 1072, record 1 (six tracks,
// two lists) at 1088, then 122 data records of 17 bytes from 1580 on.
constexpr std::size_t kEntries = 78;

// The fields are big-endian. Each byte is widened to 32 bits before its shift, since a byte of
// 0x80 or more moved up 24 places would not fit a signed int.
std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}
// The casts keep the low eight bits, so negative counts go in as their two's complement: 0xFFFE is
// written as FF FE and reads back as -2.
void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}
void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    Put16(bytes, at + 2, static_cast<std::uint16_t>(value));
}
// An entry takes 8 bytes and its first four are the offset. Entry 1 starts at 78 + 8 = 86, so its
// attribute byte is at 90, the one that DefinitionsDeleted sets.
std::uint32_t OffsetOf(const Bytes& bytes, std::size_t entry) { return Get32(bytes, kEntries + 8 * entry); }
// Moves only where the entry points: its attributes and the record's bytes stay. Later calls of
// OffsetOf see the new place, so read an offset that is still needed first.
void SetOffset(Bytes& bytes, std::size_t entry, std::uint32_t offset) { Put32(bytes, kEntries + 8 * entry, offset); }

// Keeps the order of the findings, so the tests that compare these lists hold the check to its
// order as well as to its set of ids.
std::vector<std::string> Ids(const DatabaseCheck& check) {
    std::vector<std::string> ids;
    for (const CheckFinding& finding : check.findings) ids.push_back(finding.id);
    return ids;
}

// gtest builds a new fixture for each test and each parameter, so no file outlives its case. The
// damage and foreign suites derive from this class to share its folder and zone.
class DatabaseCheckTest : public testing::Test {
protected:
    DatabaseCheck Check(const Bytes& bytes) { return CheckDatabase(m_dir.Write("CorvelDB.pdb", bytes)); }

    test_support::TempDir m_dir;
    // Held for the fixture's whole life, so that no expected time can depend on the zone of the
    // machine that runs the test.
    test_support::ScopedTimeZone m_zone{"UTC0"};
};

// The whole text of a sound database, as the front end prints it; the legacy report's
// size is what `mavrix-cli report` writes.
TEST_F(DatabaseCheckTest, TheSampleIsSoundAndFormatsEveryPart) {
    const DatabaseCheck check = Check(SampleDatabase());
    EXPECT_EQ(check.verdict, CheckVerdict::sound);
    EXPECT_EQ(check.header.created, "2026-06-01T08:12:00Z");
    const std::string& path = check.path;
    // The figures follow from the layout: 1580 + 122 × 17 = 3654 bytes; 6 × 18 + 2 × 192 = 492
    // bytes of definitions, just the room from 1088 to 1580; 124 entries less the summary and the
    // definitions leave 122 data records, of which 3 are deleted and 119 live. The report's size
    // grows with the path's length, hence the sum.
    const std::vector<std::string> expected = {
        path + ": sound Corvel database",
        "  header: name \"CorvelDB\", type \"DATA\", creator \"CrvL\", version 3, created 2026-06-01T08:12:00Z, "
        "modified 2026-09-30T21:40:13Z, last backup 2026-09-30T21:45:02Z",
        "  file: 3654 bytes, 124 entries",
        "  entries: 121 live, 3 deleted; 0 past the end, 0 at 2^31 or more, 0 misplaced",
        "  summary: 122 records, 6 tracks, 2 choice lists",
        "  definitions: 492 bytes in a room of 492; 6 tracks in force, data records of 17 bytes",
        "  data: 119 live records, 119 in the file, fields checked in 119",
        "  legacy report: 131 lines, " + std::to_string(5684 + path.size()) + " bytes",
    };
    EXPECT_EQ(FormatCheck(check), expected);
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;  // applied to the sample's bytes
    // The ids in the order in which the check gives them. At least one is needed, because the test
    // takes the last with back().
    std::vector<std::string> findings;
    // Left out, it says that the damage must not stop the legacy report; otherwise it is the exact
    // message of the failure.
    std::optional<std::string> reportFailure = std::nullopt;
};

// gtest finds this by the argument's type, so it has to stay in the same namespace. Without it a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DatabaseCheckDamage : public DatabaseCheckTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DatabaseCheckDamage, NamesExactlyItsFindings) {
    const DamageCase& c = GetParam();
    // A new copy for each case, so that one damage never adds to another.
    Bytes bytes = SampleDatabase();
    c.damage(bytes);
    const DatabaseCheck check = Check(bytes);
    EXPECT_EQ(check.verdict, CheckVerdict::damaged);
    EXPECT_EQ(Ids(check), c.findings);
    EXPECT_EQ(check.legacyReport.failure, c.reportFailure);
    const std::vector<std::string> lines = FormatCheck(check);
    EXPECT_EQ(lines.front(), check.path + ": damaged Corvel database, " + std::to_string(c.findings.size()) +
                                 (c.findings.size() == 1 ? " finding" : " findings"));
    // rfind with position 0 can match only at the start of the line, so this asks whether the last
    // line begins with the last finding.
    EXPECT_EQ(lines.back().rfind("  finding (" + c.findings.back() + "): ", 0), 0u) << lines.back();
}

// Truncated cuts 30 bytes, so the file ends at 3624: the last record began at 3637, the one before
// at 3620. In record 1 a track takes 18 bytes, so 5 × 18 is the sixth track, its type in byte 0
// and its choice list in byte 1; lists count from 0, so with two held, list 2 is missing. The
// names become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DatabaseCheck, DatabaseCheckDamage,
    testing::Values(
        // The last record lies past the new end; the one before keeps 4 of its 17 bytes.
        DamageCase{"Truncated", [](Bytes& b) { b.resize(b.size() - 30); },
                   {"entry-past-end", "record-cut-by-end"}},
        DamageCase{"EntryAt2To31", [](Bytes& b) { SetOffset(b, 123, 0x80000000); }, {"entry-unreachable"},
                   "Seek failed on an unnamed file"},
        // Entry 19 (deleted) starts 2 bytes into record 18.
        DamageCase{"OverlappingRecords", [](Bytes& b) { SetOffset(b, 19, OffsetOf(b, 18) + 2); },
                   {"record-cut-by-next"}},
        DamageCase{"EntriesOutOfOrder",
                   [](Bytes& b) {
                       // Saved before entry 30 is overwritten. The swap leaves entry 30 at 2073
                       // and entry 31 at 2056, each still at the start of a whole record, so the
                       // order is the one thing wrong.
                       const std::uint32_t first = OffsetOf(b, 30);
                       SetOffset(b, 30, OffsetOf(b, 31));
                       SetOffset(b, 31, first);
                   },
                   {"entries-out-of-order"}},
        DamageCase{"EntryInTheHeader", [](Bytes& b) { SetOffset(b, 19, 10); }, {"entry-in-header"}},
        DamageCase{"ChoiceNumber12", [](Bytes& b) { b[OffsetOf(b, 10) + 15] = 12; }, {"choice-above-8"}},
        DamageCase{"DayNumber5", [](Bytes& b) { Put32(b, OffsetOf(b, 10), 5); }, {"day-out-of-range"}},
        DamageCase{"NegativeTrackCount", [](Bytes& b) { Put16(b, OffsetOf(b, 0) + 12, 0xFFFF); }, {"negative-count"}},
        DamageCase{"NegativeDefinitionsSize",  // 20 × 18 - 2 × 192
                   [](Bytes& b) {
                       // 360 - 384 = -24, so both the count and the size are negative. In
                       // NegativeTrackCount above, -1 track and two lists still give -18 + 384 =
                       // 366, which is positive and fits the room, so that case has one finding.
                       Put16(b, OffsetOf(b, 0) + 12, 20);
                       Put16(b, OffsetOf(b, 0) + 14, 0xFFFE);
                   },
                   {"negative-count", "negative-definitions-size"}, "Out of memory."},
        // A third niner list: 684 bytes where record 1 has 492.
        DamageCase{"DefinitionsBiggerThanTheirRoom", [](Bytes& b) { Put16(b, OffsetOf(b, 0) + 14, 3); },
                   {"definitions-too-big"}},
        DamageCase{"UnknownTrackType", [](Bytes& b) { b[OffsetOf(b, 1) + 5 * 18] = 9; }, {"unknown-track-type"}},
        DamageCase{"ChoiceOfAListNotHeld", [](Bytes& b) { b[OffsetOf(b, 1) + 5 * 18 + 1] = 2; },
                   {"choice-list-missing"}},
        DamageCase{"DefinitionsDeleted", [](Bytes& b) { b[kEntries + 8 + 4] = 0x80; }, {"definitions-deleted"}}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Unlike a DamageCase, which changes the sample, a case here makes its whole file.
struct ForeignCase {
    const char* name;
    std::function<Bytes()> bytes;
    std::vector<std::string> reasons;
    const char* verdict = "not a Corvel database";  // after "FILE: "
};

void PrintTo(const ForeignCase& c, std::ostream* out) { *out << c.name; }

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class DatabaseCheckForeign : public DatabaseCheckTest, public testing::WithParamInterface<ForeignCase> {};

TEST_P(DatabaseCheckForeign, IsNoCorvelDatabaseForItsReasons) {
    const ForeignCase& c = GetParam();
    const DatabaseCheck check = Check(c.bytes());
    EXPECT_EQ(check.verdict, CheckVerdict::notCorvel);
    EXPECT_EQ(Ids(check), c.reasons);
    // True of an empty list too; the comparison of the ids above is what makes sure that there are
    // reasons.
    EXPECT_TRUE(std::all_of(check.findings.begin(), check.findings.end(),
                            [](const CheckFinding& finding) { return finding.notCorvel; }));
    const std::vector<std::string> lines = FormatCheck(check);
    EXPECT_EQ(lines.front(), check.path + ": " + c.verdict);
    EXPECT_EQ(lines.size(), 3 + c.reasons.size());  // the verdict, the header, the file, the reasons
}

INSTANTIATE_TEST_SUITE_P(
    DatabaseCheck, DatabaseCheckForeign,
    testing::Values(
        ForeignCase{"EmptyFile", [] { return Bytes{}; }, {"too-short"}, "not a Corvel database: it looks like an empty file"},
        ForeignCase{"TextFile",
                    [] {
                        return TextBytes(
                            "root:x:0:0:root:/root:/bin/bash\n"
                            "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                            "bin:x:2:2:bin:/bin:/usr/sbin/nologin\n"
                            "sys:x:3:3:sys:/dev:/usr/sbin/nologin\n");
                    },
                    {"name-without-end", "entries-do-not-fit"},
                    "not a Corvel database: it looks like a text or CSV file"},
        ForeignCase{"StartOfAPng",
                    [] {  // the signature, the image header and the start of a text chunk
                        static const char kPng[] =
                            "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0"
                            "\x5c\x72\xa8\x66\0\0\0\x19tEXtSoftware\0paint 5.0.1";
                        // The filler makes the file longer than the 78 bytes before the entry
                        // list. It also covers the entry count at 76, which reads 0x7878: 30840
                        // entries, far more than 120 bytes can hold.
                        Bytes png(120, 0x78);
                        // The array holds zero bytes, so its length comes from sizeof, less one
                        // for the closing zero of the literal.
                        std::copy(kPng, kPng + sizeof kPng - 1, png.begin());
                        return png;
                    },
                    {"name-with-control-byte", "entries-do-not-fit"},
                    "not a Corvel database: it looks like a picture"},
        ForeignCase{"RandomBytes",
                    [] { return test_support::RandomSource(7).Bytes(4096); },
                    {"name-with-control-byte", "entries-do-not-fit"}},
        ForeignCase{"NoEntry", [] { return BuildPdb({}, {}); }, {"no-entries"}},
        ForeignCase{"EntryListPastTheEnd",
                    [] {
                        // A list of 65535 entries would need 78 + 8 × 65535 = 524358 bytes, and
                        // the file holds none of them.
                        Header header;
                        header.numRecords = 0xFFFF;
                        return BuildPdb(header, {});
                    },
                    {"entries-do-not-fit"}},
        ForeignCase{"SummaryOfEightBytes", [] { return BuildPdb({}, {{Bytes(8, 0)}}); }, {"summary-too-small"}}),
    [](const testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

TEST_F(DatabaseCheckTest, AFileThatCannotBeOpenedGivesTheReason) {
    const std::string missing = m_dir.File("missing.pdb");
    const std::string folder = m_dir.path();
    // These paths go straight to CheckDatabase, as the fixture's Check would write a file first. A
    // folder exists but cannot be read as a file, so its message differs from that of a missing
    // one.
    for (const auto& [path, message] :
         {std::pair{missing, missing + " was not found."}, std::pair{folder, "Access to " + folder + " was denied."}}) {
        const DatabaseCheck check = CheckDatabase(path);
        EXPECT_EQ(check.verdict, CheckVerdict::unreadable);
        EXPECT_EQ(check.failure, message);
        EXPECT_EQ(FormatCheck(check), std::vector<std::string>{path + ": cannot be read: " + message});
    }
}

// A small file that describes 65533 data records of 32767 integer tracks (4.3 GB of
// report): the fields are checked while the budget lasts and the report is counted from
// the layout, not made.
TEST_F(DatabaseCheckTest, TheLargestDatabaseIsCheckedInBoundedTime) {
    // 32767 is the highest signed 16-bit track count, and 65533 data records with these two make
    // 65535, the most that a 16-bit entry count can say.
    std::vector<Record> records = {{SummaryRecord(0, 32767, 0)},
                                   {DefinitionsRecord(std::vector<Track>(32767, Track{kInteger}), {})}};
    // The days stay within 35000 to 35999, so that no finding about a day joins the two expected
    // below.
    for (std::uint32_t day = 0; day < 65533; ++day) records.push_back({DataRecord(35000 + day % 1000)});

    // The time covers building and writing the file as well as checking it, but not the making of
    // the records above.
    const auto start = std::chrono::steady_clock::now();
    const DatabaseCheck check = Check(BuildPdb({}, records));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    EXPECT_LT(seconds.count(), 20.0);
    EXPECT_EQ(check.verdict, CheckVerdict::damaged);
    // One finding for each kind, not for each record: tens of thousands of records are cut by the
    // next, and the last one by the end of the file.
    EXPECT_EQ(Ids(check), (std::vector<std::string>{"record-cut-by-next", "record-cut-by-end"}));
    EXPECT_EQ(check.definitions.recordSize, 4 + 4 * 32767);
    EXPECT_EQ(check.data.records, 65533u);
    EXPECT_EQ(check.data.read, 65533u);
    // The budget counts fields, while fieldsChecked counts records; the division rounds down
    // because a record that the budget cannot cover whole is not counted.
    EXPECT_EQ(check.data.fieldsChecked, kCheckFieldBudget / 32767);
    EXPECT_FALSE(check.legacyReport.exact);
    EXPECT_EQ(check.legacyReport.lines, 5u + 4 + 65533);
    // The product is 4295294952, just above 2^32, so the ull suffix is needed to keep it from
    // wrapping.
    EXPECT_GE(check.legacyReport.bytes, 65533ull * (10 + 2 * 32767));  // each field at least " 0"
}

// A file of random bytes, a random layout, or the sample with a few bytes changed.
Bytes RandomFile(test_support::RandomSource& random) {
    // One time in three any 16-bit value, negative ones included; otherwise -2 to 9, so that many
    // counts are small enough to describe a layout that fits.
    auto count = [&]() -> std::int16_t {
        return random.Below(3) == 0 ? static_cast<std::int16_t>(random()) : static_cast<std::int16_t>(random.Below(12)) - 2;
    };
    Header header;
    // The given length keeps zero bytes within the name, and a name of 32 random bytes may have no
    // end mark. The temporary from Bytes lives until the string has copied it.
    if (random.Below(4) == 0) header.name = std::string(reinterpret_cast<const char*>(random.Bytes(32).data()), 32);
    std::vector<Record> records;
    const std::uint32_t recordCount = random.Below(14);
    for (std::uint32_t index = 0; index < recordCount; ++index) {
        Record record;
        // Record 1 gets up to 799 bytes to leave room for definitions; later ones get up to 39,
        // about the size of short data records.
        record.bytes = index == 0 ? SummaryRecord(count(), count(), count()) : random.Bytes(random.Below(index == 1 ? 800 : 40));
        record.attributes = random.Below(6) == 0 ? 0x80 : 0x40;
        // Three times in fourteen the record is sent elsewhere: into the first 300 bytes, far past
        // the end but below 2^31, or to 2^31 and above.
        switch (random.Below(14)) {
            case 0: record.offset = random.Below(300); break;
            case 1: record.offset = 0x01000000 + random.Below(0x7F000000); break;
            case 2: record.offset = 0x80000000u + random.Below(0x7FFFFFFF); break;
            default: break;
        }
        records.push_back(record);
    }
    // The header then claims 0 to 39 entries, whatever number of records was built.
    if (random.Below(8) == 0) header.numRecords = static_cast<std::uint16_t>(random.Below(40));
    Bytes bytes;
    switch (random.Below(3)) {
        case 0: bytes = random.Bytes(random.Below(600)); break;
        case 1: bytes = BuildPdb(header, records, random.Bytes(random.Below(40))); break;
        default:  // the sample with a few bytes changed: sound, damaged or no longer Corvel
            bytes = SampleDatabase();
            // No change at all is one of the four outcomes, and it is what lets a sound file turn
            // up.
            for (std::uint32_t change = random.Below(4); change > 0; --change) {
                bytes[random.Below(static_cast<std::uint32_t>(bytes.size()))] = static_cast<std::uint8_t>(random());
            }
            break;
    }
    // The added 1 lets the file keep its full length and keeps the bound above zero when it is
    // already empty.
    if (random.Below(4) == 0) bytes.resize(random.Below(static_cast<std::uint32_t>(bytes.size()) + 1));
    return bytes;
}

// Random counts, offsets and bytes: each check ends with a verdict that agrees with its
// findings, and its text is plain ASCII, whatever the file holds.
TEST_F(DatabaseCheckTest, RandomFilesGetAConsistentVerdict) {
    // With a fixed seed each run makes the same files, so a round number in a failure names one
    // file. One more draw in RandomFile changes the files that follow.
    test_support::RandomSource random(20260601);
    // Indexed by the verdict's numeric value, one slot for each of the four verdicts; a fifth
    // would need a larger vector.
    std::vector<int> verdicts(4);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Bytes bytes = RandomFile(random);
        const DatabaseCheck check = Check(bytes);
        ++verdicts[static_cast<int>(check.verdict)];
        // On an empty list any_of is false and all_of is true, which is why the cases below ask
        // for findings as well. A mix of reasons and damages passes neither case.
        const bool anyReason = std::any_of(check.findings.begin(), check.findings.end(),
                                           [](const CheckFinding& finding) { return finding.notCorvel; });
        const bool allReasons = std::all_of(check.findings.begin(), check.findings.end(),
                                            [](const CheckFinding& finding) { return finding.notCorvel; });
        switch (check.verdict) {
            case CheckVerdict::sound: EXPECT_TRUE(check.findings.empty()); break;
            case CheckVerdict::damaged: EXPECT_TRUE(!check.findings.empty() && !anyReason); break;
            case CheckVerdict::notCorvel: EXPECT_TRUE(!check.findings.empty() && allReasons); break;
            case CheckVerdict::unreadable: ADD_FAILURE() << check.failure; break;
        }
        for (const std::string& line : FormatCheck(check)) {
            // A byte of 0x80 or more fails whether char is signed or not: as a negative value it
            // is below 0x20, otherwise above 0x7E.
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << line;
        }
    }
    // Keeps the loop above from passing without having met a verdict. About 1 file in 16 is the
    // untouched, uncut sample (1/3 × 1/4 × 3/4), so some 19 of 300 are sound.
    for (const CheckVerdict verdict : {CheckVerdict::sound, CheckVerdict::damaged, CheckVerdict::notCorvel}) {
        EXPECT_GT(verdicts[static_cast<int>(verdict)], 0) << "no random file was " << VerdictName(verdict);
    }
}

// What the check reads itself, it finds as well in the records that a walk hands it: a
// check made along the load of a file, or along a walk that the export makes, says what
// a check of its own says, and so does one that no walk followed.
TEST_F(DatabaseCheckTest, ACheckAlongAWalkFindsWhatACheckOfItsOwnFinds) {
    // Puts the verdict, the findings with their details and the data counts into one string, so
    // that one comparison covers them and a failure prints both sides.
    const auto shown = [](const DatabaseCheck& check) {
        std::string text = std::string(VerdictName(check.verdict)) + " " + check.failure + "\n";
        for (const CheckFinding& finding : check.findings) text += finding.id + ": " + finding.sentence + " " + finding.detail + "\n";
        const CheckedData& data = check.data;
        return text + std::to_string(data.records) + " " + std::to_string(data.read) + " " + std::to_string(data.fieldsChecked);
    };
    // With none, Finish has to find everything by itself; with twoLoads, the second pass over the
    // same records must not count or report anything twice.
    enum class Walk { none, load, twoLoads };
    test_support::RandomSource random(20270103);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = m_dir.Write("CorvelDB.pdb", RandomFile(random));
        std::string expected;
        {
            DatabaseSession alone;  // let go of before the next open: Windows holds it without sharing
            try {
                alone.Open(path);
            } catch (const CException&) {
                continue;  // nothing to check along
            }
            expected = shown(CheckFindings(alone));
        }
        for (const Walk walk : {Walk::none, Walk::load, Walk::twoLoads}) {
            DatabaseSession session;
            // Outside any try on purpose of the test: the same file has just opened, so an
            // exception here fails it.
            session.Open(path);
            // Made after the open and before the first load, so that it can follow the whole walk.
            // Being declared after the session, it is also destroyed before it.
            CheckAlongWalk along(session);
            StringReportList report;
            for (int load = 0; load < (walk == Walk::none ? 0 : walk == Walk::load ? 1 : 2); ++load) {
                // Damage can stop a report partway, as the cases with a reportFailure show. The
                // exception is dropped because the findings must be the same even after a walk
                // that broke off.
                try {
                    ReportOpenDatabase(session, report);
                } catch (const CException&) {
                }
            }
            EXPECT_EQ(shown(along.Finish()), expected) << static_cast<int>(walk);
        }
    }
}

}  // namespace
