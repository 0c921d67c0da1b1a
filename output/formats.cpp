#include "output/formats.h"

#include <array>

// Each defined at the end of its format's own file.
std::unique_ptr<ExportFormatter> MakeLegacyCsvFormatter(const ExportOptions&, const DatabaseSession&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeCsvFormatter(const ExportOptions&, const DatabaseSession&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeJsonFormatter(const ExportOptions&, const DatabaseSession&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeNdjsonFormatter(const ExportOptions&, const DatabaseSession&, PieceWriter&);
std::unique_ptr<ExportFormatter> MakeHtmlFormatter(const ExportOptions&, const DatabaseSession&, PieceWriter&);

std::span<const FormatRow> ExportFormats() {
    // Made on first use: nothing may ask for it before it is there.
    static const std::array rows = {
        FormatRow{
            .format = ExportFormat::legacy,
            .name = "legacy",
            .extensions = {".csv"},
            .saveType = SaveType{"Comma Separated Value File", "*.CSV"},
            .csvOptions = false,
            .helpLines = {"the default: the Windows program's CSV, a header line with the",
                          "track names, then one line per live data record, CR LF"},
            .makeFormatter = MakeLegacyCsvFormatter,
        },
        FormatRow{
            .format = ExportFormat::csv,
            .name = "csv",
            .extensions = {".csv"},
            .saveType = SaveType{"CSV for spreadsheets, UTF-8 (*.csv)", "*.csv"},
            .csvOptions = true,
            .helpLines = {"standard CSV in UTF-8: a header line 'date' and the track keys,",
                          "calendar dates (YYYY-MM-DD), exact values, empty fields for",
                          "values not set; --delimiter=C another delimiter than ',',",
                          "--no-header without the header line, --bom with a byte order mark"},
            .makeFormatter = MakeCsvFormatter,
        },
        FormatRow{
            .format = ExportFormat::json,
            .name = "json",
            .extensions = {".json"},
            .saveType = SaveType{"JSON (*.json)", "*.json"},
            .csvOptions = false,
            .helpLines = {"one JSON object: the database, the summary, the tracks, records"},
            .makeFormatter = MakeJsonFormatter,
        },
        FormatRow{
            .format = ExportFormat::ndjson,
            .name = "ndjson",
            .extensions = {".ndjson"},
            .saveType = std::nullopt,
            .csvOptions = false,
            .helpLines = {"one JSON object per data record and line"},
            .makeFormatter = MakeNdjsonFormatter,
        },
        FormatRow{
            .format = ExportFormat::html,
            .name = "html",
            .extensions = {".html"},
            .saveType = SaveType{"Web page with charts (*.html)", "*.html"},
            .csvOptions = false,
            .helpLines = {"one web page: a chart of every track and the data table, self-",
                          "contained (no script, nothing fetched), for the screen and print"},
            .makeFormatter = MakeHtmlFormatter,
        },
    };
    return rows;
}

const FormatRow& FormatRowOf(ExportFormat format) {
    const std::span<const FormatRow> rows = ExportFormats();
    for (const FormatRow& row : rows) {
        if (row.format == format) return row;
    }
    return rows.front();  // not a value of ExportFormat
}

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
    for (const FormatRow& row : ExportFormats()) {
        if (row.name == name) return row.format;
    }
    return std::nullopt;
}
