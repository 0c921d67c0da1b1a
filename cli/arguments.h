// The command line of mavrix-cli, in the common form: a command, its options anywhere
// (--name=value or --name value), "--" ending the options, -h/--help and -V/--version
// anywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/timeline.h"
#include "output/export_options.h"

enum class Command { none, report, exportData, merge, check, info, help };

// What info writes: a layout for people, or the json export's head.
enum class InfoFormat { text, json };

struct Arguments {
    Command command = Command::none;
    bool help = false;     // -h or --help: the help of the command, or of the tool
    bool version = false;  // -V or --version
    bool listFormats = false;  // --list-formats: the table of formats, for scripts
    Command helpTopic = Command::none;  // help COMMAND
    ExportOptions options;
    bool formatGiven = false;                 // --format; without it, OUT's name decides
    bool force = false;                       // --force: OUT replaced whatever it is, but never an input
    std::optional<std::string> warning;       // a line for standard error before the command runs
    std::optional<std::string> outputFolder;  // export --output-dir
    std::optional<std::size_t> jobs;          // export --output-dir --jobs: how many exports at once
    std::optional<std::string> outputFile;    // merge --output or -o
    std::optional<std::string> profileFile;   // export, merge --profile: the track profile, read by main
    std::vector<TrackRename> renames;         // merge --rename=OLD=NEW, in the order given
    bool verbose = false;                     // merge --verbose: each replaced record said too
    InfoFormat infoFormat = InfoFormat::text;  // info --format
    std::vector<std::string> files;
};

// The arguments after the program's name; the problem of a usage error, or nothing.
std::optional<std::string> ParseArguments(std::span<const std::string_view> args, Arguments& parsed);

// "report", "export", "merge", "check", "info", "help".
std::optional<Command> CommandNamed(std::string_view name);
