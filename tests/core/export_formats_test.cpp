// The csv, json and ndjson formats: the text of every kind of value, the track keys, the
// dates, and what a walk that fails leaves.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/load.h"
#include "database/session.h"
#include "decode/exact_values.h"
#include "output/export.h"
#include "database/table.h"
#include "tests/support/failing_file.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::StringSink;
using namespace pdb_writer;

// The export of a database in one format, made in process.
class Exported {
public:
    explicit Exported(const Bytes& database) : m_path(m_dir.Write("CorvelDB.pdb", database)) {
        StringReportList report;
        LoadDatabase(m_session, m_path, report);
    }
    // Each call has a sink of its own, so one session can be exported in several formats and the
    // texts do not run together.
    std::string In(const ExportOptions& options) {
        StringSink sink;
        EXPECT_TRUE(WriteExport(m_session, options, sink));
        return sink.bytes;
    }

private:
    // The order of the members matters: the path is made through the folder, so the folder must be
    // built first, and the session is destroyed before the folder that its file lies in.
    test_support::TempDir m_dir;
    std::string m_path;
    DatabaseSession m_session;
};

ExportOptions Format(ExportFormat format) {
    ExportOptions options;
    options.format = format;
    return options;
}

const std::uint32_t kApril9 = DayNumber(2001, 4, 9);

// One track of `track`, one data record holding `field`.
Bytes OneValue(const Track& track, const Bytes& field) {
    // The texts go into the first list, numbered 0 to 5, so a choice of 5 is the one with the byte
    // E9. No other list is given, which is what a track that names list 1 runs into.
    return BuildPdb({}, {{SummaryRecord(1, 1, 1)},
                         {DefinitionsRecord({track}, {{{"Good", "", "a,b", "say \"hi\"", " padded", "caf\xe9"}}})},
                         {pdb_writer::DataRecord(kApril9).Raw(field)}});
}

// Integers and reals both take four bytes in a record, so one helper serves both. A raw pattern
// also gives exact NaNs, infinities and subnormals, with no float arithmetic in between.
Bytes Bits(std::uint32_t bits) {
    Bytes bytes;
    Append32(bytes, bits);
    return bytes;
}

TEST(ExportFormats, EveryKindOfValueInCsvAndJson) {
    struct Case {
        Track track;
        Bytes field;
        const char* csv;   // the field in the csv format
        const char* json;  // the member's value in json and ndjson
    };
    const Track integer{kInteger, 0, "v"}, real{kReal, 0, "v"}, yesNo{kYesNo, 0, "v"}, time{kTime, 0, "v"};
    const Track choice{kChoice, 0, "v"}, otherList{kChoice5, 1, "v"}, unknown{9, 0, "v"};
    // Reals are the shortest text that reads back as the same float: 100000 becomes 1e+05, five
    // characters against six, while 99999.99 stays as it is. A value that is none is an empty
    // field in csv and null in json. An empty text is an empty field as well, so only json tells
    // the two apart.
    const Case cases[] = {
        {integer, Bits(0), "0", "0"},
        {integer, Bits(0xFFFFFFFF), "-1", "-1"},
        {integer, Bits(0x80000000), "-2147483648", "-2147483648"},
        {integer, Bits(0x7FFFFFFF), "2147483647", "2147483647"},
        {real, Bits(std::bit_cast<std::uint32_t>(82.6f)), "82.6", "82.6"},
        {real, Bits(std::bit_cast<std::uint32_t>(0.1f)), "0.1", "0.1"},
        {real, Bits(std::bit_cast<std::uint32_t>(12345.6f)), "12345.6", "12345.6"},
        {real, Bits(std::bit_cast<std::uint32_t>(-2.5f)), "-2.5", "-2.5"},
        {real, Bits(std::bit_cast<std::uint32_t>(1e10f)), "1e+10", "1e+10"},
        {real, Bits(std::bit_cast<std::uint32_t>(100000.0f)), "1e+05", "1e+05"},
        {real, Bits(std::bit_cast<std::uint32_t>(99999.99f)), "99999.99", "99999.99"},
        {real, Bits(0x00000000), "0", "0"},
        {real, Bits(0x80000000), "-0", "-0"},
        {real, Bits(0x00000001), "1e-45", "1e-45"},                 // the smallest subnormal
        {real, Bits(0x00800000), "1.1754944e-38", "1.1754944e-38"}, // the smallest normal
        {real, Bits(0x7F7FFFFF), "3.4028235e+38", "3.4028235e+38"}, // the largest finite
        {real, Bits(0x7FC00000), "", "null"},                       // NaN
        {real, Bits(0xFFC00001), "", "null"},
        {real, Bits(0x7F800000), "", "null"},                       // infinities
        {real, Bits(0xFF800000), "", "null"},
        {yesNo, {0}, "false", "false"},
        {yesNo, {1}, "true", "true"},
        {yesNo, {255}, "true", "true"},
        {time, {8, 0}, "08:00", "\"08:00\""},  // a whole hour is a time
        {time, {0, 30}, "00:30", "\"00:30\""},
        {time, {23, 59}, "23:59", "\"23:59\""},
        {time, {0, 0}, "", "null"},  // a zero-filled field
        {time, {255, 255}, "", "null"},  // not set
        {time, {24, 0}, "", "null"},
        {time, {12, 60}, "", "null"},
        {choice, {0}, "Good", "\"Good\""},
        {choice, {1}, "", "\"\""},  // an empty text is a text
        {choice, {2}, "\"a,b\"", "\"a,b\""},
        {choice, {3}, "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {choice, {4}, "\" padded\"", "\" padded\""},
        {choice, {5}, "caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {choice, {9}, "", "null"},      // above 8
        {otherList, {0}, "", "null"},   // a list not held
        {unknown, {}, "", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.track.typeCode} << ", json " << c.json);
        Exported exported(OneValue(c.track, c.field));
        // The expected texts are built around the value alone, so a difference in the quoting or
        // the line ends of any format shows up in the case that caused it.
        EXPECT_EQ(exported.In(Format(ExportFormat::csv)), std::string("date,v\r\n2001-04-09,") + c.csv + "\r\n");
        const std::string object = std::string("{\"date\":\"2001-04-09\",\"v\":") + c.json + "}";
        EXPECT_EQ(exported.In(Format(ExportFormat::ndjson)), object + "\n");
        const std::string json = exported.In(Format(ExportFormat::json));
        // Only the end of the json is looked for. Its record must be the same text as the ndjson
        // line, followed by the close of the array and of the document.
        EXPECT_NE(json.find("\"records\":[\n" + object + "\n]}\n"), std::string::npos) << json;
    }
}

