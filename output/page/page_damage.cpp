/*
 * Builds the HTML section that tells a reader what a damaged database lost. DamageBlock adds up
 * the counts of the sources and returns an empty string when none lost anything; otherwise it puts
 * together a heading, the losses, and a closing sentence from MadeFrom on what the figures rest
 * on. A merge gets a list with one item for each damaged source, a single database one sentence,
 * both worded by LossText.
 */
#include "output/page/page_damage.h"

#include <numeric>

#include "decode/exact_values.h"
#include "output/page/html_text.h"
#include "output/count_text.h"

// The colours of the page's .failure; the mark of a cut row is also a text, for readers
// who cannot tell the colour and for a print without colour.
const char* const kDamageStyle = R"css(
.damage{border-left:4px solid #D55E00;background:#fbeee6;padding:.5em .8em;margin:1.2em 0;overflow-wrap:anywhere}
.damage h2{margin:0 0 .3em}.damage p{margin:.3em 0}.damage ul{margin:.3em 0;padding-left:1.2em}
tr.cut td{background:#fbeee6}tr.cut td.lost{background:#f3d6c4}
tr.cut td:first-child{box-shadow:inset 4px 0 #D55E00}tr.cut td:first-child::after{content:" (cut short)";color:#8a3a00}
@media print{.damage,tr.cut td{-webkit-print-color-adjust:exact;print-color-adjust:exact}.damage{break-inside:avoid}}
)css";

namespace {

// "1 record", "69 records".

// What one source lost, as one sentence's clauses: "69 records that are missing from the
// file are left out, and 1 record is cut short (...)".
std::string LossText(const SourceCounts& counts) {
    // Each kind of loss adds a clause only when its count is above zero, so the result is empty
    // when all three are zero; the callers put the full stop after it.
    std::vector<std::string> clauses;
    const auto is = [](std::size_t count) { return count == 1 ? " is" : " are"; };
    if (counts.absent > 0) {
        clauses.push_back(RecordsText(counts.absent) + " that" + is(counts.absent) + " missing from the file" + is(counts.absent) +
                          " left out");
    }
    if (counts.unreachable > 0) {
        clauses.push_back(RecordsText(counts.unreachable) + " whose place in the file cannot be read" + is(counts.unreachable) +
                          " left out");
    }
    if (counts.cut > 0) {
        clauses.push_back(RecordsText(counts.cut) + is(counts.cut) + " cut short (" + (counts.cut == 1 ? "its" : "their") +
                          " last fields are missing, shown empty)");
    }
    std::string text;
    // The last clause is joined with ", and ", earlier ones with a comma: two give "A, and B",
    // three give "A, B, and C".
    for (std::size_t index = 0; index < clauses.size(); ++index) {
        if (index > 0) text += index + 1 == clauses.size() ? ", and " : ", ";
        text += clauses[index];
    }
    return text;
}

// "The summary and the charts are made from the 50 records that are in the file."
std::string MadeFrom(std::size_t written, bool merged, bool period) {
    const std::string which = period ? " dated within the period" : "";
    // Tested before the zero count: a merge speaks of its timeline even when no record was
    // written, and never of "the file".
    if (merged) return "The summary and the charts are made from the " + RecordsText(written) + which + " of the timeline.";
    if (written == 0) return "No data record" + which + " is in the file: the summary and the charts have no values.";
    return "The summary and the charts are made from the " + RecordsText(written) + which + (written == 1 ? " that is" : " that are") +
           " in the file, without the missing fields.";
}

}  // namespace

std::string DamageBlock(const std::vector<TableSource>& sources, bool merged, std::size_t written, bool period) {
    // The cut records are summed over all sources, for the note on the data table near the end;
    // `damaged` counts sources, not records, and chooses between the singular and plural wording.
    std::size_t cut = 0;
    std::size_t damaged = 0;
    for (const TableSource& source : sources) {
        cut += source.counts.cut;
        if (source.counts.Lost()) ++damaged;
    }
    // Past this point at least one source has a loss, so `sources` is not empty and front() below
    // is valid.
    if (damaged == 0) return "";
    std::string block = "<section class=\"damage\" id=\"damage\"><h2>Damaged database</h2>\n";
    if (merged) {
        block += damaged == 1 ? "<p>A backup merged is damaged; what is missing from it is in the timeline only where another backup "
                                "holds it:</p>\n<ul>\n"
                              : "<p>Backups merged are damaged; what is missing from them is in the timeline only where another backup "
                                "holds it:</p>\n<ul>\n";
        for (const TableSource& source : sources) {
            // Undamaged backups are left out of the list, so its length equals `damaged`.
            if (!source.counts.Lost()) continue;
            // A path may hold & or <, which would be read as markup, so it is escaped last, after
            // ValidUtf8 has dealt with its bytes.
            block += "<li>" + HtmlEscaped(ValidUtf8(source.path)) + ": " + LossText(source.counts) + ".</li>\n";
        }
        block += "</ul>\n";
        // The std::size_t{0} start makes the sum a std::size_t; a plain 0 would add up in int.
        const std::size_t repaired = std::accumulate(sources.begin(), sources.end(), std::size_t{0},
                                                     [](std::size_t sum, const TableSource& s) { return sum + s.counts.repaired; });
        if (repaired > 0) {
            block += "<p>" + RecordsText(repaired) + " cut short in one backup " + (repaired == 1 ? "is" : "are") +
                     " shown whole, as another backup holds " + (repaired == 1 ? "it" : "them") + " whole.</p>\n";
        }
    } else {
        // Without a merge only the first source is described.
        block += "<p>This copy of the database is damaged: " + LossText(sources.front().counts) + ".</p>\n";
    }
    if (cut > 0) {
        // The literal is split after \x9C because a hex escape takes every hex digit that follows,
        // and the c of "cut" is one. The quoted words are those that kDamageStyle puts after the
        // first cell of a cut row.
        block += "<p>In the data table, the row of a record cut short is marked \xE2\x80\x9C" "cut short\xE2\x80\x9D.</p>\n";
    }
    return block + "<p>" + MadeFrom(written, merged, period) + "</p></section>\n";
}
