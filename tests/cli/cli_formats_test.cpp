// mavrix-cli export --format=csv|json|ndjson|html: the same bytes on every platform, usage
// errors, and outputs that real readers take back whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using test_support::ReadWholeFile;
using test_support::RunCli;

// The bundled sample's exports were written on Linux: every platform writes these bytes.
TEST(CliFormats, TheSampleInEachFormatIsTheBundledOne) {
    test_support::TempDir dir;
    const std::string sample = dir.Write("CorvelDB.pdb", [] {
        const std::string bytes = ReadWholeFile(MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb");
        return Bytes(bytes.begin(), bytes.end());
    }());
    // The element type must be std::string: with plain literals "--format=" + format would add two
    // pointers and not compile.
    for (const std::string format : {"csv", "json", "ndjson", "html"}) {
        SCOPED_TRACE(format);
        const std::string expected = ReadWholeFile(MAVRIX_SOURCE_DIR "/examples/CorvelDB." + format);
        // The output is compared without TextMode, so a line end translated on the way would show
        // as a difference. This run passes HST10 to RunCli and the next one does not, yet both
        // must give the same bytes.
        const auto streamed = RunCli({"export", "--format=" + format, sample, "-"}, "HST10");
        EXPECT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_TRUE(streamed.out == expected) << "standard output differs from examples/CorvelDB." << format;
        const std::string out = dir.File("out." + format);
        // Here the format is an argument of its own, above it follows an equals sign; both
        // spellings must work.
        const auto written = RunCli({"export", "--format", format, sample, out});
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(ReadWholeFile(out) == expected) << "the file differs from examples/CorvelDB." << format;
    }
}

TEST(CliFormats, UsageErrors) {
    // args is what follows "export". message is only a part of the expected error output, so a
    // text that runs from "mavrix-cli: " to the line break pins the whole line.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Dates fail in two ways: 2026-6-1 has the wrong shape, while 2026-02-30 and 2025-02-29 have
    // the right one but name no day. A quote is refused as delimiter although it is one ASCII
    // character.
    const Case cases[] = {
        {{"--format=xml"}, "unknown format"},
        {{"--format"}, "--format needs a value"},
        {{"--format=json", "--delimiter=;"}, "need --format=csv"},
        {{"--format=legacy", "--no-header"}, "need --format=csv"},
        {{"--format=ndjson", "--bom"}, "need --format=csv"},
        {{"--format=csv", "--delimiter=ab"}, "--delimiter takes one ASCII character"},
        {{"--format=csv", "--delimiter=\""}, "--delimiter takes one ASCII character"},
        {{"--format=csv", "--delimiter=\xe9"}, "--delimiter takes one ASCII character"},
        {{"--format=csv", "--bom=yes"}, "--bom takes no value"},
        {{"--colour"}, "unknown option '--colour'\nTry"},
        {{"--fromat=csv"}, "unknown option '--fromat'; did you mean '--format'?\n"},
        {{"--no-heder"}, "unknown option '--no-heder'; did you mean '--no-header'?\n"},
        {{"--verison"}, "unknown option '--verison'; did you mean '--version'?\n"},
        {{"--format=csv", "CorvelDB.pdb"}, "export takes FILE and OUT"},
        {{"--from=2026-6-1"}, "mavrix-cli: --from takes a date YYYY-MM-DD, not '2026-6-1'\n"},
        {{"--to=2026-02-30"}, "mavrix-cli: --to=2026-02-30: 2026-02-30 is not a day of the calendar\n"},
        {{"--from", "2025-02-29"}, "mavrix-cli: --from=2025-02-29: 2025-02-29 is not a day of the calendar\n"},
        {{"--from=2026-13-01"}, "mavrix-cli: --from=2026-13-01: 2026-13-01 is not a day of the calendar\n"},
        {{"--from=2026-06-1x"}, "mavrix-cli: --from takes a date YYYY-MM-DD, not '2026-06-1x'\n"},
        {{"--from", "June"}, "mavrix-cli: --from takes a date YYYY-MM-DD, not 'June'\n"},
        {{"--from=2026-07-01", "--to=2026-06-01"}, "mavrix-cli: --from 2026-07-01 comes after --to 2026-06-01\n"},
        {{"--format=legacy", "--to=2026-06-30"}, "--from and --to need --format=csv, --format=json"},
        {{"--from=2026-06-01", "--output-dir=out", "--format=legacy", "a.pdb"}, "--from and --to need"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A single option gets FILE and OUT added, so that it is the only fault. A bare --format
        // must stay last, as it would take CorvelDB.pdb for its value. Cases of two or more
        // arguments run as they stand, so most of them also show that their message comes before
        // any complaint about missing names.
        if (c.args.size() < 2 && std::string(c.message) != "--format needs a value") {
            args.insert(args.end(), {"CorvelDB.pdb", "out"});
        }
        const auto result = RunCli(args);
        // Status 2 is a usage error; a FILE that is not found gives 1.
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_NE(result.err.find(test_support::TextMode(c.message)), std::string::npos) << result.err;
    }
}

#ifndef _WIN32
// Names that collide or are empty, and choice texts of every byte but NUL: Python's json
// module and its csv module read back the keys and every value, each text decoded from
// Windows-1252 as Windows decodes it.
TEST(CliFormats, AJsonParserAndACsvReaderReadEveryValueBack) {
    test_support::TempDir dir;
    // Two lists of nine choices make 18 slots, and 17 texts of 15 bytes use up the 255 values. The
    // last slot, lists[1].choices[8], stays empty, which the script's text(17) expects.
    std::vector<NinerList> lists(2);
    for (int slot = 0; slot < 17; ++slot) {  // bytes 1 to 255, fifteen to a slot
        std::string text;
        for (int byte = 1 + 15 * slot; byte <= 15 + 15 * slot; ++byte) text.push_back(static_cast<char>(byte));
        // Slot 10, for example, holds bytes 151 to 165 and goes to lists[1].choices[1].
        lists[static_cast<std::size_t>(slot / 9)].choices[static_cast<std::size_t>(slot % 9)] = text;
    }
    // The second Mood becomes "Mood (2)", which pushes the track really named so to "Mood (2)
    // (2)". The empty name in third place becomes "Track 3", and date gives way to the records'
    // own date key as "date (2)".
    const std::vector<Track> tracks = {{kChoice, 0, "Mood"}, {kChoice, 1, "Mood"}, {kInteger, 0, ""},
                                       {kYesNo, 0, "Mood (2)"}, {kReal, 0, "date"},  {kTime, 0, "caf\xe9\x80\x81"}};
    std::vector<Record> records = {{SummaryRecord(9, 6, 2)}, {DefinitionsRecord(tracks, lists)}};
    // Both choice tracks take i, so nine days read each of the 18 slots once. -i is computed as
    // int, giving 0 to -8 and not a wrapped byte, and the halves 0.5 to 8.5 are exact in a float.
    // The values must be added in the order of the tracks.
    for (std::uint8_t i = 0; i < 9; ++i) {
        records.push_back({pdb_writer::DataRecord(DayNumber(2001, 4, 9) + i)
                               .Choice(i).Choice(i).Integer(-i).YesNo(i % 2).Real(i + 0.5f).Time(8, i)});
    }
    const std::string database = dir.Write("CorvelDB.pdb", BuildPdb({}, records));
    for (const std::string format : {"csv", "json", "ndjson"}) {
        ASSERT_EQ(RunCli({"export", "--format=" + format, database, dir.File("out." + format)}).status, 0);
    }
    const std::string script = dir.File("read.py");
    pdb_writer::WriteFile(script, [] {
        // Python's cp1252 codec raises an error on the five bytes listed in text(), so they are
        // mapped to the code points of the same number. The csv is opened with newline='' because
        // slot 0 contains bytes 10 and 13, which must come back untranslated. Its cells are all
        // text, hence cell(), which turns True into 'true' and -3 into '-3'.
        const std::string text = R"(import csv, json, sys
folder = sys.argv[1]
def text(slot):
    if slot >= 17:
        return ''
    raw = bytes(range(1 + 15 * slot, 16 + 15 * slot))
    return ''.join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode('cp1252') for b in raw)
keys = ['Mood', 'Mood (2)', 'Track 3', 'Mood (2) (2)', 'date (2)', 'caf\u00e9\u20ac\u0081']
expected = [dict(zip(['date'] + keys, ['2001-04-%02d' % (9 + i), text(i), text(9 + i), -i, i % 2 == 1, i + 0.5,
                                          '08:%02d' % i if i else '08:00'])) for i in range(9)]
with open(folder + '/out.json', encoding='utf-8') as f:
    document = json.load(f)
assert [t['key'] for t in document['tracks']] == keys, document['tracks']
assert document['tracks'][1]['choices'] == [text(9 + i) for i in range(9)]
assert document['records'] == expected, document['records']
with open(folder + '/out.ndjson', encoding='utf-8') as f:
    assert [json.loads(line) for line in f] == expected
with open(folder + '/out.csv', newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
assert rows[0] == ['date'] + keys, rows[0]
def cell(value):
    return 'true' if value is True else 'false' if value is False else str(value)
assert rows[1:] == [[cell(v) for v in record.values()] for record in expected], rows[1:]
print('ok')
)";
        return Bytes(text.begin(), text.end());
    }());
    const auto result = test_support::RunPython(script, {dir.path()});
    EXPECT_EQ(result.status, 0) << result.output;
    // The script prints ok last, so this output shows that every assertion before it was reached
    // and held.
    EXPECT_EQ(result.output, "ok\n");
}

// A period in a single and in a batch export: Python's json module reads "period" right
// after "database", and only the records of the period.
TEST(CliFormats, AJsonParserReadsThePeriodBack) {
    test_support::TempDir dir;
    const std::string sample = MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb";
    const std::string single = dir.File("single.json");
    // The name single.json alone chooses json. Without --to the period is open, and the script
    // expects null for its end.
    const auto written = RunCli({"export", "--from=2026-06-10", sample, single});
    ASSERT_EQ(written.status, 0) << written.err;
    // --to stands before --from, so the ends must be taken in either order. The batch names its
    // file after the database, out/CorvelDB.json.
    const auto batch = RunCli({"export", "--format=json", "--to", "2026-06-20", "--from=2026-06-10",
                               "--output-dir=" + dir.File("out"), sample});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const std::string script = dir.Write("read.py", [] {
        // Dates written YYYY-MM-DD sort as text in calendar order, so plain comparisons do, with
        // 9999-12-31 standing in for an open end. "dates and" is needed because all() is true of
        // an empty list. Checking the first three members works because json.load keeps the order
        // of the file.
        const std::string text = R"(import json, sys
def check(path, period):
    with open(path, encoding='utf-8') as f:
        document = json.load(f)
    assert list(document)[:3] == ['database', 'period', 'summary'], list(document)
    assert document['period'] == period, document['period']
    dates = [record['date'] for record in document['records']]
    assert dates and all(period['from'] <= date <= (period['to'] or '9999-12-31') for date in dates), dates
check(sys.argv[1], {'from': '2026-06-10', 'to': None})
check(sys.argv[2], {'from': '2026-06-10', 'to': '2026-06-20'})
print('ok')
)";
        return Bytes(text.begin(), text.end());
    }());
    const auto result = test_support::RunPython(script, {single, dir.File("out/CorvelDB.json")});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}
#endif

}  // namespace
