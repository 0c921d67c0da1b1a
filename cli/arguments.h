// The command line of mavrix-cli, in the common form: a command, its options anywhere
// (--name=value or --name value), "--" ending the options, -h/--help and -V/--version
// anywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/export_options.h"

enum class Command { none, report, exportData, check, help };

struct Arguments {
    Command command = Command::none;
    bool help = false;     // -h or --help: the help of the command, or of the tool
    bool version = false;  // -V or --version
    Command helpTopic = Command::none;  // help COMMAND
    ExportOptions options;
    std::optional<std::string> outputFolder;  // export --output-dir
    std::vector<std::string> files;
};

// The arguments after the program's name; the problem of a usage error, or nothing.
std::optional<std::string> ParseArguments(std::span<const std::string_view> args, Arguments& parsed);

// "report", "export", "check", "help".
std::optional<Command> CommandNamed(std::string_view name);
