// What reaches a terminal: file names with their control characters escaped, and texts of
// the database that bring no C0 or C1 control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/load.h"
#include "decode/terminal_text.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using namespace pdb_writer;
using test_support::TempDir;

TEST(TerminalText, ControlCharactersOfANameAreEscapedAndNothingElse) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"a\x1b]0;x\x07\r\nb.pdb", "a\\x1B]0;x\\x07\\x0D\\x0Ab.pdb"},
        {"tab\t del\x7f", "tab\\x09 del\\x7F"},
        {"csi\xc2\x9b" "31m osc\xc2\x9d", "csi\\xC2\\x9B31m osc\\xC2\\x9D"},  // C1 controls in UTF-8
        {"caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac", "caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac"},  // é, a no-break space, €
        {"Latin-1 \xe9 \x9b", "Latin-1 \xe9 \x9b"},  // a lone byte above 0x7F is no UTF-8 control
        {"ends in \xc2", "ends in \xc2"},
        {"C:\\Palm\\x.pdb", "C:\\Palm\\x.pdb"},
        // The bidirectional formatting characters, which reorder what follows them.
        {"evil\xe2\x80\xaetxt.pdb", "evil\\xE2\\x80\\xAEtxt.pdb"},  // U+202E
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\xE2\\x80\\xAA\\xE2\\x80\\xAB\\xE2\\x80\\xAC\\xE2\\x80\\xAD"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA7\\xE2\\x81\\xA8\\xE2\\x81\\xA9"},
        {"lrm\xe2\x80\x8e rlm\xe2\x80\x8f alm\xd8\x9c", "lrm\\xE2\\x80\\x8E rlm\\xE2\\x80\\x8F alm\\xD8\\x9C"},
        // Their neighbours are characters like any other: a zero-width joiner, an en dash,
        // U+2065, U+206A, an Arabic letter; a cut sequence too.
        {"\xe2\x80\x8d \xe2\x80\x93 \xe2\x81\xa5 \xe2\x81\xaa \xd8\xa8 \xe2\x80", "\xe2\x80\x8d \xe2\x80\x93 \xe2\x81\xa5 \xe2\x81\xaa \xd8\xa8 \xe2\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(WithControlsEscaped(c.name), c.shown);
    }
}

// The bytes of an export on a terminal: its line ends stay, the controls of its texts are
// escaped, wherever the pieces it comes in are cut.
TEST(TerminalText, AnExportOnATerminalShowsItsControlsWhereverItsPiecesEnd) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"date,Mood\r\n2001-04-09,tab\there\n", "date,Mood\r\n2001-04-09,tab\there\n"},
        {"\x1b]0;owned\x07 bell\x07 bs\x08 del\x7f", "\\x1B]0;owned\\x07 bell\\x07 bs\\x08 del\\x7F"},
        {"back\rover\r\n", "back\\x0Dover\r\n"},
        {"osc\xc2\x9d csi\xc2\x9b nbsp\xc2\xa0", "osc\\xC2\\x9D csi\\xC2\\x9B nbsp\xc2\xa0"},
        {"ends in CR\r", "ends in CR\\x0D"},
        {"ends in \xc2", "ends in \xc2"},
        {"lone \x9d, caf\xc3\xa9", "lone \x9d, caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(c.shown + " cut at " + std::to_string(cut));
            TerminalEscaper escaper;
            std::string shown = escaper.Shown(std::string_view(c.bytes).substr(0, cut));
            shown += escaper.Shown(std::string_view(c.bytes).substr(cut));
            shown += escaper.Finish();
            EXPECT_EQ(shown, c.shown);
        }
    }
}

// A list whose texts are shown in UTF-8, as on a terminal of a UTF-8 locale, or kept in
// their bytes, as when piped.
class TerminalReportList : public StringReportList {
public:
    explicit TerminalReportList(bool utf8) : m_utf8(utf8) {}
    bool KeepsControlBytes() const override { return false; }
    bool ShowsTextsInUtf8() const override { return m_utf8; }

private:
    bool m_utf8;
};

TEST(TerminalText, NoTextOfTheDatabaseBringsAC1ControlToAUtf8Terminal) {
    struct Case {
        std::string text;
        std::string onUtf8Terminal;
        std::string piped;
    };
    const Case cases[] = {
        // 0x81, 0x8D, 0x8F, 0x90, 0x9D would be U+0081, RI, SS3, DCS, OSC.
        {"\x81\x8d\x8f\x90\x9d", "?????", "\x81\x8d\x8f\x90\x9d"},
        {"\x9d" "0;owned\x9c", "?0;owned\xc5\x93", "\x9d" "0;owned\x9c"},  // 0x9C is œ
        {"\x1b\x8d\x80\xe9", "??\xe2\x82\xac\xc3\xa9", "?\x8d\x80\xe9"},  // with a C0 control, € and é
    };
    TempDir dir;
    test_support::ScopedTimeZone utc("UTC0");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const std::string path =
            dir.Write("CorvelDB.pdb", BuildPdb({}, {{SummaryRecord(1, 1, 1)},
                                                    {DefinitionsRecord({{kChoice, 0, "Mood"}}, {{{c.text}}})},
                                                    {DataRecord(35527).Choice(0)}}));
        for (const bool utf8 : {true, false}) {
            DatabaseSession session;
            TerminalReportList report(utf8);
            LoadDatabase(session, path, report);
            ASSERT_FALSE(report.lines.empty());
            EXPECT_EQ(report.lines.back(), "04/09/2001 " + (utf8 ? c.onUtf8Terminal : c.piped)) << "utf8 " << utf8;
        }
    }
}

}  // namespace
