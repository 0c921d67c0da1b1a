// A track's row of the page's summary table: what its chart shows, in figures, before the
// charts. Each figure is a <span> whose class names it, so that a script can read it.
#include <algorithm>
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

}  // namespace

std::string TrackChart::SummaryRow() const {
    std::string row = "<tr><td>" + HtmlEscaped(m_key) + "</td><td>" + TypeRow(m_type).name +
                      "</td><td class=\"number\">" + std::to_string(m_count) + "</td>";
    if (m_kind == ChartKind::none) return row + "<td></td><td></td><td>holds no values</td></tr>\n";
    if (m_count == 0) return row + "<td></td><td></td><td>no values</td></tr>\n";
    row += "<td>" + CalendarDate(m_firstDay) + "</td><td>" + CalendarDate(m_lastDay) + "</td><td>";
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
            const bool up = change > 0 && changeText.find_first_not_of("0.") != std::string::npos;
            const std::string unit = HtmlEscaped(UnitSuffix());
            row += Labelled("first", ValueText(m_first)) + unit + ", " + Labelled("last", ValueText(m_last)) + unit + ", " +
                   Labelled("change", (up ? "+" : "") + changeText) + unit + ", " + Labelled("lowest", ValueText(m_low)) + unit +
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
    return row + "</td></tr>\n";
}
