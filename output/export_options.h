// Which format an export writes (output/formats.h says what each is), the settings of the
// csv format, and the period of the data records kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CheckFinding;
class TrackProfile;

enum class ExportFormat { legacy, csv, json, ndjson, html, sqlite, sql, fhir };

struct ExportOptions {
    ExportFormat format = ExportFormat::legacy;
    // csv only:
    char delimiter = ',';
    bool header = true;
    bool byteOrderMark = false;
    bool status = false;  // a last column "status": empty for a whole record, "cut" for a cut one
    bool units = false;   // a header of a track with a unit names it: "Weight [kg]"
    // Every format but legacy: the first and the last day number kept, both included
    // (DayNumberOfDate of decode/exact_values.h); none for an open end.
    std::optional<std::int64_t> fromDay;
    std::optional<std::int64_t> toDay;
    // The findings of the check made along the export's walk of one database, whole by its
    // end (database/check.h), for the formats that list them; null where none is made.
    const std::vector<CheckFinding>* checkFindings = nullptr;
    // The track profile (database/track_profile.h) whose facts the table's columns carry
    // (TableColumn::facts), or null.
    const TrackProfile* profile = nullptr;
    // fhir only: the patient's name as given, for the Patient; empty: it has none.
    std::string patientName;
    // html only: the page's title and heading as given; empty: the database's name. And
    // whether the data table is printed though it was not opened on screen.
    std::string title;
    bool printTable = false;
};

// Whether the export keeps only the data records of a period.
inline bool HasPeriod(const ExportOptions& options) { return options.fromDay || options.toDay; }

// Whether `c` may separate the fields of the csv format: any ASCII character but NUL, a
// double quote, CR and LF.
inline bool IsCsvDelimiter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte < 0x80 && c != '"' && c != '\r' && c != '\n';
}
