// mavrix-cli: the report, the exports and the check of Corvel databases, for scripts and
// batch use.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/check_command.h"
#include "cli/expanded_files.h"
#include "cli/export_command.h"
#include "cli/format_list.h"
#include "cli/info_command.h"
#include "cli/merge_command.h"
#include "cli/messages.h"
#include "cli/report_command.h"
#include "cli/usage.h"
#include "database/track_profile.h"

namespace {

// One line saying what was wrong, and where to look.
int UsageError(const std::string& problem) {
    Complain(problem);  // it may quote what was typed, control characters and all
    std::fputs("Try 'mavrix-cli --help'.\n", stderr);
    return kUsageStatus;
}

// A help or version text: written whole, or status 1.
int Print(const std::string& text) {
    errno = 0;
    const int error = std::fputs(text.c_str(), stdout) < 0 ? errno : 0;
    return StandardOutputWritten("text", error) ? 0 : 1;
}

// A file-size limit then makes a write fail (EFBIG), which is reported and cleans up
// after itself, rather than ending the program without a word and leaving its temporary
// file behind.
void FailWritesPastTheFileSizeLimit() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// The command's status; each FILE of `parsed` names one file.
int RunCommand(const Arguments& parsed) {
    switch (parsed.command) {
        case Command::help:
            return Print(HelpText(parsed.helpTopic));
        case Command::report: {
            DatabaseSession session;  // the one database of this run, opened once
            return Report(session, parsed.files[0]);
        }
        case Command::exportData: {
            const OutputChoice choice{parsed.force, parsed.formatGiven};
            if (parsed.outputFolder) {
                return RunBatchExport(parsed.files, *parsed.outputFolder, parsed.options, choice,
                                      parsed.jobs.value_or(DefaultJobs()));
            }
            DatabaseSession session;
            return RunExport(session, parsed.files[0], parsed.files[1], parsed.options, choice);
        }
        case Command::merge:
            return RunMerge(parsed.files, *parsed.outputFile, parsed.options, {parsed.force, parsed.formatGiven},
                            {parsed.renames, parsed.verbose});
        case Command::check:
            return RunCheck(parsed.files);
        case Command::info:
            return RunInfo(parsed.files, parsed.infoFormat);
        case Command::none:
            break;
    }
    return Print(HelpText(Command::none));
}

}  // namespace

int main(int argc, char** argv) {
    FailWritesPastTheFileSizeLimit();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    Arguments parsed;
    if (const auto problem = ParseArguments(args, parsed)) return UsageError(*problem);
    if (parsed.warning) Complain(*parsed.warning);
    if (parsed.version) return Print(VersionText());
    if (parsed.listFormats) return Print(FormatListText());
    if (parsed.help) return Print(HelpText(parsed.command));
    // Read once, before any database is opened: a profile that cannot be read is a usage error.
    std::optional<TrackProfile> profile;
    if (parsed.profileFile) {
        try {
            profile = TrackProfile::Read(*parsed.profileFile);
        } catch (const ProfileError& error) {
            return UsageError(error.what());
        }
        parsed.options.profile = &*profile;
    }
    const ExpandedFiles expanded = ExpandFiles(parsed);
    if (expanded.usageProblem) return UsageError(*expanded.usageProblem);
    if (!expanded.commandRuns) return 1;
    const int status = RunCommand(parsed);
    return expanded.anyFailed && status == 0 ? 1 : status;
}