// Members whose names end on either side of 16 bytes, among them one escaped name, with a
// value of each kind after them, under a list whose texts need no escape.
TEST(ExportFormats, MembersOfEveryNameLengthInOneRecord) {
    // With a comma, two quotes and a colon around the name, "Weight12345" takes 15 bytes, "Evening
    // pill" 16 and "Evening pill1" 17. The escaped name grows when written, as its quotes and its
    // control byte become longer sequences.
    const std::vector<Track> tracks = {
        {kInteger, 0, "Steps"},          {kReal, 0, "Weight12345"},      {kTime, 0, "Morning pill"},
        {kChoice, 0, "Evening pill"},   {kChoice, 0, "Evening pill1"},  {kYesNo, 0, "ABCDEFGHIJKLMNOP"},
        {kReal, 0, "Glucose"},          {kInteger, 0, "say \"\x01\""},  {kTime, 0, "t"},
    };
    // The values must stand in the order of the tracks, since a record holds them one after the
    // other without names. The first choice is a text of exactly 16 bytes; the second has a byte
    // E9 that becomes two bytes in UTF-8. The NaN and the time of 255 put a null in the middle and
    // at the end of the record.
    const Bytes database = BuildPdb(
        {}, {{SummaryRecord(1, static_cast<std::int16_t>(tracks.size()), 1)},
             {DefinitionsRecord(tracks, {{{"Good", "", "caf\xe9", "Sixteen letters!"}}})},
             {pdb_writer::DataRecord(kApril9)
                  .Integer(-2147483647)
                  .Real(-1.17549435e-38f)
                  .Time(23, 59)
                  .Choice(3)
                  .Choice(2)
                  .YesNo(0)
                  .RealBits(0x7FC00000)
                  .Integer(7)
                  .Time(255, 255)}});
    EXPECT_EQ(Exported(database).In(Format(ExportFormat::ndjson)),
              "{\"date\":\"2001-04-09\",\"Steps\":-2147483647,\"Weight12345\":-1.1754944e-38,\"Morning pill\":\"23:59\","
              "\"Evening pill\":\"Sixteen letters!\",\"Evening pill1\":\"caf\xc3\xa9\",\"ABCDEFGHIJKLMNOP\":false,"
              "\"Glucose\":null,\"say \\\"\\u0001\\\"\":7,\"t\":null}\n");
}

