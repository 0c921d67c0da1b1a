// The lists of formats that the documents and the Windows program's texts write by hand,
// held to the table of formats (output/formats.h), so that a format added, or one that
// starts to merge, fails here until every list says so.
//
// A list in prose is three or more format names (`csv` or --format=csv alike) joined by
// commas, the last by "and" or "or". Every such list names, in the table's order, all the formats, or
// those that merge writes, or those that --from and --to take; a list that names a part
// for another reason is one of kPartLists. The sentences that state a fact of the table
// (what merge writes, what the period applies to, the Windows program's save types, the
// extensions) are found by their words and must list exactly the rows that have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/formats.h"
#include "tests/support/test_support.h"

namespace {

// A document as one line: roff's \- as -, every run of blanks and line ends as a blank.
std::string Prose(std::string_view relativePath) {
    const std::string text = test_support::ReadWholeFile(std::string(MAVRIX_SOURCE_DIR "/") + std::string(relativePath));
    std::string prose;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() && text[at + 1] == '-') continue;
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank) {
            prose += c;
        } else if (!prose.empty() && prose.back() != ' ') {
            prose += ' ';
        }
    }
    return prose;
}

// "a", "a or b", "a, b or c".
std::string InWords(const std::vector<std::string>& items, std::string_view conjunction) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) text += index + 1 == items.size() ? " " + std::string(conjunction) + " " : ", ";
        text += items[index];
    }
    return text;
}

std::vector<std::string> NamesOf(bool FormatRow::*has = nullptr) {
    std::vector<std::string> names;
    for (const FormatRow& row : ExportFormats()) {
        if (has == nullptr || row.*has) names.emplace_back(row.name);
    }
    return names;
}

bool IsFormatName(std::string_view word) {
    for (const FormatRow& row : ExportFormats()) {
        if (row.name == word) return true;
    }
    return false;
}

struct NameList {
    std::vector<std::string> names;
    std::size_t begin = 0;  // in the prose, of the first name (with its --format=)
    std::size_t end = 0;    // after the last name
};

// Every list of three or more format names in `prose`.
std::vector<NameList> NameLists(const std::string& prose) {
    std::vector<NameList> lists;
    NameList run;
    bool continues = false;  // the run takes a name next: it ended in a comma, "and" or "or"
    bool joinedByWord = false;  // an "and" or "or" came after its last name
    bool ended = false;         // its last name came after one, as a list's last does
    const auto flush = [&] {
        if (run.names.size() >= 3 && ended) lists.push_back(run);
        run = NameList();
        continues = joinedByWord = ended = false;
    };
    for (std::size_t at = 0; at < prose.size();) {
        const std::size_t blank = std::min(prose.find(' ', at), prose.size());
        const std::string_view token(prose.data() + at, blank - at);
        std::size_t first = token.find_first_not_of("(`");
        std::size_t last = token.find_last_not_of("`,;.:)");
        std::string_view word = first == std::string_view::npos || last == std::string_view::npos || last < first
                                    ? std::string_view()
                                    : token.substr(first, last + 1 - first);
        const std::string_view trail = last == std::string_view::npos ? token : token.substr(last + 1);
        std::string_view name = word;
        if (name.starts_with("--format=")) name.remove_prefix(std::string_view("--format=").size());
        if (IsFormatName(name)) {
            if (!continues) flush();
            if (run.names.empty()) run.begin = at + first;
            run.names.emplace_back(name);
            run.end = at + last + 1;
            ended = joinedByWord;
            joinedByWord = false;
            continues = trail.starts_with(',') || trail.starts_with("`,");
            if (!continues && trail.find_first_of(";.:)") != std::string_view::npos) flush();
        } else if ((token == "and" || token == "or") && !run.names.empty()) {
            continues = joinedByWord = true;
        } else {
            flush();
        }
        at = blank + 1;
    }
    flush();
    return lists;
}

// Whether `words` stand around `list` in `prose`, the list where they have "{}".
bool Surround(std::string_view words, const NameList& list, const std::string& prose) {
    const std::size_t hole = words.find("{}");
    const std::string_view before = words.substr(0, hole), after = words.substr(hole + 2);
    return list.begin >= before.size() && prose.compare(list.begin - before.size(), before.size(), before) == 0 &&
           prose.compare(list.end, after.size(), after) == 0;
}

