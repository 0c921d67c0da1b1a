// The export formats, one row each: the one place that says what a format is called, how
// its files are named, how the Windows program offers it, what the help says of it and
// how its formatter is made. Adding a format is adding its ExportFormat, its row and the
// file of its formatter.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/export_options.h"

class ExportFormatter;
class PieceWriter;
struct NamedNewFile;

// Makes a format's formatter (output/formatter.h); it lives in the format's own file.
using FormatterFactory = std::unique_ptr<ExportFormatter> (*)(const ExportOptions& options, PieceWriter& out);

// Makes the formatter of a format that a library writes into a file of its own (sqlite):
// it writes the new file of a ReplacingFile, which exists and is empty.
using FileFormatterFactory = std::unique_ptr<ExportFormatter> (*)(const ExportOptions& options,
                                                                  const NamedNewFile& file);

// A type of the Windows program's save dialog.
struct SaveType {
    std::string_view label;    // its line in the list of types: "JSON (*.json)"
    std::string_view pattern;  // the names it shows; a name typed without an extension gets its extension
    bool byteOrderMark = false;  // written with the UTF-8 byte order mark (csv: spreadsheets want it)
};

struct FormatRow {
    ExportFormat format;
    std::string_view name;                     // on the command line: --format=NAME
    std::vector<std::string_view> extensions;  // of its files, with the dot; the first names a batch export's outputs
    bool chosenByExtension;                    // an OUT of one of its extensions asks for it
    std::optional<SaveType> saveType;          // none: the save dialog does not offer it
    bool csvOptions;                           // --delimiter, --no-header, --bom and --status apply to it
    bool periodOptions;                        // --from and --to apply to it
    bool merges;                               // a merged timeline can be written in it, with each record's source
    std::vector<std::string_view> helpLines;   // what the tool's help says of it, a line each
    FormatterFactory makeFormatter;                 // the formatter of a stream of bytes, or
    FileFormatterFactory makeFileFormatter = nullptr;  // of a file: OUT must be a file, not standard output
};

// Every format, in the order that the help, the messages and the save dialog list them.
std::span<const FormatRow> ExportFormats();

// The row of `format`.
const FormatRow& FormatRowOf(ExportFormat format);

// The format that an OUT named `path` asks for: of the rows chosen by an extension, the one
// with the longest extension that the name ends with (letter case aside), so that
// "visit.fhir.json" is fhir and "visit.json" json; nothing for another extension or none.
std::optional<ExportFormat> FormatOfFileName(std::string_view path);

// Whether `path` has one of the row's extensions (letter case aside).
bool HasExtensionOf(const FormatRow& row, std::string_view path);

// The format whose name is `name` ("legacy", "csv", ...; the case counts), or nothing.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