TEST(ExportFormats, DatesAreCalendarDaysInEveryZone) {
    // Day 0 is 1904-01-02, so day 24106 is 1970-01-01. The last day with a date is 2957002; from
    // the next one on there is none, up to the largest 32-bit number.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {24106, "1970-01-01"}, {0, "1904-01-02"}, {DayNumber(2000, 2, 29), "2000-02-29"},
        {48961, "2038-01-19"}, {2957002, "9999-12-31"}, {2957003, nullptr}, {0xFFFFFFFF, nullptr},
    };
    // The zones lie at UTC, ten hours behind it and twelve hours ahead with summer time. A
    // conversion that went through local time would move some of the days by one.
    for (const char* zone : {"UTC0", "HST10", "NZST-12NZDT"}) {
        test_support::ScopedTimeZone scoped(zone);
        for (const auto& [day, text] : cases) {
            char buffer[16];
            const char* end = WriteCalendarDate(buffer, day);
            // The writer returns the end of its text, or null for a day without a date, so the
            // string is made from the range and does not count on a closing zero. The cast gives
            // both ends the same pointer type.
            EXPECT_EQ(end != nullptr ? std::string(static_cast<const char*>(buffer), end) : "none", text != nullptr ? text : "none")
                << day << " in " << zone;
        }
    }
    // The same limit through a whole export: the record is kept and only its date is none.
    Exported exported(BuildPdb({}, {{SummaryRecord(1, 0, 0)}, {DefinitionsRecord({}, {})}, {pdb_writer::DataRecord(2957003)}}));
    EXPECT_EQ(exported.In(Format(ExportFormat::ndjson)), "{\"date\":null}\n");
    EXPECT_EQ(exported.In(Format(ExportFormat::csv)), "date\r\n\"\"\r\n");  // not an empty line: see below
}

TEST(ExportFormats, HeaderTimesInUtc) {
    // The seconds count from the start of 1904 in UTC. Zero means that no time is set, so the
    // first time that can be written is one second past midnight; the largest count reaches into
    // 2040.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, nullptr}, {1, "1904-01-01T00:00:01Z"}, {PalmSeconds(2026, 6, 1, 8, 12, 0), "2026-06-01T08:12:00Z"},
        {0xFFFFFFFF, "2040-02-06T06:28:15Z"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(UtcTimestamp(seconds).value_or("none"), text != nullptr ? text : "none") << seconds;
    }
}

TEST(ExportFormats, KeysAreUniqueAndNeverDate) {
    const std::vector<std::string> names = {"Mood", "", "Mood", "date", "Mood (2)", "Track 2", "Mood", "Date"};
    // Keys are given from left to right. The second name is empty and takes its position, "Track
    // 2", so the sixth track, really named that, becomes "Track 2 (2)". The third takes "Mood
    // (2)", so the fifth, which has that very name, gets a second suffix, and the seventh goes on
    // to "Mood (3)". "date" belongs to the date column, but "Date" differs in case and is kept.
    const std::vector<std::string> keys = {"Mood", "Track 2", "Mood (2)", "date (2)", "Mood (2) (2)",
                                           "Track 2 (2)", "Mood (3)", "Date"};
    std::vector<Track> tracks;
    for (const std::string& name : names) tracks.push_back({kInteger, 0, name});
    CorvelDefinitions definitions;
    // The columns are made straight from a definitions block, without a database. The number of
    // tracks is given both in the definitions and in the counts passed along, and both must agree
    // with the names in the block.
    definitions.block = DefinitionsRecord(tracks, {});
    definitions.trackCount = static_cast<std::int32_t>(tracks.size());
    std::vector<std::string> made;
    for (const TableColumn& column : ColumnsInForce({0, definitions.trackCount, 0}, definitions)) made.push_back(column.key);
    EXPECT_EQ(made, keys);
}

// Many equal names take one try each, not one for every earlier name.
TEST(ExportFormats, ManyEqualNamesGetTheirKeysAtOnce) {
    // 32767 is the most that a signed 16-bit count of tracks can hold. The first name stays bare
    // and the nth gets "(n)", so the last must be "Same (32767)". Trying every suffix again from 2
    // for each name would take over 500 million tries.
    const std::vector<Track> tracks(32767, Track{kInteger, 0, "Same"});
    CorvelDefinitions definitions;
    definitions.block = DefinitionsRecord(tracks, {});
    definitions.trackCount = 32767;
    const std::vector<TableColumn> keyed = ColumnsInForce({0, 32767, 0}, definitions);
    EXPECT_EQ(keyed.back().key, "Same (32767)");
}

