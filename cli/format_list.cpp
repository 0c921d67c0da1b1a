/*
 * Builds the list from the format table's rows alone, so a row added there appears here too.
 */
#include "cli/format_list.h"

#include <string_view>
#include <utility>

#include "output/formats.h"

std::string FormatListText() {
    std::string text;
    for (const FormatRow& row : ExportFormats()) {
        text += row.name;
        text += '\t';
        for (std::size_t index = 0; index < row.extensions.size(); ++index) {
            if (index > 0) text += ' ';
            text += row.extensions[index];
        }
        text += '\t';
        // The order here is the order of the words in the third field.
        const std::pair<bool, std::string_view> words[] = {
            {row.merges, "merge"},
            {row.csvOptions, "csv-options"},
            {row.periodOptions, "period"},
            {row.chosenByExtension, "by-extension"},
            {row.makeFileFormatter != nullptr, "file"},
        };
        // Follows the words written, not the position: a row with only "period" gives no leading
        // blank for the two words skipped.
        bool first = true;
        for (const auto& [applies, word] : words) {
            if (!applies) continue;
            if (!first) text += ' ';
            text += word;
            first = false;
        }
        text += '\n';
    }
    return text;
}
