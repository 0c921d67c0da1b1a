/*
 * Holds the program's help as fixed text and puts it together on request. HelpText picks the text
 * of one command or of the whole tool, and sets between its fixed pieces the format names and
 * extensions that cli/format_texts.h supplies. Sentences built around such a list go through
 * Wrapped, as their length depends on it; the fixed text carries its own line breaks. Nothing is
 * printed and no state is kept: the caller gets the whole text, ending in a line break, and
 * decides where it goes.
 */
#include "cli/usage.h"

#include "cli/format_texts.h"

#ifndef MAVRIX_VERSION
// Used when the build defines no version. A definition from the build has to be a quoted string
// literal, because VersionText joins it to the literals around it; a bare 1.0.0 would not compile.
#define MAVRIX_VERSION "1.0.0"
#endif

namespace {

// The compiler joins the quoted lines into one string, so each needs its own line break; a missing
// one runs two lines together. The piece has to end right after the Formats heading, because
// HelpText appends the formats' lines directly.
constexpr const char* kToolHelp =
    "Usage: mavrix-cli report FILE\n"
    "       mavrix-cli export [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] [--force] FILE OUT\n"
    "       mavrix-cli export [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] [--jobs=N] --output-dir=DIR FILE...\n"
    "       mavrix-cli merge [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] --output=OUT FILE...\n"
    "       mavrix-cli check FILE...\n"
    "       mavrix-cli info [--format=text|json] [--profile=FILE] FILE...\n"
    "       mavrix-cli profile FILE...\n"
    "       mavrix-cli help [COMMAND] | -h | --help | -V | --version\n"
    "\n"
    "  report FILE       print the report of the Corvel database FILE: its version and\n"
    "                    dates, the summary counts, one line per data record, and a\n"
    "                    mark for each deleted record\n"
    "  export FILE OUT   write the data records of FILE to OUT (created, or replaced\n"
    "                    whole); OUT - writes to standard output. OUT may not be FILE.\n"
    "                    PERIOD, --from=DATE and --to=DATE (YYYY-MM-DD, either alone):\n"
    "                    only the data records of those days and between, not for legacy;\n"
    "                    --profile=FILE, the track profile: each track's unit, code and\n"
    "                    target, written beside the values, never converting them\n"
    "  export --output-dir=DIR FILE...\n"
    "                    one output per FILE into DIR, named after FILE\n"
    "  merge --output=OUT FILE...\n"
    "                    one timeline of the data records of several backups, each\n"
    "                    record once, with the backup it came from (-o OUT too)\n"
    "  check FILE...     say whether each FILE is a sound Corvel database, a damaged one\n"
    "                    or none at all, and why\n"
    "  info FILE...      show what each FILE holds, without its records: the header, the\n"
    "                    counts, the first and last record dates and the tracks\n"
    "  profile FILE...   write a starting track profile of the tracks of FILE (of their\n"
    "                    merge, for several) to standard output, to fill in with units\n"
    "                    and codes\n"
    "\n"
    "Formats (--format=F):\n";
// Then the formats' lines (FormatsHelp), then the rule without --format
// (FormatsByExtension), then:
constexpr const char* kToolHelpEnd =
    "\n"
    "Options may come anywhere; -- ends them. 'mavrix-cli help COMMAND' or\n"
    "'mavrix-cli COMMAND --help' shows a command's help.\n"
    "\n"
    "Dates are shown in the local time zone (TZ). Exit status: 0 on success; 1 when\n"
    "reading or writing failed, with the reason on standard error (report prints the\n"
    "lines so far first; export creates no OUT when FILE cannot be read, and keeps\n"
    "the lines so far when writing OUT fails), when check finds a file damaged or not a\n"
    "Corvel database, when an export other than legacy lost records of a damaged copy\n"
    "(OUT is written) or refused a file that is not a Corvel database, or when an input\n"
    "of a batch export failed; 2 for a usage error, also a track profile that cannot be\n"
    "read or does not fit the tracks (nothing is written).\n";

// Complete as it stands. What it promises rests on report_command.cpp: the report list there
// answers false to KeepsControlBytes, takes ShowsTextsInUtf8 from the terminal, and is flushed
// before the reason for a failure is given. A change there has to be carried into this text.
constexpr const char* kReportHelp =
    "Usage: mavrix-cli report FILE\n"
    "\n"
    "Prints the report of the Corvel database FILE, line by line as it is made: the file's\n"
    "name, its version and dates, the summary counts, one line per data record (the date,\n"
    "then each track's value) and a mark for each deleted record. Dates are in the local\n"
    "time zone (TZ). A control byte in a text of the database is shown as '?'; on a\n"
    "terminal whose locale uses UTF-8, the texts are shown in UTF-8.\n"
    "\n"
    "Exit status: 0 on success; 1 when reading failed (the lines so far, then the reason\n"
    "on standard error); 2 for a usage error.\n";

// Stops at an open bracket that the next piece closes, so the extension list lands inside the
// sentence, on a line that nothing wraps. The naming example further on applies where names clash:
// in OutputNames, Palm/JohnDo/Backup/CorvelDB.pdb alone gives CorvelDB.csv, but beside
// Palm/Other/Backup/CorvelDB.pdb each takes one folder, Backup being skipped, and they become
// JohnDo-CorvelDB.csv and Other-CorvelDB.csv.
constexpr const char* kExportHelp =
    "Usage: mavrix-cli export [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] [--force] FILE OUT\n"
    "       mavrix-cli export [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] [--jobs=N] --output-dir=DIR FILE...\n"
    "\n"
    "Writes the data records of the Corvel database FILE to OUT, which is replaced whole or\n"
    "not at all; OUT - writes to standard output (on Linux /dev/stdout, /dev/stderr and\n"
    "/dev/fd/N write into that descriptor where it stands). OUT may not be FILE. Without\n"
    "--force, an OUT that is a Palm database or another program's SQLite database is left\n"
    "alone, and so is a new one named .pdb without --format; an OUT of an extension that\n"
    "no format has is written as csv, with a note.\n"
    "With --output-dir, writes one output per FILE into DIR (created if missing), each\n"
    "FILE read on its own. An output is named after its FILE with the format's extension\n"
    "(";
// Then the extensions (OutputExtensionList), then:
constexpr const char* kExportHelpMiddle =
    ");\n"
    "FILEs of the same name are told apart by the folders above them, nearest first,\n"
    "leaving out folders named Backup (Palm/JohnDo/Backup/CorvelDB.pdb gives\n"
    "JohnDo-CorvelDB.csv). One line per FILE on standard error says where it went or why\n"
    "not, in the order of the FILEs, also when several are exported at once (--jobs). A\n"
    "sqlite OUT must be a file, not -.\n"
    "PERIOD, --from=DATE and --to=DATE or either alone, keeps only the data records of the\n"
    "days from one DATE to the other, both included; the legacy format stays whole.\n"
    "\n"
    "  --format=F        ";
// Then the formats' names (FormatNames), then the rule without it (FormatsByExtension),
// then:
constexpr const char* kExportHelpEnd =
    "  --delimiter=C     csv: one ASCII character other than a double quote, CR or LF\n"
    "  --no-header       csv: no header line\n"
    "  --bom             csv: a UTF-8 byte order mark first\n"
    "  --status          csv: a last column 'status', 'cut' for a record cut short\n"
    "  --units           csv, with --profile: a track's header with its unit, 'Weight [kg]'\n"
    "  --from=DATE       the data records of DATE (YYYY-MM-DD) and later; not legacy\n"
    "  --to=DATE         the data records of DATE (YYYY-MM-DD) and earlier; not legacy.\n"
    "                    A record without a calendar date is in no period.\n"
    "  --profile=FILE    the track profile, a JSON file: what each track's numbers are (a\n"
    "                    UCUM unit), its code and its target, written beside the values\n"
    "                    (not by legacy); read before FILE, and checked against its tracks\n"
    "                    before OUT is written\n"
    "  --patient-name=TEXT\n"
    "                    fhir: the name of the Patient (without it, the Patient has none)\n"
    "  --title=TEXT      html: the page's title and heading (default: the database's name)\n"
    "  --print-table     html: the data table printed too, opened on screen or not (without\n"
    "                    it, only when it was opened before printing)\n"
    "  --output-dir=DIR  one output per FILE into DIR\n"
    "  --jobs=N          with --output-dir: N FILEs exported at once (default: as many as\n"
    "                    the machine has cores)\n"
    "  --force           replace OUT whatever it is (never FILE)\n"
    "\n"
    "A format other than legacy refuses a FILE that is not a Corvel database (OUT is left\n"
    "as it is), and writes a damaged copy whole, leaving out the records that are not in\n"
    "the file, with a line that counts them.\n"
    "\n"
    "Exit status: 0 on success; 1 when reading or writing failed, when records were lost\n"
    "or a FILE refused, or for any FILE of a batch; 2 for a usage error, also a track\n"
    "profile that cannot be read or does not fit the tracks of FILE (of a batch: of any\n"
    "FILE, which is then not written).\n";

// Ends in the --format=F label padded to 20 columns, where the names of the formats go on. Option
// descriptions start at that column; a label too long for it, such as "--output=OUT, -o OUT",
// which reaches column 22 with its indent, has its description on the line below.
constexpr const char* kMergeHelp =
    "Usage: mavrix-cli merge [--format=F] [CSV OPTIONS] [PERIOD] [--profile=FILE] --output=OUT FILE...\n"
    "\n"
    "Merges the data records of the backups FILE... (one or more) into one timeline and\n"
    "writes it to OUT, which is replaced whole or not at all (- for standard output) and\n"
    "may not be one of the FILEs, read or not; OUT is left alone as for export without\n"
    "--force. Each record comes once, with the backup it came from:\n"
    "the newest backup (the latest modification, then the latest backup time, then the\n"
    "last on the command line) ranks first; a record is the same in two backups by its\n"
    "unique id, date and how many earlier records of its backup have both, and a record\n"
    "restored under a new id by its date and values; an id deleted in a newer backup\n"
    "drops the record from the older ones. Where two backups hold a record with other\n"
    "values, the higher-ranked copy stays.\n"
    "\n"
    "On standard error, one line per FILE in rank order: its rank and what made it, then\n"
    "what became of its records (N new, N already in a newer backup, N replaced by a newer\n"
    "copy, N also in a newer backup under another id, N deleted in a newer backup; newer\n"
    "meaning ranked higher). A FILE that cannot be read is named with its reason and the\n"
    "others are merged; one that shares no record with the others gets a warning, as does\n"
    "a track that two backups name differently at the same place. The last line says what\n"
    "OUT holds: its records, their dates and how many backups they come from.\n"
    "\n"
    "  --format=F        ";
// Then the formats that merge (MergeFormatNames), then:
constexpr const char* kMergeHelpEnd =
    "\n"
    "                    without it, OUT's extension decides as for export; csv for -\n"
    "  --output=OUT, -o OUT\n"
    "                    where the timeline goes\n"
    "  --force           replace OUT whatever it is (never one of the FILEs)\n"
    "  --rename=OLD=NEW  a track named OLD in some backup is the track NEW (once for each\n"
    "                    track renamed on the handheld)\n"
    "  --verbose         each record whose copy was replaced: its date, the tracks that\n"
    "                    differ and both values\n"
    "  --delimiter=C, --no-header, --bom, --status, --units, --from=DATE, --to=DATE,\n"
    "  --patient-name=TEXT, --print-table\n"
    "                    as for export\n"
    "  --title=TEXT      html: the page's title and heading (default: the first-ranked\n"
    "                    backup's name, \"history of N backups\")\n"
    "  --profile=FILE    the track profile, as for export, checked against the tracks of\n"
    "                    the merged timeline\n"
    "\n"
    "Exit status: 0 on success; 1 when a FILE could not be read (OUT is still written from\n"
    "the others) or OUT could not be written; 2 for a usage error, also a track profile\n"
    "that cannot be read or does not fit the merged tracks (OUT is not written).\n";

// Has no gap for a list of formats, so HelpText returns it unchanged; its exit statuses are typed
// by hand and must follow the command's.
constexpr const char* kCheckHelp =
    "Usage: mavrix-cli check FILE...\n"
    "\n"
    "Examines each FILE without making its report: the header, the record entries, the\n"
    "summary and definitions records and the data records. Prints what it found and a\n"
    "verdict: a sound Corvel database, a damaged one (each finding named), or not a Corvel\n"
    "database at all (the reasons).\n"
    "\n"
    "Exit status: 0 when every FILE is sound; 1 when one is damaged, not a Corvel database\n"
    "or cannot be read; 2 for a usage error.\n";

// The doubled backslash before xNN prints as one; a single one would start a hexadecimal escape
// without digits, which does not compile. The formats text and json are typed out here and in
// kToolHelp, not taken from FormatNames, so a change to them needs both places.
constexpr const char* kInfoHelp =
    "Usage: mavrix-cli info [--format=text|json] [--profile=FILE] FILE...\n"
    "\n"
    "Shows what each Corvel database FILE holds, without its records: the header's name,\n"
    "version and times (UTC), the entries (live and deleted), the data records with the\n"
    "first and last record dates, the summary's counts, and each track in force with its\n"
    "key, type and, for a choice track, the texts of its choice list. One blank line\n"
    "comes between FILEs. Control characters of the texts are shown as \\xNN.\n"
    "\n"
    "  --format=text     the layout above (the default)\n"
    "  --format=json     per FILE one object: the members \"database\", \"summary\" and\n"
    "                    \"tracks\" as export --format=json begins, then \"first\" and\n"
    "                    \"last\" (null when there is no record date); for several FILEs\n"
    "                    one array of them in the order given, null for a FILE that could\n"
    "                    not be opened\n"
    "  --profile=FILE    the track profile, as for export: each track also with the unit,\n"
    "                    code and target that it gives (json: \"unit\", \"display\", \"code\"\n"
    "                    and \"target\" as export writes them); a FILE whose tracks it does\n"
    "                    not fit gets its message in its place, and status 2\n"
    "\n"
    "A FILE that cannot be opened, or is not a Corvel database, is named on standard\n"
    "error and the others go on; a damaged one is shown as far as it can be read, after\n"
    "a warning.\n"
    "\n"
    "Exit status: 0 when every FILE was read; 1 when one could not be opened, was not a\n"
    "Corvel database or could not be read to its end; 2 for a usage error or a profile\n"
    "at fault.\n";

// One FILE is read by ColumnsOfDatabase, several by ColumnsOfMerge. Status 1 and a written profile
// can come together: TrackColumns takes the columns when the walk reports its table, so a failure
// later in the walk still leaves them to write. A single FILE that cannot be opened or is refused
// leaves nothing to write.
constexpr const char* kProfileHelp =
    "Usage: mavrix-cli profile FILE...\n"
    "\n"
    "Writes a starting track profile to standard output (mavrix-cli profile CorvelDB.pdb >\n"
    "tracks.json): a JSON object with one member per track in force, in track order, named\n"
    "by the track's key, with its name and type and every other member present and\n"
    "empty: unit, display, code, target and decimals. Nothing is guessed: fill in what\n"
    "the stored numbers are, then give the file to the commands that take a track\n"
    "profile. With several FILEs, the tracks are those of their merge, keyed as merge\n"
    "keys them.\n"
    "\n"
    "A FILE is read as export reads it: one that is not a Corvel database is refused, a\n"
    "damaged one gets the warning of export; several FILEs get the lines of merge.\n"
    "\n"
    "Exit status: 0 when every FILE was read whole; 1 when one could not be read, was not\n"
    "a Corvel database or lost records (the profile is still written of the others, or\n"
    "of the tracks read); 2 for a usage error.\n";

// The commands are listed by hand here and in kToolHelp, so a new one has to be added to both.
constexpr const char* kHelpHelp =
    "Usage: mavrix-cli help [COMMAND]\n"
    "\n"
    "Shows the help of mavrix-cli, or of COMMAND (report, export, merge, check, info, profile,\n"
    "help).\n";

// `text` in lines of at most kWidth columns, each after `indent`.
std::string Wrapped(const std::string& text, const std::string& indent) {
    // Includes the indent: with the 20 spaces that the export help passes, 66 columns are left for
    // words. Sizes are in bytes, which equal columns as long as the text is ASCII.
    constexpr std::size_t kWidth = 86;
    std::string lines;
    // The line being filled, while lines holds the finished ones. As long as it is no longer than
    // the indent it has no word yet, which both size tests below rely on.
    std::string line = indent;
    std::size_t at = 0;
    // Less-than, not unequal, because after the last word the position is one past the end of the
    // text. An empty text skips the loop and gives the indent and a line break.
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view word(text.data() + at, end - at);
        // The 1 is the space before the word: a line of 80 takes a word of 5, making 86, and sends
        // a word of 6 to the next line. The first test keeps a word too long for any line from
        // leaving an empty line before it; such a word is not split and runs past the limit.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
            lines += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size()) line += ' ';
        line += word;
        // Skips just the one space found. Of two in a row, the second gives an empty word that
        // still adds its space, so a double space within a line is kept.
        at = end + 1;
    }
    // The line still being filled is added here, so the result ends with a line break and the next
    // piece starts on a new line.
    return lines + line + "\n";
}

}  // namespace

