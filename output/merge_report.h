// The report of a merge, as the Windows program shows it: what became of each backup,
// the history's extent, then its records.
#pragma once

#include "database/report_list.h"
#include "output/checked_merge.h"

// Clears `report` and appends the lines of the merge (CheckedMerge::Lines), "The
// history holds N records from DATE to DATE", then each record of the history as the
// report of one database shows a data record (its date and its values, a blank before
// each), followed by a tab and the file name of its backup. A failure of the walk
// (CMemoryException) propagates with the lines so far in the list.
void ReportMerge(const CheckedMerge& merge, ReportList& report);
