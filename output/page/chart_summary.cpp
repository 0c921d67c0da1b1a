// A track's row of the page's summary table: what its chart shows, in figures, before the
// charts. Each figure is a <span> whose class names it, so that a script can read it.
#include <algorithm>
#include <optional>
#include <string>

#include "decode/exact_values.h"
#include "output/page/chart_texts.h"
#include "output/page/html_text.h"
#include "output/page/page_charts.h"

namespace {

// "label <span class="name">value</span>" (no label for an empty one); `value` is already
// escaped.
std::string Labelled(const char* name, const std::string& value, const char* label = nullptr) {
    const std::string shown = label != nullptr ? label : name;
    return (shown.empty() ? "" : shown + " ") + "<span class=\"" + name + "\">" + value + "</span>";
}

// "+2", "-0.5", "0": a change as its text has it, a plus before one above zero.
std::string Signed(double change, const std::string& text) {
    const bool up = change > 0 && text.find_first_not_of("0.") != std::string::npos;
    return (up ? "+" : "") + text;
}

// The cells of whether a track has enough data: its days with a value out of the days of
// the period, and its longest run of days without one.
std::string CoverageCells(const std::optional<Coverage>& coverage) {
    if (!coverage) return "<td class=\"days\"></td><td class=\"gap\"></td>";
    std::string cells = "<td class=\"days\">" + Labelled("days", std::to_string(coverage->daysWithValue), "") + " of " +
                        Labelled("period-days", std::to_string(coverage->periodDays), "") + "</td><td class=\"gap\">";
    if (!coverage->longestGap) return cells + "none</td>";
    const DayGap& gap = *coverage->longestGap;
    cells += Labelled("gap-from", CalendarDate(gap.from), "");
    if (gap.to != gap.from) cells += " to " + Labelled("gap-to", CalendarDate(gap.to), "");
    return cells + " (" + Labelled("gap-days", std::to_string(gap.Days()), "") + (gap.Days() == 1 ? "&nbsp;day)</td>" : "&nbsp;days)</td>");
}

}  // namespace

std::string TrackChart::ComparedCells(const TrackChart& before) const {
    constexpr const char* none = "<td class=\"before-records number\"></td><td class=\"before\"></td><td class=\"change-before\"></td>";
    if (before.m_count == 0 || before.m_kind != m_kind) return none;
    std::string cells = "<td class=\"before-records number\">" + Labelled("before-records", std::to_string(before.m_count), "") +
                        "</td><td class=\"before\">";
    std::string change;
    switch (m_kind) {
        case ChartKind::number: {
            const std::string unit = HtmlEscaped(UnitSuffix());
            cells += Labelled("before-mean", before.MeanText(), "mean") + unit;
            if (m_count != 0) {
                // At the precision of the less precise of the two means.
                const int decimals = std::min(MeanDecimals(), before.MeanDecimals());
                const double difference = Mean() - before.Mean();
                change = Labelled("change-mean", Signed(difference, m_shownDecimals ? FixedText(difference, decimals)
                                                                                    : DecimalText(difference, decimals)), "") +
                         unit;
            }
            break;
        }
        case ChartKind::yesNo: {
            const auto share = [](const TrackChart& chart) { return static_cast<long long>(Percent(chart.m_yes, chart.m_count)); };
            cells += Labelled("before-yes", std::to_string(share(before)) + " %", "yes");
            if (m_count != 0) {
                const long long points = share(*this) - share(before);
                change = Labelled("change-yes", Signed(static_cast<double>(points), std::to_string(points)), "") +
                         (points == 1 || points == -1 ? " percentage point" : " percentage points");
            }
            break;
        }
        case ChartKind::timeOfDay: {
            cells += Labelled("before-median", ClockText(static_cast<int>(before.MedianMinute())), "median");
            if (m_count != 0) {
                const long long minutes = static_cast<long long>(MedianMinute()) - static_cast<long long>(before.MedianMinute());
                change = Labelled("change-median", Signed(static_cast<double>(minutes), std::to_string(minutes)), "") + " min";
            }
            break;
        }
        case ChartKind::choice: {  // a choice changes by no figure: the cell of the change stays empty
            const auto most = std::max_element(before.m_choiceCounts.begin(), before.m_choiceCounts.end());
            cells += Labelled("before-most", HtmlEscaped(before.ValueText(static_cast<double>(most - before.m_choiceCounts.begin()))),
                              "most often");
            break;
        }
        case ChartKind::none:
            return none;
    }
    return cells + "</td><td class=\"change-before\">" + change + "</td>";
}

