// What the page says of a damaged database: the records left out and cut short, by the
// counts of its sources (database/table.h), above the summary; nothing for a sound one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "database/table.h"

// The block for the page of `sources` (several for a merge, each damaged backup named by
// its path), whose summary and charts are made of `written` records (of the period, if
// `period`); empty when no source lost a record or a value.
std::string DamageBlock(const std::vector<TableSource>& sources, bool merged, std::size_t written, bool period);

// The styles of the block and of the rows of cut records, which only a damaged page needs:
// the page of a sound database stays as it was.
extern const char* const kDamageStyle;
