// What the formats say of a copy cut short: the mark of a cut record in csv (with
// --status), json and ndjson, what a damaged database lost in json, and the merged
// sources' counts of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "database/table.h"
#include "output/export.h"
#include "tests/support/cut_database.h"
#include "tests/support/failing_file.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;

ExportOptions Options(ExportFormat format, bool status = false, char delimiter = ',') {
    ExportOptions options;
    options.format = format;
    options.status = status;
    options.delimiter = delimiter;
    return options;
}

// Entry 4 (2026-06-03) keeps n and loses w and s; entry 5 is absent and has no row.
TEST(CutRecordMarks, EachFormatMarksTheCutRecordAndWhatWasLost) {
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", test_support::CutDatabase());
    DatabaseSession session;
    StringReportList report;
    LoadDatabase(session, path, report);
    struct Case {
        const char* what;
        ExportOptions options;
        std::string expected;
    };
    const Case cases[] = {
        {"json", Options(ExportFormat::json),
         "{\"database\":{\"name\":\"CorvelDB\",\"version\":0,\"created\":null,\"modified\":null,\"lastBackup\":null},\n"
         "\"summary\":{\"recordCount\":5,\"trackCount\":3,\"ninerCount\":0},\n"
         "\"lost\":{\"cut\":1,\"firstCut\":4,\"absent\":1,\"unreachable\":0},\n"
         "\"tracks\":[\n"
         "{\"key\":\"n\",\"name\":\"n\",\"type\":\"integer\"},\n"
         "{\"key\":\"w\",\"name\":\"w\",\"type\":\"real\"},\n"
         "{\"key\":\"s\",\"name\":\"s\",\"type\":\"integer\"}\n"
         "],\n"
         "\"records\":[\n"
         "{\"date\":\"2026-06-01\",\"n\":1,\"w\":81.5,\"s\":100},\n"
         "{\"date\":\"2026-06-02\",\"n\":2,\"w\":82.5,\"s\":200},\n"
         "{\"date\":\"2026-06-03\",\"status\":\"cut\",\"n\":3,\"w\":null,\"s\":null}\n"
         "]}\n"},
        {"ndjson", Options(ExportFormat::ndjson),
         "{\"date\":\"2026-06-01\",\"n\":1,\"w\":81.5,\"s\":100}\n"
         "{\"date\":\"2026-06-02\",\"n\":2,\"w\":82.5,\"s\":200}\n"
         "{\"date\":\"2026-06-03\",\"status\":\"cut\",\"n\":3,\"w\":null,\"s\":null}\n"},
        {"csv", Options(ExportFormat::csv),
         "date,n,w,s\r\n2026-06-01,1,81.5,100\r\n2026-06-02,2,82.5,200\r\n2026-06-03,3,,\r\n"},
        {"csv --status", Options(ExportFormat::csv, true),
         "date,n,w,s,status\r\n2026-06-01,1,81.5,100,\r\n2026-06-02,2,82.5,200,\r\n2026-06-03,3,,,cut\r\n"},
        // A delimiter that the column's word and mark hold: both quoted.
        {"csv --status --delimiter=t", Options(ExportFormat::csv, true, 't'),
         "\"date\"tntwtst\"status\"\r\n2026-06-01t1t81.5t100t\r\n2026-06-02t2t82.5t200t\r\n2026-06-03t3ttt\"cut\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringSink sink;
        EXPECT_TRUE(WriteExport(session, c.options, sink));
        EXPECT_EQ(sink.bytes, c.expected);
    }
}

// The sources' failed column says what was lost in plain words, after the walk's own
// failure where there is one; no finding is written where no check was made.
TEST(CutRecordMarks, TheSqlSourceSaysWhatWasLostAfterTheFailure) {
    test_support::TempDir dir;
    const pdb_writer::Bytes database = test_support::CutDatabase();
    const std::string path = dir.Write("CorvelDB.pdb", database);
    const std::string lost = "1 record past the end of the file left out, 1 record cut (record 4)');\n";
    {
        DatabaseSession session;
        StringReportList report;
        LoadDatabase(session, path, report);
        StringSink sink;
        EXPECT_TRUE(WriteExport(session, Options(ExportFormat::sql), sink));
        EXPECT_NE(sink.bytes.find(",4,3,0,0,0,0,'" + lost), std::string::npos) << sink.bytes;
        EXPECT_EQ(sink.bytes.find("INSERT INTO \"findings\""), std::string::npos) << sink.bytes;
    }
    // A bad sector under the cut record: the walk ends after two rows.
    DatabaseSession session;
    session.Open(path);
    session.File().Attach(std::make_unique<test_support::FailingFile>(database, database.size() - 4, *StatusOfPath(path)));
    StringSink sink;
    EXPECT_THROW(WriteExport(session, Options(ExportFormat::sql), sink), CFileException);
    const std::size_t failed = sink.bytes.find(",4,2,0,0,0,0,'");
    ASSERT_NE(failed, std::string::npos) << sink.bytes;
    const std::string row = sink.bytes.substr(failed, sink.bytes.find('\n', failed) + 1 - failed);
    // The failure's words first, without their full stop.
    EXPECT_NE(row.find("error was reported while accessing an unnamed file; " + lost), std::string::npos) << row;
}

// A merged table's sources, as the timeline hands them.
class SourcesOnly : public TableWalk {
public:
    explicit SourcesOnly(std::vector<TableSource> sources) {
        m_table.merged = true;
        m_table.sources = std::move(sources);
    }
    void Walk(TableVisitor& visitor) const override {
        EndTableWalk(visitor, [&] { visitor.OnTable(m_table); });
    }
    std::span<const TableSource> Sources() const override { return m_table.sources; }
    std::vector<TableColumn> Columns() const override { return m_table.columns; }

private:
    Table m_table;
};

// A merged source names the counts of its losses and repairs only when they are not 0:
// a sound merge's sources stay as they were.
TEST(CutRecordMarks, AMergedSourceCountsOnlyWhatIsNotZero) {
    TableSource sound;
    sound.path = "new.pdb";
    sound.rank = 1;
    sound.counts.records = 3;
    sound.counts.taken = 3;
    sound.counts.repaired = 2;
    TableSource cut;
    cut.path = "cut.pdb";
    cut.rank = 2;
    cut.counts.records = 4;
    cut.counts.cut = 1;
    cut.counts.firstCut = 4;
    cut.counts.unreachable = 2;
    const SourcesOnly merged({sound, cut});
    StringSink sink;
    EXPECT_TRUE(WriteExport(merged, Options(ExportFormat::json), sink));
    const std::string head = ",\"version\":0,\"created\":null,\"modified\":null,\"lastBackup\":null,";
    EXPECT_EQ(sink.bytes.substr(0, sink.bytes.find("\n],\n") + 4),
              "{\"sources\":[\n"
              "{\"path\":\"new.pdb\",\"rank\":1,\"name\":\"\"" + head +
                  "\"records\":3,\"taken\":3,\"same\":0,\"changed\":0,\"duplicates\":0,\"deleted\":0,"
                  "\"repaired\":2,\"failed\":null},\n"
                  "{\"path\":\"cut.pdb\",\"rank\":2,\"name\":\"\"" + head +
                  "\"records\":4,\"taken\":0,\"same\":0,\"changed\":0,\"duplicates\":0,\"deleted\":0,"
                  "\"cut\":1,\"unreachable\":2,\"failed\":null}\n"
                  "],\n");
}

}  // namespace