TEST(ExportFormats, CsvOptions) {
    Exported exported(BuildPdb({}, {{SummaryRecord(1, 3, 1)},
                                    {DefinitionsRecord({{kReal, 0, "W;eight"}, {kTime, 0, "Pill"}, {kChoice, 0, "Mood"}},
                                                       {{{"x;y"}}})},
                                    {pdb_writer::DataRecord(kApril9).Real(82.5f).Time(8, 5).Choice(0)}}));
    ExportOptions options = Format(ExportFormat::csv);
    // The name and the choice text both hold a semicolon and must be quoted; the time holds only a
    // colon and stays bare.
    options.delimiter = ';';
    options.byteOrderMark = true;
    // The literal is split after the byte order mark because the d and a of "date" are hex digits,
    // and would be read as part of the last escape.
    EXPECT_EQ(exported.In(options), "\xEF\xBB\xBF" "date;\"W;eight\";Pill;Mood\r\n2001-04-09;82.5;08:05;\"x;y\"\r\n");
    options.header = false;
    options.byteOrderMark = false;
    // Quoting follows the delimiter in force: now the time is quoted and "x;y", quoted a moment
    // ago, is bare. The header and the byte order mark are switched off apart from each other, so
    // the text starts with the first date.
    options.delimiter = ':';  // a delimiter that a time holds
    EXPECT_EQ(exported.In(options), "2001-04-09:82.5:\"08:05\":x;y\r\n");
}

// The fields of CSV text as an RFC 4180 reader splits them, one row a line.
std::vector<std::vector<std::string>> CsvRows(std::string_view text, char delimiter) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // A row is added only at a CRLF outside quotes. Text after the last CRLF is not returned, so
    // an export that left its last line open would come out one row short.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            // Inside quotes the delimiter and line ends are plain text. Two quotes in a row stand
            // for one and are passed together, so "a""b" in quotes gives a"b; a single one closes
            // the quoted part.
            if (c != '"') field += c;
            else if (at + 1 < text.size() && text[at + 1] == '"') field += text[++at];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            // The exchange hands over the field and leaves it empty for the next one in a single
            // step.
            row.push_back(std::exchange(field, {}));
        } else if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            // The last field has no delimiter after it, so the line end has to add it, even when
            // it is empty: "a," gives two fields.
            row.push_back(std::exchange(field, {}));
            rows.push_back(std::exchange(row, {}));
            // The loop steps over the CR and this over the LF. A CR without an LF is kept as part
            // of the field.
            ++at;
        } else {
            field += c;
        }
    }
    return rows;
}

// A delimiter that dates, the header word or the values hold still splits each line into
// the same fields as the comma does.
TEST(ExportFormats, AnyCsvDelimiterKeepsTheColumns) {
    // The values are chosen to hold the delimiters tried below: minus signs in the dates and
    // numbers, colons in the times, letters in true and false, and 1e+20 for the e and the plus.
    Exported exported(BuildPdb({}, {{SummaryRecord(2, 4, 0)},
                                    {DefinitionsRecord({{kReal, 0, "Weight"}, {kTime, 0, "Pill"}, {kYesNo, 0, "Ate"},
                                                        {kInteger, 0, "Steps"}},
                                                       {})},
                                    {pdb_writer::DataRecord(kApril9).Real(-82.5f).Time(8, 5).YesNo(true).Integer(-20)},
                                    {pdb_writer::DataRecord(kApril9 + 300).Real(1e20f).Time(23, 59).YesNo(false).Integer(7)}}));
    ExportOptions options = Format(ExportFormat::csv);
    // The comma export is the measure for all the others. One header and two records make three
    // rows, and the ASSERT keeps the loop from comparing empty results with each other.
    const auto expected = CsvRows(exported.In(options), ',');
    ASSERT_EQ(expected.size(), 3u);
    for (const char delimiter : {'-', '0', '1', '2', '9', 'a', 'd', 'e', 't', 'E', '.', ':', '+', ' '}) {
        options.delimiter = delimiter;
        EXPECT_EQ(CsvRows(exported.In(options), delimiter), expected) << "delimiter " << delimiter;
    }
}

