// Damaged copies (tests/support/salvage_corpus.h) walked by the exact rule, as the typed
// formats walk them: each gives the rows and counts it should, and no value that is not
// the file's. Compared by entry: a row of a copy shows its record's values as the whole
// database has them, or none for a field the copy lost, and only in a row marked cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "database/check.h"
#include "database/load.h"
#include "database/record_walk.h"
#include "database/session.h"
#include "database/table.h"
#include "database/timeline.h"
#include "output/export.h"
#include "decode/field_value.h"
#include "tests/support/salvage_corpus.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using pdb_writer::Bytes;
using test_support::SalvageCase;
using test_support::SalvageCounts;

// A value as text, each kind with its own mark, so that two values compare by text.
std::string Shown(const FieldValue& value) {
    return std::visit(
        Overloaded{
            [](const IntegerValue& v) { return "integer " + std::to_string(v.value); },
            [](const RealValue& v) { return "real bits " + std::to_string(std::bit_cast<std::uint32_t>(v.value)); },
            [](const YesNoValue& v) { return std::string(v.yes ? "yes" : "no"); },
            [](const TimeOfDayValue& v) { return "time " + std::to_string(v.hour) + ":" + std::to_string(v.minute); },
            [](const ChoiceValue& v) {
                return "choice " + std::to_string(v.list) + "/" + std::to_string(v.number) + " '" + std::string(v.Text()) + "'";
            },
            [](const UnknownTypeValue& v) { return "unknown type " + std::to_string(v.typeCode); },
            [](const LostValue&) { return std::string("lost"); },
        },
        value);
}
const std::string kLost = "lost";

// What a walk by the exact rule did with one entry.
struct WalkedEntry {
    enum Kind { record0, record1, deleted, leftOut, row } kind;
    RecordStatus leftOutAs = RecordStatus::whole;
    bool cut = false;
    std::uint32_t day = 0;
    std::vector<std::string> values;
};

// Keeps each entry's event at its index: every entry of the list meets the visitor once,
// in order.
class EntryRecorder : public RecordVisitor {
public:
    void OnSummary(const CorvelSummary&) override { entries.push_back({WalkedEntry::record0}); }
    void OnDefinitions(const CorvelSummary&, const CorvelDefinitions&) override { entries.push_back({WalkedEntry::record1}); }
    void OnDeleted() override { entries.push_back({WalkedEntry::deleted}); }
    void OnLeftOut(std::size_t index, RecordStatus status) override {
        EXPECT_EQ(index, entries.size()) << "a left-out entry out of order";
        entries.push_back({WalkedEntry::leftOut, status});
    }
    void OnDataRecord(const ::DataRecord& record, const CorvelDefinitions&) override {
        WalkedEntry entry{WalkedEntry::row, RecordStatus::whole, record.Cut(), record.DayNumber(), {}};
        for (std::size_t index = 0; index < record.ValueCount(); ++index) entry.values.push_back(Shown(record.Value(index)));
        entries.push_back(std::move(entry));
    }

    std::vector<WalkedEntry> entries;
};

// The rows and counts of the table of one database, as a format meets them.
class TableRecorder : public TableVisitor {
public:
    void OnTable(const Table& table) override {
        source = table.sources.front();
        columns = table.columns;
    }
    void OnRow(const TableRow& row) override { ++(row.Cut() ? rows.cut : rows.whole); }
    void OnEnd(const CException* failure) override { ended = failure == nullptr; }

    TableSource source;
    std::vector<TableColumn> columns;
    SalvageCounts rows;
    bool ended = false;
};

// What a column is, to compare: its key, name, type (and code), list and choices.
auto Described(const TableColumn& column) {
    return std::tuple(column.key, column.name, column.type, column.typeCode, column.list, column.choices);
}

// The columns that the table of a fresh session of `path` says before its walk (what a
// track profile is checked against) are those that the walk then hands.
void ExpectTheColumnsOfTheWalkBeforeIt(const std::string& path) {
    DatabaseSession session;
    session.Open(path);
    const SessionTable table(session);
    const std::vector<TableColumn> before = table.Columns();
    TableRecorder recorder;
    try {
        table.Walk(recorder);
    } catch (const CException&) {  // the walk tells its columns at its failure too
    }
    ASSERT_EQ(before.size(), recorder.columns.size());
    for (std::size_t index = 0; index < before.size(); ++index) {
        EXPECT_EQ(Described(before[index]), Described(recorder.columns[index])) << "column " << index;
    }
}

