/*
 * Settles which files the command will read, before it runs. Each argument is expanded in turn:
 * too many matches for a command that takes one file end the work at once, while names that cannot
 * be used are reported and the rest go on. The new list replaces the caller's only at the end.
 */
#include "cli/expanded_files.h"

#include <span>
#include <vector>

#include "cli/messages.h"
#include "platform/file_arguments.h"
#include "platform/file_status.h"

ExpandedFiles ExpandFiles(Arguments& parsed) {
    ExpandedFiles result;
    if (parsed.command == Command::help || parsed.command == Command::none) return result;
    const bool singleExport = parsed.command == Command::exportData && !parsed.outputFolder;
    const bool takesOneFile = singleExport || parsed.command == Command::report;
    const std::size_t inputCount = singleExport ? 1 : parsed.files.size();  // a single export's OUT stays
    std::vector<std::string> files;
    std::size_t inputsLeft = 0;
    for (const FileArgument& argument : ExpandFileArguments(std::span(parsed.files).first(inputCount))) {
        if (takesOneFile && argument.files.size() > 1) {
            const std::string matches = "the " + std::to_string(argument.files.size()) + " files that " +
                                        Quoted(argument.given) + " matches";
            result.usageProblem = singleExport ? "export takes FILE and OUT, not " + matches +
                                                     " (--output-dir=DIR exports each)"
                                               : "report takes one FILE, not " + matches;
            // The caller's files are still unexpanded here and commandRuns is still true, so
            // usageProblem has to be looked at first.
            return result;
        }
        for (const std::string& name : argument.unspellable) {
            Complain(name + ": not read: the system's code page lacks a letter of its name (\"?\" here); "
                     "rename the file");
            result.anyFailed = true;
        }
        // Names that matched but could not be spelled were reported above, so they don't count as
        // no match.
        if (argument.files.empty() && argument.unspellable.empty()) {
            Complain("no file matches " + argument.given +
                     (argument.osError != 0 ? " (" + SystemErrorText(argument.osError) + ")" : std::string()));
            result.anyFailed = true;
        }
        files.insert(files.end(), argument.files.begin(), argument.files.end());
        // Counted apart from the list, which also gets OUT: a single export whose pattern matches
        // nothing ends with one entry, OUT, yet zero inputs, and must not run.
        inputsLeft += argument.files.size();
    }
    files.insert(files.end(), parsed.files.begin() + static_cast<std::ptrdiff_t>(inputCount), parsed.files.end());
    parsed.files = std::move(files);
    result.commandRuns = inputsLeft > 0;
    return result;
}