// The documents whose lists of formats are read, each as one line.
constexpr std::string_view kDocuments[] = {"docs/cli.md", "docs/mavrix-cli.1", "docs/formats.md",
                                           "docs/windows-program.md", "packaging/README-windows.txt"};

// The lists that name a part of the formats for a reason of their own, found by the words
// around them ("{}" is where the list stands).
struct PartList {
    std::string_view document;
    std::string_view words;
    std::string_view why;
};
constexpr PartList kPartLists[] = {
    {"docs/mavrix-cli.1", "The track keys of {} are the track names", "the keys of sqlite and sql follow below"},
};

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

TEST(DocFormatLists, EveryListNamesAllOrOneKindOfTheFormats) {
    const std::vector<std::vector<std::string>> kinds = {NamesOf(), NamesOf(&FormatRow::merges),
                                                         NamesOf(&FormatRow::periodOptions)};
    std::vector<bool> partFound(std::size(kPartLists), false);
    for (const std::string_view document : kDocuments) {
        const std::string prose = Prose(document);
        for (const NameList& list : NameLists(prose)) {
            SCOPED_TRACE(std::string(document) + ": " + prose.substr(list.begin, list.end - list.begin));
            if (std::find(kinds.begin(), kinds.end(), list.names) != kinds.end()) continue;
            bool part = false;
            for (std::size_t index = 0; index < std::size(kPartLists); ++index) {
                if (kPartLists[index].document == document && Surround(kPartLists[index].words, list, prose)) {
                    partFound[index] = part = true;
                }
            }
            EXPECT_TRUE(part) << "a list that is not all the formats (" << Joined(kinds[0])
                              << "), nor those that merge writes (" << Joined(kinds[1])
                              << "), nor those that --from and --to take (" << Joined(kinds[2]) << ")";
        }
    }
    for (std::size_t index = 0; index < std::size(kPartLists); ++index) {
        EXPECT_TRUE(partFound[index]) << kPartLists[index].document << " has no list in '" << kPartLists[index].words
                                      << "' (" << kPartLists[index].why << ")";
    }
}

// The sentences that state a fact of the table: "{}" is where their list stands.
TEST(DocFormatLists, EachStatementListsTheRowsThatItConcerns) {
    struct Statement {
        std::string_view document;
        std::string_view words;
        bool FormatRow::*has;
    };
    const Statement statements[] = {
        {"docs/cli.md", "usage error. F is {}; without `--format` OUT's", &FormatRow::merges},
        {"docs/cli.md", "(`merge writes {}, not legacy", &FormatRow::merges},
        {"docs/cli.md", "in no period. It applies to {}, in a single export", &FormatRow::periodOptions},
        {"docs/cli.md", "(`--from and --to need {}`)", &FormatRow::periodOptions},
        {"docs/mavrix-cli.1", "), in {}, each record once with the backup", &FormatRow::merges},
        {"docs/mavrix-cli.1", "and the formats {}. .TP", &FormatRow::merges},
        {"docs/mavrix-cli.1", "error that says which. The {} formats take them", &FormatRow::periodOptions},
        {"docs/formats.md", "[the command reference](cli.md)), {} hold only the data records", &FormatRow::periodOptions},
    };
    for (const Statement& statement : statements) {
        SCOPED_TRACE(std::string(statement.document) + ": " + std::string(statement.words));
        const std::string prose = Prose(statement.document);
        bool found = false;
        for (const NameList& list : NameLists(prose)) {
            if (!Surround(statement.words, list, prose)) continue;
            found = true;
            EXPECT_EQ(list.names, NamesOf(statement.has));
        }
        EXPECT_TRUE(found) << "no such sentence";
    }

    // The names of --format in backquotes, each with what it writes between them.
    const std::string cli = Prose("docs/cli.md");
    const std::size_t begin = cli.find("`--format` is "), end = cli.find("(see [the formats](formats.md))", begin);
    ASSERT_NE(end, std::string::npos);
    const std::string sentence = cli.substr(begin, end - begin);
    std::vector<std::string> quoted;
    const std::regex word("`([a-z]+)`");
    for (auto match = std::sregex_iterator(sentence.begin(), sentence.end(), word); match != std::sregex_iterator(); ++match) {
        quoted.push_back((*match)[1]);
    }
    EXPECT_EQ(quoted, NamesOf()) << sentence;
}