class SalvageWalk {
public:
    // Each walk in a session of its own: nothing of an earlier file stays in force.
    std::vector<WalkedEntry> Entries(const Bytes& bytes) {
        DatabaseSession session;
        session.Open(m_dir.Write("walked.pdb", bytes));
        EntryRecorder recorder;
        session.Walk(recorder, WalkRule::exact);
        EXPECT_EQ(recorder.entries.size(), session.Records().size()) << "an entry met no event";
        return std::move(recorder.entries);
    }

    std::string Path(const std::string& name, const Bytes& bytes) { return m_dir.Write(name, bytes); }

private:
    test_support::TempDir m_dir;
};

// Every row of the copy (the walk `copy` of the first `length` bytes of `bytes`, which
// holds the entries of the database whose walk gave `whole`) shows the whole file's values for its entry, or none in a row marked cut;
// its date lies inside the copy; and a record the copy holds entire comes whole.
void ExpectOnlyTheFilesValues(const std::vector<WalkedEntry>& copy, const std::vector<WalkedEntry>& whole,
                              const Bytes& bytes, std::size_t length, std::int32_t recordSize) {
    ASSERT_EQ(copy.size(), whole.size());
    for (std::size_t index = 2; index < copy.size(); ++index) {
        SCOPED_TRACE("entry " + std::to_string(index));
        const WalkedEntry& got = copy[index];
        const WalkedEntry& own = whole[index];
        const std::uint64_t offset = test_support::EntryOffset(bytes, index);
        if (got.kind != WalkedEntry::row) {
            // A record goes missing only when the copy does not hold its date; a deleted
            // entry stays deleted.
            if (own.kind == WalkedEntry::row) {
                EXPECT_GT(offset + 4, length) << "a record whose date the copy holds has no row";
            }
            if (own.kind == WalkedEntry::deleted) {
                EXPECT_EQ(got.kind, WalkedEntry::deleted);
            }
            continue;
        }
        ASSERT_EQ(own.kind, WalkedEntry::row) << "a row for an entry that has none in the whole file";
        EXPECT_LE(offset + 4, length) << "a row whose date lies past the end of the copy";
        EXPECT_EQ(got.day, own.day);
        ASSERT_EQ(got.values.size(), own.values.size());
        for (std::size_t field = 0; field < got.values.size(); ++field) {
            if (got.values[field] == kLost) {
                EXPECT_TRUE(got.cut) << "field " << field << " lost in a row not marked cut";
            } else {
                EXPECT_EQ(got.values[field], own.values[field]) << "field " << field << " is not the file's";
            }
        }
        if (offset + static_cast<std::uint64_t>(recordSize) <= length && !own.cut) {
            EXPECT_FALSE(got.cut) << "a record that the copy holds entire is marked cut";
        }
    }
}

// The record size the whole database's definitions give.
std::int32_t RecordSizeOf(SalvageWalk& walk, const Bytes& bytes) {
    DatabaseSession session;
    session.Open(walk.Path("sized.pdb", bytes));
    RecordVisitor nothing;
    session.Walk(nothing, WalkRule::exact);
    return DataRecordReadSize(session.Definitions());
}

