/*
 * Holds the table of export formats and answers lookups in it by enum value, by file name and by
 * command-line name. The table is built once, and the lookups walk it from front to back and hand
 * out a reference, an enum value or a yes or no, so what is known of a format stays in its row. A
 * row also carries a pointer to the function that makes its formatter, which ties the lookups to
 * the code that writes the output. The order of the rows matters beyond display: the first one is
 * the fallback of FormatRowOf, and it decides between extensions of equal length.
 */
#include "output/formats.h"

#include <algorithm>
#include <array>

// Each defined at the end of its format's own file.
std::unique_ptr<ExportFormatter> MakeLegacyCsvFormatter(const ExportOptions&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeCsvFormatter(const ExportOptions&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeJsonFormatter(const ExportOptions&, PieceWriter&);
// Builds the same JsonFormatter class as MakeJsonFormatter, with its linesOnly flag true, so a
// change to that class touches both formats.
std::unique_ptr<ExportFormatter> MakeNdjsonFormatter(const ExportOptions&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeHtmlFormatter(const ExportOptions&, PieceWriter&);
// Takes a file instead of a PieceWriter, so it does not fit FormatterFactory: its row leaves
// makeFormatter null and sets makeFileFormatter. The other rows do the reverse, so a caller has to
// test which pointer is set before calling it.
std::unique_ptr<ExportFormatter> MakeSqliteFormatter(const ExportOptions&, const NamedNewFile&);
std::unique_ptr<ExportFormatter> MakeSqlFormatter(const ExportOptions&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeFhirFormatter(const ExportOptions&, PieceWriter&);

std::span<const FormatRow> ExportFormats() {
    // Made on first use: nothing may ask for it before it is there.
    static const std::array rows = {
        FormatRow{
            .format = ExportFormat::legacy,
            .name = "legacy",
            .extensions = {".csv"},
            .chosenByExtension = false,  // the handheld's own CSV only when asked for
            .saveType = SaveType{"Comma Separated Value File", "*.CSV"},
            .csvOptions = false,
            .periodOptions = false,  // the Windows program's export, always whole
            .merges = false,         // no room for the sources
            .helpLines = {"the Windows program's CSV, a header line with the track names,",
                          "then one line per live data record, CR LF; reals cut to four",
                          "decimals, whole hours blank, local dates, as the handheld shows"},
            .makeFormatter = MakeLegacyCsvFormatter,
        },
        FormatRow{
            .format = ExportFormat::csv,
            .name = "csv",
            .extensions = {".csv"},
            .chosenByExtension = true,
            // A spreadsheet program takes a UTF-8 file without the mark for its legacy code page.
            .saveType = SaveType{"CSV for spreadsheets, UTF-8 (*.csv)", "*.csv", true},
            .csvOptions = true,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"standard CSV in UTF-8: a header line 'date' and the track keys,",
                          "calendar dates (YYYY-MM-DD), exact values, empty fields for",
                          "values not set; --delimiter=C another delimiter than ',',",
                          "--no-header without the header line, --bom with a byte order mark,",
                          "--status with a last column 'status', 'cut' for a record cut short"},
            .makeFormatter = MakeCsvFormatter,
        },
        FormatRow{
            .format = ExportFormat::json,
            .name = "json",
            .extensions = {".json"},
            .chosenByExtension = true,
            .saveType = SaveType{"JSON (*.json)", "*.json"},
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"one JSON object: the database, the summary, the tracks, records"},
            .makeFormatter = MakeJsonFormatter,
        },
        FormatRow{
            .format = ExportFormat::ndjson,
            .name = "ndjson",
            .extensions = {".ndjson", ".jsonl"},
            .chosenByExtension = true,
            .saveType = std::nullopt,
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"one JSON object per data record and line"},
            .makeFormatter = MakeNdjsonFormatter,
        },
        FormatRow{
            .format = ExportFormat::html,
            .name = "html",
            .extensions = {".html", ".htm"},
            .chosenByExtension = true,
            .saveType = SaveType{"Web page with charts (*.html)", "*.html"},
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"one web page: a chart of every track and the data table, self-",
                          "contained (no script, nothing fetched), for the screen and print"},
            .makeFormatter = MakeHtmlFormatter,
        },
        FormatRow{
            .format = ExportFormat::sqlite,
            .name = "sqlite",
            .extensions = {".sqlite", ".sqlite3", ".db"},
            .chosenByExtension = true,
            .saveType = SaveType{"SQLite database (*.sqlite)", "*.sqlite"},
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"a SQLite 3 database: tables sources, tracks, choices and records",
                          "(a typed column per track), the view observations; OUT a file"},
            .makeFormatter = nullptr,
            .makeFileFormatter = MakeSqliteFormatter,
        },
        FormatRow{
            .format = ExportFormat::sql,
            .name = "sql",
            .extensions = {".sql"},
            .chosenByExtension = true,
            .saveType = std::nullopt,
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"the same tables as SQL text, for SQLite, DuckDB, PostgreSQL"},
            .makeFormatter = MakeSqlFormatter,
        },
        FormatRow{
            .format = ExportFormat::fhir,
            .name = "fhir",
            .extensions = {".fhir.json"},
            .chosenByExtension = true,
            .saveType = std::nullopt,
            .csvOptions = false,
            .periodOptions = true,
            .merges = true,
            .helpLines = {"a FHIR R4 Bundle (JSON) for a health record: a Patient, an",
                          "Observation per value, a Provenance; --patient-name=TEXT"},
            .makeFormatter = MakeFhirFormatter,
        },
    };
    // The span points into the static array and copies nothing, so rows and references taken from
    // it stay good after the call.
    return rows;
}

