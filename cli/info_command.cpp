#include "cli/info_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/check_command.h"
#include "cli/messages.h"
#include "decode/exact_values.h"
#include "decode/terminal_text.h"
#include "database/record_walk.h"
#include "output/byte_sink.h"
#include "output/json_head.h"
#include "output/page_charts.h"
#include "output/piece_writer.h"
#include "database/table.h"

namespace {

// What one walk of the open database finds: the tracks in force, as the export keys them
// where the data records begin; the days of the live data records; and how many entries
// were walked, which is where a failure ended the walk.
class InfoVisitor : public RecordVisitor {
public:
    void OnDeleted() override { ++m_walked; }
    void OnSummary(const CorvelSummary&) override { ++m_walked; }
    void OnDefinitions(const CorvelSummary&, const CorvelDefinitions&) override { ++m_walked; }
    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        m_tracks = ColumnsInForce(summary, definitions);
    }
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        ++m_walked;
        const std::uint32_t day = record.DayNumber();
        if (HasCalendarDate(day)) m_days.Add(day);  // as the formats date a record, or not at all
    }

    const std::vector<TableColumn>& Tracks() const { return m_tracks; }
    const DayRange& Days() const { return m_days; }
    std::size_t Walked() const { return m_walked; }

private:
    std::vector<TableColumn> m_tracks;
    DayRange m_days;
    std::size_t m_walked = 0;
};

// One database as info shows it. The summary and definitions are the session's: records 0
// and 1 come first in a walk, so what is in force after it is what the export's head
// shows.
struct DatabaseInfo {
    const DatabaseSession& session;
    const InfoVisitor& walk;
    bool complete;  // the walk reached the end of the record list
};

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A text of the database for a terminal: in UTF-8, each control character as \xNN.
std::string Shown(std::string_view windows1252) { return WithControlsEscaped(Utf8(windows1252)); }

// The columns that a shown text takes: one per character, UTF-8 continuation bytes aside.
std::size_t Columns(std::string_view shown) {
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), starts));
}

// A choice text in a list: between single quotes, as messages quote a name, with a quote
// or a backslash in it as \xNN besides the controls, so that no text can pass for two, or
// for none.
std::string QuotedChoice(std::string_view windows1252) {
    std::string text;
    for (const char c : Utf8(windows1252)) {
        if (c == '\'' || c == '\\') {
            AppendEscapedByte(text, static_cast<unsigned char>(c));
        } else {
            text.push_back(c);
        }
    }
    std::string quoted = "'";  // appended, not "+": GCC 12 takes that for an overlap (-Wrestrict)
    quoted += WithControlsEscaped(text);
    quoted += '\'';
    return quoted;
}

// "'Great', 'Good', 'Fair'": the texts of a choice track's list up to its last that is not
// empty, an empty one before it as ''.
std::string ChoiceTexts(const TrackDefinition& track, const CorvelDefinitions& definitions) {
    if (track.ninerIndex >= definitions.ninerCount) return "list " + std::to_string(track.ninerIndex) + " not held";
    std::uint32_t used = 0;
    for (std::uint32_t choice = 0; choice < kChoiceCount; ++choice) {
        if (!definitions.ChoiceText(track.ninerIndex, choice).empty()) used = choice + 1;
    }
    if (used == 0) return "all nine texts empty";
    std::string text;
    for (std::uint32_t choice = 0; choice < used; ++choice) {
        if (choice != 0) text += ", ";
        text += QuotedChoice(definitions.ChoiceText(track.ninerIndex, choice));
    }
    return text;
}

// A track's line after its key: the type, the stored name where the key is not it, and a
// choice track's texts.
std::string TrackText(const TableColumn& keyed, const TrackDefinition& track, const CorvelDefinitions& definitions) {
    std::string text = TypeRow(keyed.type).name;
    if (keyed.type == TrackType::unknown) {
        text += " (type code " + std::to_string(track.typeCode) + ")";
    }
    if (keyed.name.empty()) {
        text += ", no name";
    } else if (keyed.name != keyed.key) {
        text += ", named " + WithControlsEscaped(keyed.name);
    }
    if (keyed.type == TrackType::choice) text += ": " + ChoiceTexts(track, definitions);
    return text;
}

std::string DateOrNone(const DayRange& days, bool first) {
    return days.any ? CalendarDate(first ? days.first : days.last) : "none";
}