std::string HelpText(Command command) {
    // There is no default label, so a compiler that warns of unhandled enumerators points here
    // when a command is added; without a case it would get the tool's help.
    switch (command) {
        case Command::report:
            return kReportHelp;
        case Command::exportData:
            // Each list stands between two fixed pieces, which are character pointers and could
            // not be added to each other directly. The names follow the --format=F label on its
            // line, so that line is ended here, and the 20 spaces set the wrapped rule under the
            // names. kExportHelpEnd begins without a line break because Wrapped has already ended
            // the line.
            return kExportHelp + OutputExtensionList() + kExportHelpMiddle + FormatNames() + "\n" +
                   Wrapped("without it, OUT's extension decides: " + FormatsByExtension() +
                               "; csv for -, any other name and --output-dir",
                           std::string(20, ' ')) +
                   kExportHelpEnd;
        case Command::merge:
            // No line break is added after the names, since kMergeHelpEnd begins with one. Its
            // rule on OUT's extension is fixed text that refers to export, so FormatsByExtension
            // is not needed.
            return kMergeHelp + MergeFormatNames() + kMergeHelpEnd;
        case Command::check:
            return kCheckHelp;
        case Command::info:
            return kInfoHelp;
        case Command::profile:
            return kProfileHelp;
        case Command::help:
            return kHelpHelp;
        case Command::none:
            break;
    }
    // Nothing stands between FormatsHelp and the rule, so FormatsHelp has to end its own last
    // line. Wrapped ends the rule's line, which makes the line break at the start of kToolHelpEnd
    // a blank line. The export help words the same rule again, so a change to it belongs in both.
    return kToolHelp + FormatsHelp() +
           Wrapped("Without --format, OUT's extension decides: " + FormatsByExtension() +
                       "; csv for standard output, any other name and --output-dir.",
                   "") +
           kToolHelpEnd;
}

// One literal after joining, "mavrix-cli 1.0.0" and a line break with the default version; it
// lives for the whole run and is not to be freed.
const char* VersionText() { return "mavrix-cli " MAVRIX_VERSION "\n"; }
