// The texts of mavrix-cli that list the export formats, made from their table
// (output/formats.h) so that the help and the messages name every format there is.
#pragma once

#include <string>

// Every format's name, in the table's order: "legacy, csv, json, ndjson or html".
std::string FormatNames();

// The names of the formats that a merge writes: "csv, json, ndjson or html".
std::string MergeFormatNames();

// Which format each extension of OUT asks for: ".csv csv, .json json, .ndjson or .jsonl
// ndjson, .html or .htm html".
std::string FormatsByExtension();

// How to ask for a format that the csv options apply to: "--format=csv".
std::string CsvOptionFormats();

// How to ask for a format that --from and --to apply to: "--format=csv, --format=json, ...".
std::string PeriodOptionFormats();

// The extensions of a batch export's outputs, each once: ".csv, .json, .ndjson, .html".
std::string OutputExtensionList();

// The lines of the tool's help under "Formats (--format=F):": each format's name and what
// the help says of it.
std::string FormatsHelp();
