// The walk of a session: the events a visitor meets, among them the one where the data
// records begin, and the open that precedes it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "database/record_walk.h"
#include "database/session.h"
#include "output/export.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

// The events of a walk as text: S the summary, D the definitions, d a deleted record, R a
// data record, and where the data begins B with the record count of the summary and the
// track count of the definitions then in force.
class EventText : public RecordVisitor {
public:
    void OnDeleted() override { text += "d "; }
    void OnSummary(const CorvelSummary&) override { text += "S "; }
    void OnDefinitions(const CorvelSummary&, const CorvelDefinitions&) override { text += "D "; }
    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        text += "B" + std::to_string(summary.recordCount) + "/" + std::to_string(definitions.trackCount) + " ";
    }
    void OnDataRecord(const ::DataRecord&, const CorvelDefinitions&) override { text += "R "; }

    std::string text;
};

enum class Ends { atTheEnd, byFileError, byMemoryError };

struct WalkCase {
    const char* name;
    std::vector<Record> records;
    std::string events;
    Ends ends = Ends::atTheEnd;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

Record At(Record record, std::uint32_t offset) {
    record.offset = offset;
    return record;
}
Record Deleted(Record record) {
    record.attributes = 0x80;
    return record;
}

const Record kSummary{SummaryRecord(3, 1, 0)};
const Record kDefinitions{DefinitionsRecord({{kInteger, 0, "Pulse"}}, {})};
const Record kData{pdb_writer::DataRecord(35527).Integer(72)};
constexpr std::uint32_t kUnreachable = 0x80000000;  // 2^31: the walk cannot position there

class RecordWalk : public testing::TestWithParam<WalkCase> {
protected:
    // The session has walked an earlier database of seven records and two tracks: what it
    // read stays in force until this one's records 0 and 1 replace it.
    void SetUp() override {
        m_session.Open(m_dir.Write("Earlier.pdb", BuildPdb({}, {{SummaryRecord(7, 2, 0)},
                                                               {DefinitionsRecord({{kInteger, 0, "a"}, {kInteger, 0, "b"}}, {})}})));
        EventText ignored;
        m_session.Walk(ignored);
    }

