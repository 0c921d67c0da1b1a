// One export format: what it writes before, during and after the walk of the record list.
#pragma once

#include <memory>

#include "platform/exceptions.h"
#include "output/export_options.h"
#include "output/piece_writer.h"
#include "database/record_walk.h"

class Timeline;

// What an export writes: the database of a session, or a timeline merged from several
// backups (database/timeline.h), whose records name their source. One of the two is set.
struct ExportSubject {
    const DatabaseSession* session = nullptr;
    const Timeline* timeline = nullptr;
};

class ExportFormatter : public RecordVisitor {
public:
    // How many walks the format needs; each begins with BeginPass(0, 1, ...).
    virtual int Passes() const { return 1; }
    virtual void BeginPass(int pass) { (void)pass; }
    virtual void Begin() {}
    // The walk ended: at the end of the list, or at `failure` (null at the end), after
    // which the bytes written so far are what can still be had from the database.
    virtual void End(const CException* failure) { (void)failure; }
};

// The formatter of `options.format`, made as its row in output/formats.h says, writing to
// `out`; it reads the header (or the sources) from `subject`, and the summary and
// definitions in force from the walk's events.
std::unique_ptr<ExportFormatter> MakeFormatter(const ExportOptions& options, const ExportSubject& subject,
                                               PieceWriter& out);