TEST(DocFormatLists, TheExtensionsAreTheTables) {
    const std::string cli = Prose("docs/cli.md");
    // The formats that OUT's extension asks for: "`.ndjson` and `.jsonl` ndjson".
    std::vector<std::string> byExtension;
    for (const FormatRow& row : ExportFormats()) {
        if (!row.chosenByExtension) continue;
        std::vector<std::string> extensions;
        for (const std::string_view extension : row.extensions) extensions.push_back("`" + std::string(extension) + "`");
        byExtension.push_back(InWords(extensions, "and") + " " + std::string(row.name));
    }
    std::string listed;
    for (const std::string& choice : byExtension) listed += (listed.empty() ? "" : ", ") + choice;
    EXPECT_NE(cli.find("letter case aside: " + listed + "; it is csv"), std::string::npos) << listed;

    // A batch export's outputs: each first extension once, with the formats that share it.
    std::vector<std::pair<std::string, std::vector<std::string>>> outputs;
    for (const FormatRow& row : ExportFormats()) {
        const std::string extension(row.extensions.front());
        auto found = std::find_if(outputs.begin(), outputs.end(), [&](const auto& output) { return output.first == extension; });
        if (found == outputs.end()) found = outputs.insert(outputs.end(), {extension, {}});
        found->second.emplace_back(row.name);
    }
    std::string named;
    for (const auto& [extension, names] : outputs) {
        named += (named.empty() ? "`" : ", `") + extension + "`";
        if (names.size() > 1) named += " for " + InWords(names, "and");
    }
    EXPECT_NE(cli.find("plus the format's extension (" + named + ")."), std::string::npos) << named;
}

// The Windows program's save types, in the words of its documents, its About box and its
// menu's status line.
TEST(DocFormatLists, TheWindowsTextsNameEverySaveType) {
    struct Words {
        ExportFormat format;
        std::string_view words;
    };
    constexpr Words kSaveTypeWords[] = {
        {ExportFormat::legacy, "the legacy CSV"}, {ExportFormat::csv, "a UTF-8 CSV for spreadsheets"},
        {ExportFormat::json, "JSON"},             {ExportFormat::html, "a web page with charts"},
        {ExportFormat::sqlite, "a SQLite database"},
    };
    std::vector<std::string> words, labels, extensions;
    for (const FormatRow& row : ExportFormats()) {
        if (!row.saveType) continue;
        const auto found = std::find_if(std::begin(kSaveTypeWords), std::end(kSaveTypeWords),
                                        [&](const Words& entry) { return entry.format == row.format; });
        ASSERT_NE(found, std::end(kSaveTypeWords)) << "no words for the save type of " << row.name;
        words.emplace_back(found->words);
        labels.emplace_back(row.saveType->label);
        extensions.push_back("`" + std::string(row.saveType->pattern.substr(1)) + "`");
    }
    const std::string types = InWords(words, "or");
    const struct {
        std::string_view document;
        std::string before, after;
    } sentences[] = {
        {"docs/windows-program.md", "Mavrix writes ", "; its *Files of type* list"},
        {"packaging/README-windows.txt", "and the export as ", "."},
        {"app/resource.rc", "Report of the Palm backup copy, and export as ", "\""},
        {"app/resource.rc", "Write the data records as ", "\\nExport Data\""},
    };
    for (const auto& sentence : sentences) {
        EXPECT_NE(Prose(sentence.document).find(sentence.before + types + sentence.after), std::string::npos)
            << sentence.document << ": expected " << sentence.before << types << sentence.after;
    }

    const std::string page = Prose("docs/windows-program.md");
    std::string extensionList;
    for (const std::string& extension : extensions) extensionList += (extensionList.empty() ? "" : ", ") + extension;
    EXPECT_NE(page.find("gets the chosen type's (" + extensionList + ")."), std::string::npos) << extensionList;

    // The table of types: a row per type, its label first.
    const std::string text = test_support::ReadWholeFile(MAVRIX_SOURCE_DIR "/docs/windows-program.md");
    std::size_t at = text.find("\n| Type | Writes |\n|---|---|\n");
    ASSERT_NE(at, std::string::npos);
    at = text.find("\n|---|---|\n", at) + std::string_view("\n|---|---|\n").size();
    std::vector<std::string> rows;
    while (text.compare(at, 2, "| ") == 0) {
        std::string label = text.substr(at + 2, text.find(" |", at) - at - 2);
        label = label.substr(0, label.find(" (the first, chosen when the dialog opens)"));
        rows.push_back(label);
        at = text.find('\n', at) + 1;
    }
    EXPECT_EQ(rows, labels);
}

}  // namespace
