/*
 * Walks the table of export formats and turns its rows into text for help and messages, so the
 * wording follows the table without an edit here. Lists of alternatives go through InWords, while
 * the extension texts are joined by commas and the format help is laid out in columns.
 */
#include "cli/format_texts.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "output/formats.h"

namespace {

// "a", "a or b", "a, b or c".
std::string InWords(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Of three items, index 1 gets ", " and index 2, the last, gets " or ". A single item has
        // no separator, and an empty list gives an empty text.
        if (index > 0) text += index + 1 == items.size() ? " or " : ", ";
        text += items[index];
    }
    return text;
}

}  // namespace

std::string FormatNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : ExportFormats()) names.emplace_back(row.name);
    return InWords(names);
}

std::string MergeFormatNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : ExportFormats()) {
        if (row.merges) names.emplace_back(row.name);
    }
    return InWords(names);
}

std::string FormatsByExtension() {
    std::vector<std::string> choices;
    for (const FormatRow& row : ExportFormats()) {
        if (!row.chosenByExtension) continue;
        std::vector<std::string> extensions(row.extensions.begin(), row.extensions.end());
        choices.push_back(InWords(extensions) + " " + std::string(row.name));
    }
    std::string text;
    for (const std::string& choice : choices) text += (text.empty() ? "" : ", ") + choice;
    return text;
}

std::string CsvOptionFormats() {
    std::vector<std::string> options;
    for (const FormatRow& row : ExportFormats()) {
        if (row.csvOptions) options.push_back("--format=" + std::string(row.name));
    }
    return InWords(options);
}

std::string PeriodOptionFormats() {
    std::vector<std::string> options;
    for (const FormatRow& row : ExportFormats()) {
        if (row.periodOptions) options.push_back("--format=" + std::string(row.name));
    }
    return InWords(options);
}

std::string OutputExtensionList() {
    std::vector<std::string> extensions;
    for (const FormatRow& row : ExportFormats()) {
        const std::string extension(row.extensions.front());
        // Formats may share a first extension; the linear search drops the repeat and keeps the
        // table's order, which a sorted set would lose.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
            extensions.push_back(extension);
        }
    }
    std::string text;
    for (const std::string& extension : extensions) text += (text.empty() ? "" : ", ") + extension;
    return text;
}

std::string FormatsHelp() {
    // The name in the first 20 columns and the text after them, as the commands above it.
    constexpr std::size_t kTextColumn = 20;
    const std::string indent(kTextColumn, ' ');
    std::string text;
    for (const FormatRow& row : ExportFormats()) {
        std::string line = "  " + std::string(row.name);
        // Two spaces lead the name, so 17 characters make 19 and still leave a space before the
        // text, while 18 fill all 20 columns and push the text to the next line.
        if (line.size() < kTextColumn) {
            line.resize(kTextColumn, ' ');
        } else {
            text += line + "\n";  // a long name has a line of its own
            line = indent;
        }
        for (const std::string_view helpLine : row.helpLines) {
            text += line;
            text += helpLine;
            text += '\n';
            // Only the first help line can share a line with the name; the others start in the
            // text column.
            line = indent;
        }
    }
    return text;
}
