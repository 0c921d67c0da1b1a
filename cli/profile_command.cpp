#include "cli/profile_command.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/check_command.h"
#include "cli/damage_messages.h"
#include "cli/messages.h"
#include "database/table.h"
#include "output/byte_sink.h"
#include "output/checked_merge.h"
#include "output/piece_writer.h"
#include "output/starting_profile.h"

namespace {

// The columns of a table's walk; its rows are not wanted.
class TrackColumns : public TableVisitor {
public:
    void OnTable(const Table& table) override { m_columns = table.columns; }
    const std::optional<std::vector<TableColumn>>& Columns() const { return m_columns; }

private:
    std::optional<std::vector<TableColumn>> m_columns;  // none where the walk failed before its table
};

// The profile, whole, on standard output; false after the failure's message.
bool WriteProfile(const std::vector<TableColumn>& columns) {
    StreamSink sink(stdout);
    PieceWriter out(sink);
    int failure = 0;
    try {
        errno = 0;
        WriteStartingProfile(columns, out);
        out.WriteOut();
    } catch (const WriteFailure&) {
        failure = errno;  // of the write that failed; StandardOutputWritten names it
    }
    return StandardOutputWritten("profile", failure);
}

// The columns of the one database at `path`, read as the typed exports read it: their
// warnings and failures said, and `status` 1 for any of them.
std::optional<std::vector<TableColumn>> ColumnsOfDatabase(const std::string& path, int& status) {
    DatabaseSession session;
    try {
        session.Open(path);
    } catch (const CException& failure) {
        Complain(DatabaseFailure(path, failure));
        status = 1;
        return std::nullopt;
    }
    if (StandardOutputIsTheDatabase(session.File(), path)) {  // it became so since the run began
        Complain(ItIsTheDatabase("standard output", path));
        status = 1;
        return std::nullopt;
    }
    WalkWarning warning(session, WalkRule::exact, WalkWarning::NotCorvelInput::refused);
    if (const auto refusal = NotCorvelRefusal(warning.SoFar())) {
        Complain(*refusal);
        status = 1;
        return std::nullopt;
    }
    TrackColumns walk;
    std::optional<std::string> failed;
    try {
        SessionTable(session, &warning.Findings()).Walk(walk);
    } catch (const CException& failure) {
        failed = DatabaseFailure(path, failure, warning.Findings());
    } catch (const std::bad_alloc&) {
        failed = DatabaseFailure(path, CMemoryException(), warning.Findings());
    }
    warning.WarnOfLoss();
    warning.Warn();
    if (failed) Complain(*failed);
    if (failed || warning.RecordsLost() || DatabaseChanged(session, path)) status = 1;
    return walk.Columns();
}

// The columns of the merge of `paths`, with the lines that merge writes of each.
std::optional<std::vector<TableColumn>> ColumnsOfMerge(const std::vector<std::string>& paths, int& status) {
    std::optional<CheckedMerge> merge;
    try {
        merge.emplace(paths);
    } catch (const CException& failure) {  // the records cannot be held
        Complain("profile: " + failure.GetErrorMessage());
        status = 1;
        return std::nullopt;
    }
    const Timeline& timeline = merge->History();
    for (const std::string& line : merge->Lines()) Complain(line);  // as merge says them, without its options
    if (merge->AnyFailed()) status = 1;
    TrackColumns walk;
    try {
        timeline.Walk(walk);
    } catch (const CException& failure) {
        Complain("profile: " + failure.GetErrorMessage());
        status = 1;
    }
    return walk.Columns();
}

}  // namespace

int RunProfile(const std::vector<std::string>& files) {
    if (StandardOutputIsOneOf(files)) return 1;  // nothing goes out
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // LF, as the json export writes it
#endif
    int status = 0;
    const auto columns = files.size() == 1 ? ColumnsOfDatabase(files.front(), status) : ColumnsOfMerge(files, status);
    if (columns && !WriteProfile(*columns)) status = 1;
    return status;
}