    test_support::TempDir m_dir;
    test_support::ScopedTimeZone m_zone{"UTC0"};
    DatabaseSession m_session;
};

TEST_P(RecordWalk, TheDataBeginsOnceWithWhatIsInForce) {
    const WalkCase& c = GetParam();
    m_session.Open(m_dir.Write("CorvelDB.pdb", BuildPdb({}, c.records)));
    EventText events;
    switch (c.ends) {
        case Ends::atTheEnd: m_session.Walk(events); break;
        case Ends::byFileError: EXPECT_THROW(m_session.Walk(events), CFileException); break;
        case Ends::byMemoryError: EXPECT_THROW(m_session.Walk(events), CMemoryException); break;
    }
    EXPECT_EQ(events.text, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, RecordWalk,
    testing::Values(
        WalkCase{"AfterRecordOne", {kSummary, kDefinitions, kData, kData}, "S D B3/1 R R "},
        // The definitions of the earlier database stay in force.
        WalkCase{"AfterADeletedRecordOne", {kSummary, Deleted(kDefinitions), kData}, "S d B3/2 R "},
        // Record 1 is read with the earlier summary's two tracks.
        WalkCase{"AfterADeletedSummary", {Deleted(kSummary), kDefinitions, kData}, "d D B7/2 R "},
        WalkCase{"AtTheEndOfOneRecord", {kSummary}, "S B3/2 "},
        WalkCase{"AtTheEndOfOneDeletedRecord", {Deleted(kSummary)}, "d B7/2 "},
        WalkCase{"AtTheEndOfNoRecord", {}, "B7/2 "},
        WalkCase{"AtAFailureOfRecordZero", {At(kSummary, kUnreachable), kDefinitions}, "B7/2 ", Ends::byFileError},
        WalkCase{"AtAFailureOfRecordOne", {kSummary, At(kDefinitions, kUnreachable), kData}, "S B3/2 ",
                 Ends::byFileError},
        // 20 × 18 - 2 × 192 bytes of definitions: negative.
        WalkCase{"AtAFailureOfRecordOneToHoldIt", {{SummaryRecord(3, 20, -2)}, kDefinitions, kData}, "S B3/2 ",
                 Ends::byMemoryError},
        WalkCase{"NotAgainAtALaterFailure", {kSummary, kDefinitions, kData, At(kData, kUnreachable), kData},
                 "S D B3/1 R ", Ends::byFileError}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A failure of the visitor where the data begins propagates, except while the walk is
// ending by a failure of its own, which is then the one the caller learns of.
TEST(RecordWalkFailure, TheWalksOwnFailureIsTheOnePropagated) {
    class FailsWhereTheDataBegins : public RecordVisitor {
    public:
        void OnDataBegins(const CorvelSummary&, const CorvelDefinitions&) override {
            throw std::runtime_error("the visitor failed");
        }
    };
    test_support::TempDir dir;
    DatabaseSession session;
    FailsWhereTheDataBegins visitor;
    session.Open(dir.Write("Sound.pdb", BuildPdb({}, {kSummary, kDefinitions, kData})));
    EXPECT_THROW(session.Walk(visitor), std::runtime_error);
    session.Open(dir.Write("Cut.pdb", BuildPdb({}, {kSummary, At(kDefinitions, kUnreachable), kData})));
    EXPECT_THROW(session.Walk(visitor), CFileException);
}

// The open replaces the file, the header and the record list; the summary and definitions
// in force stay, also when the open fails.
TEST(SessionOpen, ReplacesTheFileAndItsListAndKeepsWhatIsInForce) {
    test_support::TempDir dir;
    DatabaseSession session;
    session.Open(dir.Write("First.pdb", BuildPdb({}, {kSummary, kDefinitions, kData})));
    EventText ignored;
    session.Walk(ignored);

    Header header;
    header.version = 4;
    const std::string second = dir.Write("Second.pdb", BuildPdb(header, {Deleted(kSummary), Deleted(kDefinitions)}));
    session.Open(second);
    EXPECT_EQ(session.Path(), second);
    EXPECT_EQ(session.Header().version, 4);
    ASSERT_EQ(session.Records().size(), 2u);
    EXPECT_TRUE(IsDeleted(session.Records()[1]));
    EXPECT_EQ(session.Summary().recordCount, 3);
    EXPECT_EQ(session.Definitions().trackCount, 1);

    const std::string missing = dir.File("Missing.pdb");
    EXPECT_THROW(session.Open(missing), CFileException);
    EXPECT_EQ(session.Path(), missing);
    EXPECT_FALSE(session.File().IsOpen());
    EXPECT_TRUE(session.Records().empty());
    EXPECT_EQ(session.Header().version, 0);
    EXPECT_EQ(session.Definitions().trackCount, 1);
}

// A walk that fails before the data records still gives each format what it writes where
// the data begins: here with the summary's counts and no track in force.
TEST(RecordWalkFailure, EachFormatHasItsBeginningBeforeTheFailure) {
    struct FormatCase {
        ExportFormat format;
        std::string part;
    };
    const FormatCase cases[] = {
        {ExportFormat::csv, "date\r\n"},
        {ExportFormat::json,
         "\"summary\":{\"recordCount\":3,\"trackCount\":1,\"ninerCount\":0},\n\"tracks\":[],\n\"records\":[\n],"
         "\"incomplete\":true}\n"},
        {ExportFormat::html, "<p>The database defines no tracks.</p>"},
    };
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", BuildPdb({}, {kSummary, At(kDefinitions, kUnreachable), kData}));
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        DatabaseSession session;
        session.Open(path);
        ExportOptions options;
        options.format = c.format;
        test_support::StringSink sink;
        EXPECT_THROW(WriteExport(session, options, sink), CFileException);
        EXPECT_NE(sink.bytes.find(c.part), std::string::npos) << sink.bytes;
    }
}

}  // namespace
