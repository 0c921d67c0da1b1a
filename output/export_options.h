// Which format an export writes (output/formats.h says what each is), and the settings of
// the csv format.
#pragma once

#include <optional>
#include <string_view>

enum class ExportFormat { legacy, csv, json, ndjson, html };

struct ExportOptions {
    ExportFormat format = ExportFormat::legacy;
    // csv only:
    char delimiter = ',';
    bool header = true;
    bool byteOrderMark = false;
};

// Whether `c` may separate the fields of the csv format: any ASCII character but NUL, a
// double quote, CR and LF.
inline bool IsCsvDelimiter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte < 0x80 && c != '"' && c != '\r' && c != '\n';
}