// The corpus's Corvel databases, and the files it holds that are not.
std::vector<SalvageCase> CasesWhere(bool notCorvel) {
    std::vector<SalvageCase> cases;
    for (const SalvageCase& c : test_support::SalvageCorpus()) {
        if (c.notCorvel == notCorvel) cases.push_back(c);
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<SalvageCase>& info) {
    std::string name;
    for (const char c : info.param.name) name += c == '-' ? '_' : c;
    return name;
}

class Salvage : public testing::TestWithParam<SalvageCase> {
protected:
    std::string Path() { return m_walk.Path(GetParam().name + ".pdb", GetParam().bytes); }

    SalvageWalk m_walk;
    test_support::ScopedTimeZone m_zone{"UTC0"};
};

class SalvageOfACorvelDatabase : public Salvage {};

TEST_P(SalvageOfACorvelDatabase, TheCheckFindsItDamagedWhereItLosesARecord) {
    const SalvageCase& c = GetParam();
    const DatabaseCheck check = CheckDatabase(Path());
    const SalvageCounts& lost = c.counts;
    EXPECT_EQ(VerdictName(check.verdict), lost.cut + lost.absent + lost.unreachable > 0 ? "damaged" : "sound");
}

TEST_P(SalvageOfACorvelDatabase, TheTableHandsItsRowsAndCountsTheRest) {
    const SalvageCase& c = GetParam();
    DatabaseSession session;
    session.Open(Path());
    const SessionTable table(session);
    TableRecorder recorder;
    table.Walk(recorder);
    EXPECT_TRUE(recorder.ended) << "the walk ended with a failure";

    const SalvageCounts expected = c.counts;
    EXPECT_EQ(recorder.rows.whole, expected.whole);
    EXPECT_EQ(recorder.rows.cut, expected.cut);
    const SourceCounts& counts = recorder.source.counts;
    EXPECT_EQ(counts.records, expected.whole + expected.cut + expected.absent + expected.unreachable);
    EXPECT_EQ(counts.cut, expected.cut);
    EXPECT_EQ(counts.absent, expected.absent);
    EXPECT_EQ(counts.unreachable, expected.unreachable);
    EXPECT_EQ(counts.Lost(), expected.cut + expected.absent + expected.unreachable > 0);

    // The first cut record is the first entry whose row the walk marks cut.
    const std::vector<WalkedEntry> entries = m_walk.Entries(c.bytes);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].kind != WalkedEntry::row || !entries[index].cut) continue;
        EXPECT_EQ(counts.firstCut, index);
        break;
    }
}

TEST_P(SalvageOfACorvelDatabase, EveryValueIsTheFilesOrNone) {
    const SalvageCase& c = GetParam();
    ExpectOnlyTheFilesValues(m_walk.Entries(c.bytes), m_walk.Entries(c.original), c.bytes, c.bytes.size(),
                             RecordSizeOf(m_walk, c.original));
}

// The designed walk stops at an entry it cannot position at, and reads a cut record's
// missing bytes as zeros.
TEST_P(SalvageOfACorvelDatabase, TheLoadFailsOnlyWhereItCannotPosition) {
    DatabaseSession session;
    StringReportList report;
    bool failed = false;
    try {
        LoadDatabase(session, Path(), report);
    } catch (const CException&) {
        failed = true;
    }
    EXPECT_EQ(failed, GetParam().loadFails);
}

// Merged with the whole database, in either order, the copy loses nothing and adds nothing:
// the history is the whole database's records, under its columns, each once (the copy
// ranks first on the tie when it is given later).
TEST_P(SalvageOfACorvelDatabase, MergedWithTheWholeDatabaseNothingIsLostOrAdded) {
    const std::string whole = m_walk.Path("whole.pdb", GetParam().original);
    const std::string copy = Path();
    const auto describe = [](const std::string& path, const CException& failure) { return path + ": " + failure.GetErrorMessage(); };
    const auto csv = [](const Timeline& timeline, const std::string& copyPath, const std::string& wholePath) {
        ExportOptions options;
        options.format = ExportFormat::csv;
        test_support::StringSink sink;
        EXPECT_TRUE(WriteExport(timeline, options, sink));
        std::string text = sink.bytes;  // each record's source named as the whole database
        for (std::size_t at = text.find(copyPath); at != std::string::npos; at = text.find(copyPath, at)) {
            text.replace(at, copyPath.size(), wholePath);
        }
        return text;
    };
    const std::string alone = csv(Timeline::Merge(std::vector<std::string>{whole}, describe), copy, whole);
    for (const auto& order : {std::vector<std::string>{whole, copy}, std::vector<std::string>{copy, whole}}) {
        SCOPED_TRACE(order.front() == whole ? "the copy ranks first" : "the whole database ranks first");
        EXPECT_EQ(csv(Timeline::Merge(order, describe), copy, whole), alone);
    }
}

TEST_P(SalvageOfACorvelDatabase, ItsColumnsAreKnownBeforeTheWalk) { ExpectTheColumnsOfTheWalkBeforeIt(Path()); }

INSTANTIATE_TEST_SUITE_P(Corpus, SalvageOfACorvelDatabase, testing::ValuesIn(CasesWhere(false)), CaseName);

class SalvageOfAnotherFile : public Salvage {};

TEST_P(SalvageOfAnotherFile, TheCheckSaysItIsNotACorvelDatabase) {
    EXPECT_EQ(VerdictName(CheckDatabase(Path()).verdict), "notCorvel");
}

