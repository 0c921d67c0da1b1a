// `mavrix-cli --list-formats`: the table of export formats (output/formats.h) for scripts
// (the bash completion, the tools that compare outputs and check packages), so that none
// of them keeps a list of its own.
#pragma once

#include <string>

// One line per format, in the table's order, three fields separated by a tab: the name,
// its extensions (separated by blanks, the first naming a batch export's outputs), and
// the words that apply to it, separated by blanks, of
//   merge         merge writes it
//   csv-options   --delimiter, --no-header, --bom and --status apply to it
//   period        --from and --to apply to it
//   by-extension  an OUT of one of its extensions asks for it
//   file          it is written into a file: OUT cannot be standard output
// "csv\t.csv\tmerge csv-options period by-extension\n...".
std::string FormatListText();