// Deleted records are skipped; without definitions a record has its date alone; a json
// of no records is still a whole document.
TEST(ExportFormats, TheWalkIsTheLegacyExportsWalk) {
    // The attribute 0x80 marks a record as deleted. With the definitions deleted there is no
    // column for the value 5, though the summary still counts one track; the second data record is
    // deleted itself, so one line is left.
    Exported noDefinitions(BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                         {DefinitionsRecord({{kInteger, 0, "Steps"}}, {}), 0x80},
                                         {pdb_writer::DataRecord(kApril9).Integer(5)},
                                         {pdb_writer::DataRecord(kApril9).Integer(6), 0x80}}));
    EXPECT_EQ(noDefinitions.In(Format(ExportFormat::ndjson)), "{\"date\":\"2001-04-09\"}\n");
    // With no records at all the summary's counts read as 0. The json still opens and closes its
    // array, the csv still has its header, and ndjson, which has neither, is empty.
    Exported empty(BuildPdb({}, {}));
    EXPECT_EQ(empty.In(Format(ExportFormat::json)),
              "{\"database\":{\"name\":\"CorvelDB\",\"version\":0,\"created\":null,\"modified\":null,\"lastBackup\":null},\n"
              "\"summary\":{\"recordCount\":0,\"trackCount\":0,\"ninerCount\":0},\n"
              "\"tracks\":[],\n"
              "\"records\":[\n"
              "]}\n");
    EXPECT_EQ(empty.In(Format(ExportFormat::ndjson)), "");
    EXPECT_EQ(empty.In(Format(ExportFormat::csv)), "date\r\n");
}

// A row of no tracks whose date is none is one empty field: written quoted, as an empty
// line would be dropped by the readers.
TEST(ExportFormats, ACsvRowIsNeverAnEmptyLine) {
    // The first data record's day is past the last one with a date, so its only field is empty and
    // gets the quotes. The second shows that a row with a date is written bare.
    Exported noTracks(BuildPdb({}, {{SummaryRecord(3, 0, 0)},
                                    {DefinitionsRecord({}, {})},
                                    {pdb_writer::DataRecord(0xFFFFFFFFu)},
                                    {pdb_writer::DataRecord(kApril9)}}));
    EXPECT_EQ(noTracks.In(Format(ExportFormat::csv)), "date\r\n\"\"\r\n2001-04-09\r\n");
}

// The records before a failure of the walk (a bad sector under the last record) stay a
// whole json document, marked as not all.
TEST(ExportFormats, AJsonCutShortByAFailureIsWholeAndMarked) {
    test_support::TempDir dir;
    const Bytes database = BuildPdb({}, {{SummaryRecord(2, 1, 0)},
                                         {DefinitionsRecord({{kInteger, 0, "n"}}, {})},
                                         {pdb_writer::DataRecord(kApril9).Integer(1)},
                                         {pdb_writer::DataRecord(kApril9).Integer(2)}});
    const std::string path = dir.Write("CorvelDB.pdb", database);
    DatabaseSession session;
    session.Open(path);
    // The file is attached after the session is opened, to take the place of the one on disk. Two
    // bytes before the end lies inside the last record's four-byte integer, so the first record
    // reads whole and the second fails.
    session.File().Attach(std::make_unique<test_support::FailingFile>(database, database.size() - 2, *StatusOfPath(path)));
    StringSink sink;
    // The failure still reaches the caller, but only after the document has been closed, so the
    // sink is looked at after the throw. The one complete record has no comma after it, as none of
    // the second was written.
    EXPECT_THROW(WriteExport(session, Format(ExportFormat::json), sink), CFileException);
    EXPECT_NE(sink.bytes.find("\"records\":[\n{\"date\":\"2001-04-09\",\"n\":1}\n],\"incomplete\":true}\n"),
              std::string::npos)
        << sink.bytes;
}

// Reals from 1 to 100000, where the writer has a path of its own, are written as
// std::to_chars writes them.
TEST(ExportFormats, RealsAreWhatToCharsGives) {
    char ours[64];
    char theirs[64];
    // The bit patterns of positive floats are in the same order as their values, so counting up
    // through the integers walks the range from 1 to 100000.
    const auto first = std::bit_cast<std::uint32_t>(1.0f), last = std::bit_cast<std::uint32_t>(100000.0f);
    // Every 97th pattern gives about 1.4 million values, each tried with both signs. The step is
    // odd, so the low bits of the patterns keep changing.
    for (std::uint32_t bits = first; bits <= last; bits += 97) {
        for (const float value : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            // Both writers return the end of their text and add no closing zero, so the views are
            // measured from the returned pointers.
            const std::string_view a(ours, static_cast<std::size_t>(WriteRealExactly(ours, value) - ours));
            const std::string_view b(theirs, static_cast<std::size_t>(std::to_chars(theirs, theirs + 64, value).ptr - theirs));
            // The first difference ends the test: a fault in the writer would otherwise report a
            // failure for each of a great many values.
            if (a != b) {
                ADD_FAILURE() << a << " written for " << b;
                return;
            }
        }
    }
}

}  // namespace
