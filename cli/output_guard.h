// What mavrix-cli will not write over unasked, and the note for an OUT whose name chose no
// format. An OUT that is one of the inputs is refused before these, --force or not.
#pragma once

#include <optional>
#include <string>

#include "output/export_options.h"

// What the command line says of OUT.
struct OutputChoice {
    bool force = false;        // --force: OUT is replaced whatever it is
    bool formatGiven = false;  // --format: OUT's name did not choose the format
};

// What an existing OUT is that is replaced only with --force, after its name: "is a Palm
// database", "is a SQLite database that Mavrix did not write", "could not be read to tell
// what it is (REASON)"; nothing for a file Mavrix may replace, and always with --force.
std::optional<std::string> KeptOutput(const std::string& out, const OutputChoice& choice);

// Why the OUT of an export or a merge is left alone, the whole message: a file that
// KeptOutput names, or, without --format, a name of a Palm database (.pdb), which no
// format writes. Nothing when it may be written.
std::optional<std::string> RefusedOutput(const std::string& out, const OutputChoice& choice);

// "x.tsv: written as csv, ..." for an OUT whose extension no format has (without
// --format); nothing for another, for a name without an extension and for -.
std::optional<std::string> FormatNote(const std::string& out, const OutputChoice& choice, ExportFormat format);