// Entries past the end of a cut entry list are not the file's: read as zeros, they point
// at offset 0, the header, which no walk may take for a record.
TEST_P(SalvageOfAnotherFile, NoRowComesOfIt) {
    DatabaseSession session;
    session.Open(Path());
    const SessionTable table(session);
    TableRecorder recorder;
    table.Walk(recorder);
    EXPECT_EQ(recorder.rows.Rows(), 0u);
}

TEST_P(SalvageOfAnotherFile, ItsColumnsAreKnownBeforeTheWalk) { ExpectTheColumnsOfTheWalkBeforeIt(Path()); }

INSTANTIATE_TEST_SUITE_P(Corpus, SalvageOfAnotherFile, testing::ValuesIn(CasesWhere(true)), CaseName);

// Every cut of each database from the end of record 1 to its whole size: the property of
// the corpus at every length, not only at the places chosen for it.
TEST(SalvageAtEveryLength, EveryValueIsTheFilesOrNone) {
    test_support::ScopedTimeZone zone("UTC0");
    SalvageWalk walk;
    for (const test_support::SalvageOriginal& original : test_support::SalvageOriginals()) {
        SCOPED_TRACE(original.name);
        const std::vector<WalkedEntry> whole = walk.Entries(original.bytes);
        const std::int32_t recordSize = RecordSizeOf(walk, original.bytes);
        std::size_t dataStart = original.bytes.size();
        for (std::size_t index = 2; index < test_support::EntryCount(original.bytes); ++index) {
            dataStart = std::min<std::size_t>(dataStart, test_support::EntryOffset(original.bytes, index));
        }
        for (std::size_t length = dataStart; length <= original.bytes.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(original.bytes.size()));
            ExpectOnlyTheFilesValues(walk.Entries(test_support::Cut(original.bytes, length)), whole, original.bytes, length,
                                     recordSize);
            if (testing::Test::HasFailure()) return;  // the first length that fails says it
        }
    }
}

}  // namespace

namespace {

// A record 1 whose room the next record cuts, 20 of its 36 bytes: the exact walk keeps the
// first track, whose 18 bytes are its own, and makes no track of the bytes after it.
TEST(SalvageOfTheDefinitions, ATrackNotWhollyInRecordOneIsNoColumn) {
    using namespace pdb_writer;
    const std::vector<Track> tracks = {{kInteger, 0, "Steps"}, {kInteger, 0, "Pulse"}};
    const auto build = [&](std::optional<std::uint32_t> dataAt) {
        Record data{pdb_writer::DataRecord(DayNumber(2026, 3, 1)).Integer(100).Integer(60)};
        data.offset = dataAt;
        return BuildPdb({}, {{SummaryRecord(3, 2, 0)}, {DefinitionsRecord(tracks, {})}, data});
    };
    const Bytes database = build(test_support::EntryOffset(build(std::nullopt), 1) + 20);
    test_support::TempDir dir;
    DatabaseSession session;
    session.Open(dir.Write("CorvelDB.pdb", database));
    ExportOptions options;
    options.format = ExportFormat::json;
    test_support::StringSink sink;
    ASSERT_TRUE(WriteExport(session, options, sink));
    EXPECT_NE(sink.bytes.find("\"tracks\":[\n{\"key\":\"Steps\",\"name\":\"Steps\",\"type\":\"integer\"}\n]"), std::string::npos)
        << sink.bytes;
}

// An entry that points into the header or the entry list points at bytes that are not a
// record's: no row is made of them; it is counted as absent.
TEST(SalvageOfTheEntries, ARecordInTheHeaderIsNoRow) {
    using namespace pdb_writer;
    Record inHeader{pdb_writer::DataRecord(DayNumber(2026, 3, 2)).Integer(7)};
    inHeader.offset = 10;
    const Bytes database = BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                         {DefinitionsRecord({{kInteger, 0, "Steps"}}, {})},
                                         {pdb_writer::DataRecord(DayNumber(2026, 3, 1)).Integer(100)},
                                         inHeader});
    test_support::TempDir dir;
    DatabaseSession session;
    session.Open(dir.Write("CorvelDB.pdb", database));
    ExportOptions options;
    options.format = ExportFormat::csv;
    test_support::StringSink sink;
    ASSERT_TRUE(WriteExport(session, options, sink));
    EXPECT_EQ(sink.bytes, "date,Steps\r\n2026-03-01,100\r\n");
}

}  // namespace
