// mavrix-cli on a copy cut short inside a record's fields: json and ndjson that a strict
// parser reads, csv with and without --status, in a single and a batch export, and
// --status in a merge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/cut_database.h"
#include "tests/support/test_support.h"

namespace {

using test_support::ReadWholeFile;
using test_support::RunCli;

#ifndef _WIN32
// Python's json module with no NaN or infinity and no member twice, the members of each
// object in their order; its csv module for the csv.
constexpr const char* kReadMarks = R"(import csv, json, sys
folder = sys.argv[1]
def refuse(word):
    raise ValueError('not JSON: ' + word)
def members(pairs):
    names = [name for name, _ in pairs]
    assert len(names) == len(set(names)), names
    return dict(pairs)
def strict(text):
    return json.loads(text, parse_constant=refuse, object_pairs_hook=members)
whole = [{'date': '2026-06-01', 'n': 1, 'w': 81.5, 's': 100}, {'date': '2026-06-02', 'n': 2, 'w': 82.5, 's': 200}]
cut = {'date': '2026-06-03', 'status': 'cut', 'n': 3, 'w': None, 's': None}
for name in ('cut.json', 'out/cut.json'):
    with open(folder + '/' + name, encoding='utf-8') as f:
        document = strict(f.read())
    assert list(document) == ['database', 'summary', 'lost', 'tracks', 'records'], list(document)
    assert document['lost'] == {'cut': 1, 'firstCut': 4, 'absent': 1, 'unreachable': 0}, document['lost']
    assert document['records'] == whole + [cut], document['records']
    assert list(document['records'][2]) == ['date', 'status', 'n', 'w', 's'], document['records'][2]
with open(folder + '/cut.ndjson', encoding='utf-8', newline='') as f:
    lines = f.read().split('\n')
assert lines[-1] == '', lines
assert [strict(line) for line in lines[:-1]] == whole + [cut], lines
def rows(name):
    with open(folder + '/' + name, encoding='utf-8', newline='') as f:
        return list(csv.reader(f))
assert rows('cut.csv') == [['date', 'n', 'w', 's'], ['2026-06-01', '1', '81.5', '100'],
                           ['2026-06-02', '2', '82.5', '200'], ['2026-06-03', '3', '', '']], rows('cut.csv')
marked = [['date', 'n', 'w', 's', 'status'], ['2026-06-01', '1', '81.5', '100', ''],
          ['2026-06-02', '2', '82.5', '200', ''], ['2026-06-03', '3', '', '', 'cut']]
assert rows('status.csv') == marked, rows('status.csv')
assert rows('out/cut.csv') == marked, rows('out/cut.csv')
print('ok')
)";

TEST(CliCutCopy, StrictParsersReadTheMarksBack) {
    test_support::TempDir dir;
    const std::string cut = dir.Write("cut.pdb", test_support::CutDatabase());
    const std::vector<std::vector<std::string>> runs = {
        {"export", cut, dir.File("cut.json")},
        {"export", cut, dir.File("cut.ndjson")},
        {"export", cut, dir.File("cut.csv")},
        {"export", "--status", cut, dir.File("status.csv")},
        {"export", "--format=csv", "--status", "--output-dir=" + dir.File("out"), cut},
        {"export", "--format=json", "--output-dir=" + dir.File("out"), cut},
    };
    for (const auto& args : runs) {
        const auto result = RunCli(args);
        EXPECT_NE(result.status, 2) << args[1] << ": " << result.err;
    }
    const std::string script = dir.Write("read.py", pdb_writer::Bytes(kReadMarks, kReadMarks + std::char_traits<char>::length(kReadMarks)));
    const auto result = test_support::RunPython(script, {dir.path()});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "ok\n");
}
#endif

// merge takes --status: the column after the source, empty for the sample's whole records,
// and nothing else changed.
TEST(CliCutCopy, AMergeWritesTheStatusColumnLast) {
    const std::string sample = MAVRIX_SOURCE_DIR "/examples/CorvelDB.pdb";
    const auto plain = RunCli({"merge", "-o", "-", sample});
    const auto marked = RunCli({"merge", "--status", "-o", "-", sample});
    ASSERT_EQ(marked.status, 0) << marked.err;
    std::string expected;
    for (std::size_t at = 0, end; (end = plain.out.find("\r\n", at)) != std::string::npos; at = end + 2) {
        expected += plain.out.substr(at, end - at) + (at == 0 ? ",status" : ",") + "\r\n";
    }
    EXPECT_NE(expected.find(",source,status\r\n2026-06-01,"), std::string::npos) << expected.substr(0, 200);
    EXPECT_EQ(marked.out, expected);
}

}  // namespace