std::string TrackChart::SummaryRow(const TrackChart* before) const {
    // A number's unit says what kind of value it is.
    const char* const kind = m_kind == ChartKind::number && !m_unit.empty() ? "" : TypeRow(m_type).words;
    std::string row = "<tr><td>" + HtmlEscaped(m_key) + "</td><td>" + kind + "</td><td class=\"number\">" +
                      std::to_string(m_count) + "</td>";
    const auto end = [&](std::string cells) {
        cells += CoverageCells(m_coverage);
        if (before != nullptr) cells += ComparedCells(*before);
        return cells + "</tr>\n";
    };
    if (m_kind == ChartKind::none) return row + "<td></td><td></td><td class=\"figures\">holds no values</td>" + end("");
    if (m_count == 0) return end(row + "<td></td><td></td><td class=\"figures\">no values</td>");
    row += "<td>" + CalendarDate(m_firstDay) + "</td><td>" + CalendarDate(m_lastDay) + "</td><td class=\"figures\">";
    switch (m_kind) {
        case ChartKind::number: {
            // The change at the precision of its two values, and of what their singles hold of
            // them: a difference of singles carries digits that neither of them has.
            const double change = m_last - m_first;
            const int decimals = m_type == TrackType::real
                                     ? std::min(std::max(Decimals(static_cast<float>(m_first)), Decimals(static_cast<float>(m_last))),
                                                DecimalsWithin(GapOf(m_first) + GapOf(m_last)))
                                     : 0;
            const std::string changeText = m_shownDecimals ? FixedText(change, *m_shownDecimals) : DecimalText(change, decimals);
            const std::string unit = HtmlEscaped(UnitSuffix());
            row += Labelled("first", ValueText(m_first)) + unit + ", " + Labelled("last", ValueText(m_last)) + unit + ", " +
                   Labelled("change", Signed(change, changeText)) + unit + ", " + Labelled("lowest", ValueText(m_low)) + unit +
                   ", " + Labelled("highest", ValueText(m_high)) + unit + ", " + Labelled("mean", MeanText()) + unit;
            if (HasTarget()) {
                row += "; in target on " + Labelled("in-target", std::to_string(m_inTarget), "") + " of " +
                       std::to_string(m_count) + (m_count == 1 ? " record (" : " records (") +
                       std::to_string(Percent(m_inTarget, m_count)) + " %)";
            }
            if (m_unitMissing) row += "; no unit recorded";
            break;
        }
        case ChartKind::yesNo:
            row += Labelled("yes", std::to_string(Percent(m_yes, m_count)) + " %") + " (" + std::to_string(m_yes) + " of " +
                   std::to_string(m_count) + ")";
            break;
        case ChartKind::timeOfDay:
            row += Labelled("median", ClockText(static_cast<int>(MedianMinute()))) + ", " +
                   Labelled("earliest", ValueText(m_low)) + ", " + Labelled("latest", ValueText(m_high));
            break;
        case ChartKind::choice: {
            // The most frequent choice: the first in the list's order of those most often chosen.
            const auto most = std::max_element(m_choiceCounts.begin(), m_choiceCounts.end());
            row += Labelled("most", HtmlEscaped(ValueText(static_cast<double>(most - m_choiceCounts.begin()))), "most often");
            std::string counts;
            for (std::size_t choice = 0; choice < m_choiceCounts.size(); ++choice) {
                if (m_choiceCounts[choice] == 0) continue;
                counts += (counts.empty() ? "" : ", ") + std::string("<span class=\"choice\">") +
                          HtmlEscaped(ValueText(static_cast<double>(choice))) + "</span> <span class=\"count\">" +
                          std::to_string(m_choiceCounts[choice]) + "</span>";
            }
            row += "; " + counts;
            break;
        }
        case ChartKind::none:
            break;
    }
    return end(row + "</td>");
}
