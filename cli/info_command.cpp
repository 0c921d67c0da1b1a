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
#include "cli/damage_messages.h"
#include "cli/messages.h"
#include "database/record_walk.h"
#include "output/byte_sink.h"
#include "output/info_text.h"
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
        m_dataBegan = true;
    }
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        ++m_walked;
        const std::uint32_t day = record.DayNumber();
        if (HasCalendarDate(day)) m_days.Add(day);  // as the formats date a record, or not at all
    }

    std::vector<TableColumn>& Tracks() { return m_tracks; }
    // Whether the walk reached the data records, where the tracks in force are known.
    bool DataBegan() const { return m_dataBegan; }
    const DayRange& Days() const { return m_days; }
    std::size_t Walked() const { return m_walked; }

private:
    std::vector<TableColumn> m_tracks;
    bool m_dataBegan = false;
    DayRange m_days;
    std::size_t m_walked = 0;
};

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

// Sets into each of `columns` what `profile` says of its track: true, or false after the
// profile's message when it does not fit them (an entry that matches no track, ...).
bool ApplyProfile(const TrackProfile& profile, std::vector<TableColumn>& columns) {
    std::vector<const TrackFacts*> facts;
    try {
        facts = profile.FactsOf(columns);
    } catch (const ProfileError& misfit) {
        Complain(misfit.what());
        return false;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].facts = facts[i];
    return true;
}

// Opens `path` in `session` and walks it; the info is written, or what stands in for it,
// and the status of the FILE given. With a `profile`, each track shows what it says, and
// a profile that does not fit the tracks read stands in for the info (a usage error).
int InfoOfOneFile(DatabaseSession& session, const std::string& path, const TrackProfile* profile,
                  InfoOutput& output) {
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
    // Its findings say what a failure met. A file that is not a Corvel database has no info.
    WalkWarning warning(session, WalkRule::designed, WalkWarning::NotCorvelInput::refused);
    if (const auto refusal = NotCorvelRefusal(warning.SoFar())) {
        output.Missing();
        Complain(*refusal);
        return 1;
    }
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
    if (profile != nullptr && walk.DataBegan() && !ApplyProfile(*profile, walk.Tracks())) {
        output.Missing();
        if (failed) Complain(*failed);
        return kUsageStatus;
    }
    output.Database({session.Path(), session.Header(), session.Records(), session.Summary(), walk.Tracks(), walk.Days(),
                     walk.Walked(), !failed});
    int status = 0;
    if (failed) {
        Complain(*failed);  // after what could be read
        status = 1;
    }
    if (DatabaseChanged(session, path)) status = 1;
    return status;
}

}  // namespace

int RunInfo(const std::vector<std::string>& files, InfoFormat format, const TrackProfile* profile) {
    if (StandardOutputIsOneOf(files)) return 1;  // nothing goes out
#ifdef _WIN32
    if (format == InfoFormat::json) _setmode(_fileno(stdout), _O_BINARY);  // LF, as the export writes it
#endif
    int status = 0;
    try {
        InfoOutput output(format, files.size() > 1);
        for (const std::string& file : files) {
            DatabaseSession session;  // nothing carries over from one database to the next
            status = std::max(status, InfoOfOneFile(session, file, profile, output));
        }
        output.End();
    } catch (const WriteFailure&) {
        status = std::max(status, 1);
    }
    if (!StandardOutputWritten("info")) status = std::max(status, 1);
    return status;
}
