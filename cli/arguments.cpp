#include "cli/arguments.h"

#include "cli/format_texts.h"
#include "output/formats.h"

namespace {

struct Option {
    std::string name;                  // "--format"
    std::optional<std::string> value;  // its value, for an option that takes one
};

bool TakesValue(std::string_view name) { return name == "--format" || name == "--delimiter" || name == "--output-dir"; }

// Applies an option of `export`; the problem, or nothing.
std::optional<std::string> ApplyExportOption(const Option& option, Arguments& parsed, bool& csvOnly) {
    const std::string& value = option.value.value_or("");
    if (option.name == "--format") {
        const auto format = ExportFormatNamed(value);
        if (!format) return "unknown format '" + value + "' (" + FormatNames() + ")";
        parsed.options.format = *format;
    } else if (option.name == "--delimiter") {
        if (value.size() != 1 || !IsCsvDelimiter(value[0])) {
            return "--delimiter takes one ASCII character other than a double quote, CR or LF";
        }
        parsed.options.delimiter = value[0];
        csvOnly = true;
    } else if (option.name == "--no-header") {
        parsed.options.header = false;
        csvOnly = true;
    } else if (option.name == "--bom") {
        parsed.options.byteOrderMark = true;
        csvOnly = true;
    } else if (option.name == "--output-dir") {
        if (value.empty()) return "--output-dir needs a folder";
        parsed.outputFolder = value;
    } else {
        return "unknown option '" + option.name + "' for export";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Command> CommandNamed(std::string_view name) {
    if (name == "report") return Command::report;
    if (name == "export") return Command::exportData;
    if (name == "check") return Command::check;
    if (name == "help") return Command::help;
    return std::nullopt;
}

std::optional<std::string> ParseArguments(std::span<const std::string_view> args, Arguments& parsed) {
    std::vector<Option> options;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string_view arg = args[index];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positionals.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            parsed.help = true;
        } else if (arg == "-V" || arg == "--version") {
            parsed.version = true;
        } else if (arg.substr(0, 2) != "--") {
            return "unknown option '" + std::string(arg) + "'";
        } else {
            Option option;
            const std::size_t equals = arg.find('=');
            option.name = std::string(arg.substr(0, equals));
            if (equals != std::string_view::npos) option.value = std::string(arg.substr(equals + 1));
            if (TakesValue(option.name) && !option.value) {
                if (index + 1 == args.size()) return option.name + " needs a value";
                option.value = std::string(args[++index]);
            } else if (!TakesValue(option.name) && option.value) {
                return option.name + " takes no value";
            }
            options.push_back(std::move(option));
        }
    }
    if (parsed.version || (parsed.help && positionals.empty())) return std::nullopt;
    if (positionals.empty()) return "no command given";
    const auto command = CommandNamed(positionals.front());
    if (!command) return "unknown command '" + positionals.front() + "'";
    parsed.command = *command;
    parsed.files.assign(positionals.begin() + 1, positionals.end());
    if (parsed.help) return std::nullopt;  // the command's help, whatever else was given

    if (parsed.command != Command::exportData && !options.empty()) {
        return positionals.front() + " takes no option '" + options.front().name + "'";
    }
    bool csvOnly = false;
    for (const Option& option : options) {
        if (auto problem = ApplyExportOption(option, parsed, csvOnly)) return problem;
    }
    if (csvOnly && !FormatRowOf(parsed.options.format).csvOptions) {
        return "--delimiter, --no-header and --bom need " + CsvOptionFormats();
    }
    switch (parsed.command) {
        case Command::report:
            if (parsed.files.size() != 1) return "report takes one FILE";
            break;
        case Command::exportData:
            if (parsed.outputFolder && parsed.files.empty()) return "export --output-dir takes one FILE or more";
            if (!parsed.outputFolder && parsed.files.size() != 2) return "export takes FILE and OUT";
            break;
        case Command::check:
            if (parsed.files.empty()) return "check takes one FILE or more";
            break;
        case Command::help:
            if (parsed.files.size() > 1) return "help takes one COMMAND at most";
            if (!parsed.files.empty()) {
                const auto topic = CommandNamed(parsed.files.front());
                if (!topic) return "unknown command '" + parsed.files.front() + "'";
                parsed.helpTopic = *topic;
            }
            break;
        case Command::none:
            break;
    }
    return std::nullopt;
}
