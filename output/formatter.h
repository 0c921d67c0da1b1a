// One export format: what it writes before and during the walks of its table.
#pragma once

#include <memory>

#include "database/table.h"
#include "output/export_options.h"
#include "output/piece_writer.h"

class RecordVisitor;

// Writes the table of a database or of a merged timeline (database/table.h); the walk's
// OnEnd is the end of the format's last walk, after which the bytes written so far are
// what can still be had from the database.
class ExportFormatter : public TableVisitor {
public:
    // How many walks the format needs; each begins with BeginPass(0, 1, ...).
    virtual int Passes() const { return 1; }
    virtual void BeginPass(int pass) { (void)pass; }
    // Before the first walk.
    virtual void Begin() {}
    // A format that writes a database's own records as the file has them (the legacy
    // CSV) walks them itself: its visitor of them, in place of the table's rows. Null for
    // the others.
    virtual RecordVisitor* RecordWalker() { return nullptr; }
    // Whether the format is also handed the rows dated before the first day of the
    // export's period, which the period leaves out (OnRowBefore): the page compares the
    // period with the days before it. Without a first day, none come.
    virtual bool WantsRowsBefore() const { return false; }
    virtual void OnRowBefore(const TableRow& row) { (void)row; }
};

// The formatter of `options.format`, made as its row in output/formats.h says, writing to
// `out`.
std::unique_ptr<ExportFormatter> MakeFormatter(const ExportOptions& options, PieceWriter& out);
