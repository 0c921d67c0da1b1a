// The table of export formats: every row found by its format and by its name, and file
// names and save types that agree with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "output/formats.h"

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

TEST(Formats, EachRowIsFoundByItsFormatAndByItsName) {
    for (const FormatRow& row : ExportFormats()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(&FormatRowOf(row.format), &row);  // no two rows of one format
        EXPECT_EQ(ExportFormatNamed(row.name), row.format);  // no two rows of one name
        EXPECT_NE(row.makeFormatter == nullptr, row.makeFileFormatter == nullptr);  // a stream's or a file's
        EXPECT_FALSE(row.helpLines.empty());
    }
}

TEST(Formats, NamesAreTakenExactly) {
    using namespace std::string_view_literals;
    for (const std::string_view name : {""sv, "xml"sv, "CSV"sv, "Json"sv, " html"sv, "html "sv, "legacy\0"sv}) {
        EXPECT_EQ(ExportFormatNamed(name), std::nullopt) << '\'' << name << '\'';
    }
}

// A batch export names its outputs with the first extension, and the save dialog gives a
// name typed without one its type's pattern: they must name the same kind of file.
TEST(Formats, ExtensionsAndSavePatternsAgree) {
    for (const FormatRow& row : ExportFormats()) {
        SCOPED_TRACE(std::string(row.name));
        ASSERT_FALSE(row.extensions.empty());
        for (const std::string_view extension : row.extensions) {
            EXPECT_TRUE(extension.size() > 1 && extension[0] == '.' &&
                        extension.find_first_of("/\\*?") == std::string_view::npos)
                << extension;
        }
        if (!row.saveType) continue;
        EXPECT_FALSE(row.saveType->label.empty());
        const std::string pattern = Lowered(row.saveType->pattern);  // letter case aside, as on Windows
        EXPECT_TRUE(pattern.starts_with('*') &&
                    std::any_of(row.extensions.begin(), row.extensions.end(),
                                [&](std::string_view extension) { return pattern.substr(1) == Lowered(extension); }))
            << row.saveType->pattern;
    }
}

}  // namespace
