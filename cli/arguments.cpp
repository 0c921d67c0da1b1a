/*
 * Turns the command line into Arguments, or into the text of the first problem found.
 * ParseArguments first sorts the arguments into options and positionals, knowing only which
 * options exist and which take a value. The first positional then names the command, which decides
 * how the collected options are applied: info has its own small set, export and merge share one,
 * and the other commands take none. What depends on several options or on the output format is
 * checked last, because options may come in any order and the format may follow from OUT's name.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>

#include "cli/format_texts.h"
#include "cli/output_stream.h"
#include "output/export_period.h"
#include "output/formats.h"

namespace {

struct Option {
    std::string name;                  // "--format"
    std::optional<std::string> value;  // its value, for an option that takes one
    std::string given;                 // as the line spells it, for messages: "-o" for --output
};

// The long options; -h/--help and -V/--version are read apart, anywhere on the line.
struct OptionRow {
    std::string_view name;
    bool takesValue;
};
// The parser accepts a long option only if it has a row here, and takesValue decides whether it
// may consume the next argument. A row also needs a branch in ApplyExportOption, which otherwise
// ends in its "unknown option" message.
constexpr OptionRow kOptions[] = {
    {"--format", true}, {"--delimiter", true}, {"--no-header", false}, {"--bom", false},
    {"--status", false},
    {"--from", true}, {"--to", true}, {"--output-dir", true}, {"--output", true},
    {"--force", false}, {"--jobs", true}, {"--rename", true}, {"--verbose", false},
    {"--profile", true}, {"--units", false}, {"--patient-name", true},
    {"--title", true}, {"--print-table", false},
};

const OptionRow* OptionNamed(std::string_view name) {
    for (const OptionRow& row : kOptions) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

bool TakesValue(std::string_view name) {
    const OptionRow* row = OptionNamed(name);
    return row != nullptr && row->takesValue;
}

// How many single-character edits (insert, delete, replace, swap two neighbours) turn `a`
// into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits from the first i characters of `a` to the first j of `b`. Row
    // 0 is all inserts and column 0 all deletes, hence the extra row and column.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of neighbours costs one edit, not two replacements: "--fromat" is 1 away from
            // "--format", by swapping the r and the o.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "unknown option '--fromat'", and the option meant when exactly one is a slip of the
// keys away.
std::string UnknownOption(std::string_view name) {
    std::string text = "unknown option '" + std::string(name) + "'";
    if (name.size() > 32) return text;  // nobody mistypes that much
    constexpr std::size_t kClose = 2;
    // These are read outside kOptions, so they are added by hand to be suggested too.
    std::vector<std::string_view> names = {"--help", "--version", "--list-formats"};
    for (const OptionRow& row : kOptions) names.push_back(row.name);
    // One more than the largest distance accepted, so a candidate 3 or more edits away never
    // becomes the one meant.
    std::size_t best = kClose + 1;
    std::string_view meant;
    bool alone = false;
    for (const std::string_view candidate : names) {
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < best) {
            best = distance;
            meant = candidate;
            alone = true;
        } else if (distance == best) {
            // A tie withdraws the suggestion unless a later candidate is closer still. "--tit" is
            // 2 edits from both "--to" and "--title", so neither is offered.
            alone = false;
        }
    }
    if (alone) text += "; did you mean '" + std::string(meant) + "'?";
    return text;
}

// The formats of info, by their names on the command line.
struct InfoFormatRow {
    std::string_view name;
    InfoFormat format;
};
constexpr InfoFormatRow kInfoFormats[] = {{"text", InfoFormat::text}, {"json", InfoFormat::json}};

// --profile=FILE: the track profile, read by main before the command runs; the problem,
// or nothing.
std::optional<std::string> ApplyProfileOption(const Option& option, Arguments& parsed) {
    // Refuses "--profile=" with nothing after it. When the option is repeated, the last file
    // replaces the earlier ones.
    if (option.value.value_or("").empty()) return "--profile needs a track profile file";
    parsed.profileFile = option.value;
    return std::nullopt;
}

// The options of `info`, of which --format and --profile alone apply to it, and its
// FILEs; the problem, or nothing.
std::optional<std::string> ApplyInfoOptions(const std::vector<Option>& options, Arguments& parsed) {
    for (const Option& option : options) {
        if (option.name == "--profile") {
            if (auto problem = ApplyProfileOption(option, parsed)) return problem;
            continue;
        }
        if (option.name != "--format") return "info takes no option '" + option.given + "'";
        // value_or returns a new string, which the const reference keeps alive until the end of
        // this pass of the loop.
        const std::string& value = option.value.value_or("");
        const auto row = std::find_if(std::begin(kInfoFormats), std::end(kInfoFormats),
                                      [&](const InfoFormatRow& format) { return format.name == value; });
        if (row == std::end(kInfoFormats)) {
            return "unknown format '" + value + "' for info (" + std::string(kInfoFormats[0].name) + " or " +
                   std::string(kInfoFormats[1].name) + ")";
        }
        parsed.infoFormat = row->format;
    }
    // Checked after the options, so a wrong option is reported before a missing FILE.
    if (parsed.files.empty()) return "info takes one FILE or more";
    return std::nullopt;
}

// Which options of `export` were given that not every format takes.
struct FormatOnlyOptions {
    bool csv = false;     // --delimiter, --no-header, --bom, --status
    bool period = false;  // --from, --to
    bool units = false;   // --units
    bool patientName = false;  // --patient-name
    bool title = false;        // --title
    bool printTable = false;   // --print-table
};

// Adds `value`, OLD=NEW, to the renames of a merge; the problem, or nothing.
std::optional<std::string> AddRename(const std::string& value, std::vector<TrackRename>& renames) {
    // The first equals sign separates the names, so "A=B=C" renames A to "B=C". A new name may
    // hold an equals sign, an old one cannot; "=B" and "A=" are refused.
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
        return "--rename takes OLD=NEW, a track's old name and its new one, not '" + value + "'";
    }
    TrackRename rename{value.substr(0, equals), value.substr(equals + 1)};
    for (const TrackRename& earlier : renames) {
        // Only one old name with two different new names is a conflict. The same pair given twice
        // passes and is kept twice.
        if (earlier.from == rename.from && earlier.to != rename.to) {
            return "--rename: '" + rename.from + "' is renamed twice, to '" + earlier.to + "' and to '" + rename.to +
                   "'";
        }
    }
    renames.push_back(std::move(rename));
    return std::nullopt;
}

// Applies an option of `export` or `merge`; the problem, or nothing.
std::optional<std::string> ApplyExportOption(const Option& option, Arguments& parsed, FormatOnlyOptions& given) {
    const std::string& value = option.value.value_or("");
    const bool merge = parsed.command == Command::merge;
    // Each command refuses the other's way of naming its output: merge writes one OUT, export
    // takes OUT as a positional or a folder. The message uses the spelling given, so "-o" is
    // reported as "-o".
    if (option.name == (merge ? "--output-dir" : "--output")) {
        return std::string(merge ? "merge" : "export") + " takes no option '" + option.given + "'";
    }
    if (option.name == "--format") {
        const auto format = ExportFormatNamed(value);
        if (!format) return "unknown format '" + value + "' (" + FormatNames() + ")";
        parsed.options.format = *format;
        parsed.formatGiven = true;
    } else if (option.name == "--delimiter") {
        // The size counts bytes, so a character that takes several bytes in UTF-8 is refused here
        // as well.
        if (value.size() != 1 || !IsCsvDelimiter(value[0])) {
            return "--delimiter takes one ASCII character other than a double quote, CR or LF";
        }
        parsed.options.delimiter = value[0];
        given.csv = true;
    } else if (option.name == "--no-header") {
        parsed.options.header = false;
        given.csv = true;
    } else if (option.name == "--bom") {
        parsed.options.byteOrderMark = true;
        given.csv = true;
    } else if (option.name == "--status") {
        parsed.options.status = true;
        given.csv = true;
    } else if (option.name == "--from" || option.name == "--to") {
        const PeriodEnd end = option.name == "--from" ? PeriodEnd::from : PeriodEnd::to;
        // Only this end is set here. Whether the two ends are in order is checked after all
        // options are applied, as --to may come before --from.
        if (auto problem = SetPeriodEnd(parsed.options, end, value)) return problem;
        given.period = true;
    } else if (option.name == "--patient-name") {
        // True for an empty value as well as for one of blanks alone. An accepted name is stored
        // as given, with any blanks around it.
        if (value.find_first_not_of(" \t\r\n") == std::string::npos) return "--patient-name needs the patient's name";
        parsed.options.patientName = value;
        given.patientName = true;
    } else if (option.name == "--title") {
        if (value.find_first_not_of(" \t\r\n") == std::string::npos) return "--title needs the page's title";
        parsed.options.title = value;
        given.title = true;
    } else if (option.name == "--print-table") {
        parsed.options.printTable = true;
        given.printTable = true;
    } else if (option.name == "--output-dir") {
        if (value.empty()) return "--output-dir needs a folder";
        parsed.outputFolder = value;
    } else if (option.name == "--output") {
        if (value.empty()) return option.given + " needs a file name, or - for standard output";
        parsed.outputFile = value;
    } else if (option.name == "--profile") {
        if (auto problem = ApplyProfileOption(option, parsed)) return problem;
    } else if (option.name == "--units") {
        parsed.options.units = true;
        given.units = true;
    } else if (option.name == "--force") {
        parsed.force = true;
    } else if (option.name == "--rename" || option.name == "--verbose") {
        if (!merge) return "export takes no option '" + option.given + "': it is merge's";
        if (option.name == "--verbose") {
            parsed.verbose = true;
        } else if (auto problem = AddRename(value, parsed.renames)) {
            return problem;
        }
    } else if (option.name == "--jobs") {
        if (merge) return "merge takes no option '--jobs': it writes one OUT";
        std::size_t jobs = 0;
        const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        // from_chars stops at the first character that is no digit, so "4x" leaves `end` short of
        // the value's end. A sign, an empty value or a number too large for size_t sets the
        // failure, and 0 parses but is refused.
        if (failure != std::errc() || end != value.data() + value.size() || jobs == 0) {
            return "--jobs takes a number of exports at once, 1 or more, not '" + value + "'";
        }
        parsed.jobs = jobs;
    } else {
        return "unknown option '" + option.name + "' for export";
    }
    return std::nullopt;
}

// Without --format, OUT's name decides, and csv serves standard output, any other name
// and a batch. A --format that OUT's name contradicts is written as asked, with a warning.
// The OUT of an export or a merge, or null: a batch's outputs, or not given (yet).
const std::string* OutputOf(const Arguments& parsed) {
    if (parsed.command == Command::merge) return parsed.outputFile ? &*parsed.outputFile : nullptr;
    // The count test keeps files[1] in range, since this is also called before the number of files
    // has been checked. The pointer leads into `parsed` and holds only while its files stay
    // unchanged.
    return parsed.outputFolder || parsed.files.size() != 2 ? nullptr : &parsed.files[1];
}

void ChooseFormat(Arguments& parsed) {
    const std::string* out = OutputOf(parsed);
    // An OUT that stands for a descriptor, such as standard output, is no file name, so it has no
    // say in the format.
    const bool named = out != nullptr && !OutputDescriptor(*out);
    const std::optional<ExportFormat> byName = named ? FormatOfFileName(*out) : std::nullopt;
    if (!parsed.formatGiven) {
        parsed.options.format = byName.value_or(ExportFormat::csv);
    } else if (byName && !HasExtensionOf(FormatRowOf(parsed.options.format), *out)) {
        parsed.warning = *out + ": warning: writing " + std::string(FormatRowOf(parsed.options.format).name) +
                         " as --format asks, though the name says " + std::string(FormatRowOf(*byName).name);
    }
}

}  // namespace

// The match is exact, case included. The topic of help goes through the same table as the command
// itself.
std::optional<Command> CommandNamed(std::string_view name) {
    if (name == "report") return Command::report;
    if (name == "export") return Command::exportData;
    if (name == "merge") return Command::merge;
    if (name == "check") return Command::check;
    if (name == "info") return Command::info;
    if (name == "profile") return Command::profile;
    if (name == "help") return Command::help;
    return std::nullopt;
}

std::optional<std::string> ParseArguments(std::span<const std::string_view> args, Arguments& parsed) {
    std::vector<Option> options;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string_view arg = args[index];
        // A lone "-" is a positional, so it can stand for standard output as OUT. The test for
        // empty must come before arg[0] is read.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positionals.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Only noted here, not acted on: the loop goes on, so an unknown option later on the
            // line is still an error.
            parsed.help = true;
        } else if (arg == "-V" || arg == "--version") {
            parsed.version = true;
        } else if (arg == "--list-formats") {
            parsed.listFormats = true;
        } else if (arg == "-o") {  // merge's --output, as such tools spell it
            if (index + 1 == args.size()) return "-o needs a value";
            // The next argument is taken whatever it looks like, so "-o -" works. Stored under the
            // long name, it needs no branch of its own later.
            options.push_back({"--output", std::string(args[++index]), "-o"});
        } else if (arg.substr(0, 2) != "--") {
            return "unknown option '" + std::string(arg) + "'";
        } else {
            Option option;
            // Only the first equals sign counts: "--rename=A=B" has the name "--rename" and the
            // value "A=B". Without one, substr takes the whole argument as the name.
            const std::size_t equals = arg.find('=');
            option.name = std::string(arg.substr(0, equals));
            option.given = option.name;
            if (!OptionNamed(option.name)) return UnknownOption(option.name);
            // "--title=" gives an empty value, not a missing one, so the next argument is not
            // consumed and the option's own check decides.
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
    // These need no command, so they return before one is asked for. Help with a positional goes
    // on, to learn whose help is wanted.
    if (parsed.version || parsed.listFormats || (parsed.help && positionals.empty())) return std::nullopt;
    if (positionals.empty()) return "no command given";
    const auto command = CommandNamed(positionals.front());
    if (!command) return "unknown command '" + positionals.front() + "'";
    parsed.command = *command;
    parsed.files.assign(positionals.begin() + 1, positionals.end());
    // Returning before the options are applied means that "export --help --jobs=0" still gives the
    // help.
    if (parsed.help) return std::nullopt;  // the command's help, whatever else was given

    if (parsed.command == Command::info) return ApplyInfoOptions(options, parsed);
    if (parsed.command != Command::exportData && parsed.command != Command::merge && !options.empty()) {
        return positionals.front() + " takes no option '" + options.front().given + "'";
    }
    FormatOnlyOptions given;
    // Applied in the order of the line, so for an option that holds a single value the last one
    // given wins.
    for (const Option& option : options) {
        if (auto problem = ApplyExportOption(option, parsed, given)) return problem;
    }
    if (auto problem = PeriodOrderProblem(parsed.options)) return problem;
    // Captures by reference, so each call judges the format as it stands then: first the one
    // --format named, later the one ChooseFormat settled on.
    const auto formatOptionsFit = [&]() -> std::optional<std::string> {
        const FormatRow& row = FormatRowOf(parsed.options.format);
        const std::string* out = OutputOf(parsed);
        const std::optional<int> descriptor = out != nullptr ? OutputDescriptor(*out) : std::nullopt;
        // A descriptor is found only when OutputOf returned a name, so `out` is not null where the
        // message uses it.
        if (row.makeFileFormatter != nullptr && descriptor) {
            return "--format=" + std::string(row.name) + " writes a file: OUT cannot be " + *out + " (" +
                   DescriptorName(*descriptor) + ")";
        }
        if (parsed.command == Command::merge && !row.merges) {
            return "merge writes " + MergeFormatNames() + ", not " + std::string(row.name) + ": it has no room for the sources";
        }
        if (given.csv && !row.csvOptions) return "--delimiter, --no-header, --bom and --status need " + CsvOptionFormats();
        if (given.period && !row.periodOptions) return "--from and --to need " + PeriodOptionFormats();
        if (given.units && !row.csvOptions) return "--units needs " + CsvOptionFormats();
        if (parsed.profileFile && row.format == ExportFormat::legacy) {
            return "--profile needs a format other than legacy, the handheld's own CSV";
        }
        if (given.patientName && row.format != ExportFormat::fhir) return "--patient-name needs --format=fhir";
        if (given.title && row.format != ExportFormat::html) return "--title needs --format=html";
        if (given.printTable && row.format != ExportFormat::html) return "--print-table needs --format=html";
        return std::nullopt;
    };
    // Without --format the format is still the default and proves nothing, so the check waits for
    // ChooseFormat.
    if (parsed.formatGiven) {
        if (auto problem = formatOptionsFit()) return problem;
    }
    // Left until all options are read, since --profile may follow --units.
    if (given.units && !parsed.profileFile) return "--units needs --profile=FILE: the units are the profile's";
    switch (parsed.command) {
        case Command::report:
            if (parsed.files.size() != 1) return "report takes one FILE";
            break;
        case Command::exportData:
            if (parsed.outputFolder && parsed.files.empty()) return "export --output-dir takes one FILE or more";
            if (!parsed.outputFolder && parsed.jobs) return "--jobs needs --output-dir: one export is one job";
            if (!parsed.outputFolder && parsed.files.size() != 2) return "export takes FILE and OUT";
            ChooseFormat(parsed);
            // Needed again for a format that was not given. A batch with --title and no --format
            // settles on csv here, and is then refused because --title needs html.
            if (auto problem = formatOptionsFit()) return problem;
            break;
        case Command::merge:
            if (parsed.files.empty()) return "merge takes one FILE or more";
            if (!parsed.outputFile) return "merge needs --output=OUT (- for standard output)";
            ChooseFormat(parsed);
            if (auto problem = formatOptionsFit()) return problem;
            break;
        case Command::check:
            if (parsed.files.empty()) return "check takes one FILE or more";
            break;
        case Command::profile:
            if (parsed.files.empty()) return "profile takes one FILE or more";
            break;
        case Command::help:
            if (parsed.files.size() > 1) return "help takes one COMMAND at most";
            // Without a COMMAND helpTopic stays none.
            if (!parsed.files.empty()) {
                const auto topic = CommandNamed(parsed.files.front());
                if (!topic) return "unknown command '" + parsed.files.front() + "'";
                parsed.helpTopic = *topic;
            }
            break;
        case Command::info:  // read apart above
        case Command::none:
            break;
    }
    return std::nullopt;
}