void WriteInfoText(const DatabaseInfo& info, PieceWriter& out) {
    const DatabaseSession& session = info.session;
    const PdbHeader& header = session.Header();
    const auto line = [&](std::string_view label, const std::string& value) {
        std::string text = "  ";
        text += label;
        text.append(label.size() < 14 ? 14 - label.size() : 1, ' ');
        out.Append(text + value + "\n");
    };
    const auto time = [](std::uint32_t palmSeconds) { return UtcTimestamp(palmSeconds).value_or("none"); };

    out.Append(WithControlsEscaped(session.Path()) + "\n");
    line("name", header.name.empty() ? "(empty)" : Shown(header.name));
    line("version", std::to_string(header.version));
    line("created", time(header.creationDate));
    line("modified", time(header.modificationDate));
    line("last backup", time(header.lastBackupDate));
    const std::vector<PdbRecordEntry>& entries = session.Records();
    const auto deleted = static_cast<std::int64_t>(std::count_if(entries.begin(), entries.end(), IsDeleted));
    const auto live = static_cast<std::int64_t>(entries.size()) - deleted;
    std::int64_t data = 0;  // the live entries from record 2 on
    for (std::size_t index = 2; index < entries.size(); ++index) data += IsDeleted(entries[index]) ? 0 : 1;
    line("entries", std::to_string(live) + " live, " + std::to_string(deleted) + " deleted");
    line("data records", std::to_string(data));
    line("first record", DateOrNone(info.walk.Days(), true));
    line("last record", DateOrNone(info.walk.Days(), false));
    const CorvelSummary& summary = session.Summary();
    line("summary", Counted(summary.recordCount, "record", "records") + ", " +
                        Counted(summary.trackCount, "track", "tracks") + ", " +
                        Counted(summary.ninerCount, "choice list", "choice lists"));

    const std::vector<TableColumn>& tracks = info.walk.Tracks();
    line("tracks", (tracks.empty() ? std::string("none") : std::to_string(tracks.size())) + " in force");
    std::vector<std::string> keys;
    keys.reserve(tracks.size());
    std::size_t width = 0;
    for (const TableColumn& track : tracks) {
        keys.push_back(WithControlsEscaped(track.key));
        width = std::max(width, Columns(keys.back()));
    }
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        const std::string& key = keys[index];
        out.Append("    " + key + std::string(width + 2 - Columns(key), ' ') +
                   TrackText(tracks[index], session.Definitions().Track(static_cast<std::int32_t>(index)),
                             session.Definitions()) + "\n");
    }
    if (!info.complete) {
        const std::size_t unread = entries.size() - std::min(info.walk.Walked(), entries.size());
        line("not read",
             "the last " + std::to_string(unread) + " of the " + std::to_string(entries.size()) + " entries");
    }
}

void WriteInfoJson(const DatabaseInfo& info, PieceWriter& out) {
    const DatabaseSession& session = info.session;
    WriteJsonDatabase(session.Header(), out);
    WriteJsonTracks(session.Summary(), info.walk.Tracks(), out);
    const DayRange& days = info.walk.Days();
    const auto date = [&](bool first) { return days.any ? JsonString(DateOrNone(days, first)) : std::string("null"); };
    out.Append(",\n\"first\":" + date(true) + ",\"last\":" + date(false) +
               (info.complete ? "" : ",\"incomplete\":true") + "}");
}

// The output of a run: each database's part, and for json of several FILEs the array
// around them. Each part goes out whole before the next FILE is read, so that the
// messages on standard error come where they belong.
class InfoOutput {
public:
    InfoOutput(InfoFormat format, bool several) : m_format(format), m_several(several) {}

    void Database(const DatabaseInfo& info) {
        Separate();
        if (m_format == InfoFormat::json) {
            WriteInfoJson(info, m_out);
        } else {
            WriteInfoText(info, m_out);
        }
        m_out.WriteOut();
        std::fflush(stdout);  // before a message on standard error about this FILE
    }
    // A FILE that could not be opened: its place in a json array.
    void Missing() {
        if (m_format != InfoFormat::json || !m_several) return;
        Separate();
        m_out.Append("null");
    }
    void End() {
        if (m_format == InfoFormat::json && m_several) {
            m_out.Append(m_parts == 0 ? "[]\n" : "\n]\n");
        } else if (m_format == InfoFormat::json && m_parts != 0) {
            m_out.Append("\n");
        }
        m_out.WriteOut();
    }

private:
    void Separate() {
        if (m_format == InfoFormat::json) {
            if (m_several) m_out.Append(m_parts == 0 ? "[\n" : ",\n");
        } else if (m_parts != 0) {
            m_out.Append("\n");  // a blank line between databases
        }
        ++m_parts;
    }

    const InfoFormat m_format;
    const bool m_several;
    StreamSink m_sink{stdout};
    PieceWriter m_out{m_sink};
    std::size_t m_parts = 0;
};

// Opens `path` in `session` and walks it; the info is written, or what stands in for it,
// and the status of the FILE given.
int InfoOfOneFile(DatabaseSession& session, const std::string& path, InfoOutput& output) {
    try {
        session.Open(path);
    } catch (const CException& failure) {
        output.Missing();
        Complain(DatabaseFailure(path, failure));
        return 1;
    }
    if (StandardOutputIsTheDatabase(session.File(), path)) {  // it became so since the run began
        output.Missing();
        Complain(ItIsTheDatabase("standard output", path));
        return 1;
    }
    WalkWarning warning(session);  // its findings say what a failure met
    InfoVisitor walk;
    std::optional<std::string> failed;
    try {
        session.Walk(walk);
    } catch (const CException& failure) {
        failed = DatabaseFailure(path, failure, warning.Findings());
    } catch (const std::bad_alloc&) {
        failed = DatabaseFailure(path, CMemoryException(), warning.Findings());
    }
    warning.Warn();
    output.Database({session, walk, !failed});
    int status = 0;
    if (failed) {
        Complain(*failed);  // after what could be read
        status = 1;
    }
    if (DatabaseChanged(session, path)) status = 1;
    return status;
}

}  // namespace

int RunInfo(const std::vector<std::string>& files, InfoFormat format) {
    // Nothing goes out when standard output is one of the databases (">> CorvelDB.pdb").
    const CFile notOpened;
    for (const std::string& file : files) {
        if (StandardOutputIsTheDatabase(notOpened, file)) {
            Complain(ItIsTheDatabase("standard output", file));
            return 1;
        }
    }
#ifdef _WIN32
    if (format == InfoFormat::json) _setmode(_fileno(stdout), _O_BINARY);  // LF, as the export writes it
#endif
    int status = 0;
    try {
        InfoOutput output(format, files.size() > 1);
        for (const std::string& file : files) {
            DatabaseSession session;  // nothing carries over from one database to the next
            if (InfoOfOneFile(session, file, output) != 0) status = 1;
        }
        output.End();
    } catch (const WriteFailure&) {
        status = 1;
    }
    if (!StandardOutputWritten("info")) status = 1;
    return status;
}