const FormatRow& FormatRowOf(ExportFormat format) {
    const std::span<const FormatRow> rows = ExportFormats();
    for (const FormatRow& row : rows) {
        if (row.format == format) return row;
    }
    // The table is never empty, so front() is valid; it is the legacy row. An ExportFormat added
    // without a row would end here too and pass for legacy, so add both together.
    return rows.front();  // not a value of ExportFormat
}

namespace {

// Whether `path` ends with `extension` (letter case aside) after a name of one character or more.
bool HasExtension(std::string_view path, std::string_view extension) {
    // Changes only ASCII letters, whatever the locale, and leaves the bytes of UTF-8 characters
    // alone. Only the path goes through it, so the extensions in the table must be written in
    // lower case: ".CSV" in a row would match no name.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The size test comes first because the step back from path.end() would otherwise leave the
    // string. It is strict, so ".csv" alone (4 against 4) does not match, while "a.csv" (5 against
    // 4) does.
    return path.size() > extension.size() &&
           std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [&](char a, char b) { return a == lower(b); });
}

}  // namespace

// Ignores chosenByExtension, unlike FormatOfFileName: "a.csv" fits both the legacy and the csv
// row.
bool HasExtensionOf(const FormatRow& row, std::string_view path) {
    return std::any_of(row.extensions.begin(), row.extensions.end(),
                       [&](std::string_view extension) { return HasExtension(path, extension); });
}

std::optional<ExportFormat> FormatOfFileName(std::string_view path) {
    std::optional<ExportFormat> chosen;
    std::size_t longest = 0;
    for (const FormatRow& row : ExportFormats()) {
        // Without this skip "a.csv" would give legacy, whose row comes first, as csv's extension
        // is no longer than legacy's.
        if (!row.chosenByExtension) continue;
        for (const std::string_view extension : row.extensions) {
            // For "Visit.FHIR.json" the json row matches first with 5 characters, then fhir
            // replaces it with the 10 of ".fhir.json", so the result does not hang on which row
            // comes first. At equal length the earlier row stays.
            if (extension.size() > longest && HasExtension(path, extension)) {
                chosen = row.format;
                longest = extension.size();
            }
        }
    }
    return chosen;
}

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
    for (const FormatRow& row : ExportFormats()) {
        if (row.name == name) return row.format;
    }
    // An unknown name gives nothing rather than the first row, so the caller can tell a mistyped
    // format from legacy.
    return std::nullopt;
}
