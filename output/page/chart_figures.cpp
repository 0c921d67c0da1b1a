// The figures of a track's chart: its values as they come from the walk, gathered into
// the counts, extremes and points that the caption states and the drawing shows.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "decode/exact_values.h"
#include "output/page/chart_texts.h"
#include "output/page/page_charts.h"

namespace {

// A whole number from `low` to `high`; false for NaN. The cast is within range once the
// bounds hold.
bool IsWhole(double value, double low, double high) {
    return value >= low && value <= high && static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

constexpr double kPowers[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};  // exact doubles

// The double nearest the decimal of `decimals` decimals nearest `value`, NaN where the
// scaling leaves a double's exact range. Whether a single's shortest text has at most
// `decimals` decimals is told cheaply from it for most values: a decimal of that many
// decimals that reads back as the same single is at least as short. Writing the shortest
// text of every value took a fifth of the page's time.
double NearestDecimal(double value, int decimals) {
    if (decimals >= static_cast<int>(std::size(kPowers))) return std::numeric_limits<double>::quiet_NaN();
    const double scale = kPowers[decimals];
    const double scaled = value * scale;
    if (!(std::fabs(scaled) < 1e15)) return std::numeric_limits<double>::quiet_NaN();
    return std::round(scaled) / scale;
}

// How far a single lies from its shortest text, given `decimal`, the NearestDecimal of its
// series' decimals, which it has at most: none for a whole number below 2^24; exactly
// where that decimal is its shortest text, which it is where the decimals do not resolve
// the single more finely than its last place, or are its own; else half its last place,
// which bounds the gap.
inline double GapToShortest(double value, double decimal, int decimals) {
    const double magnitude = std::fabs(value);
    const bool near = !std::isnan(decimal);
    if (near && magnitude * kPowers[decimals] <= 0x1p23) return std::fabs(value - decimal);  // the common case
    if (magnitude < 0x1p24 && static_cast<double>(static_cast<std::int32_t>(value)) == value) return 0;  // its own text
    if (near && decimals > 0 && static_cast<float>(NearestDecimal(value, decimals - 1)) != static_cast<float>(value)) {
        return std::fabs(value - decimal);  // the decimals are its own
    }
    return magnitude * 0x1p-24;
}

// The period of a bar, as the caption names it.
std::string BarPeriod(int monthsPerBar) {
    if (monthsPerBar == 1) return "month";
    if (monthsPerBar < 12) return std::to_string(monthsPerBar) + " months";
    if (monthsPerBar == 12) return "year";
    return std::to_string(monthsPerBar / 12) + " years";
}

// Sorted by day, each day once.
template <typename Days>
void MergeDays(Days& days) {
    const auto earlier = [](const DayValues& a, const DayValues& b) { return a.day < b.day; };
    if (!std::is_sorted(days.begin(), days.end(), earlier)) std::sort(days.begin(), days.end(), earlier);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (kept > 0 && days[kept - 1].day == days[i].day) {
            days[kept - 1].count += days[i].count;
            days[kept - 1].sum += days[i].sum;
        } else {
            days[kept++] = days[i];
        }
    }
    days.resize(kept);
}

// Sorted, each day once.
void MergeValueDays(std::pmr::vector<std::uint32_t>& days) {
    if (!std::is_sorted(days.begin(), days.end())) std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
}

}  // namespace

std::vector<TrendPoint> TrendMeans(std::vector<DayValues> days) {
    MergeDays(days);
    std::vector<TrendPoint> trend;
    trend.reserve(days.size());
    VisitTrend(days, [&trend](const TrendPoint& point) { trend.push_back(point); });
    return trend;
}

double ChoiceByText(const ChoiceValue& value, const ChartChoices& choices) {
    const std::vector<std::string>& texts = choices.texts;
    const std::string_view text = value.Text();
    if (value.number < texts.size() && texts[value.number] == text) return value.number;
    for (std::size_t slot = 0; slot < texts.size(); ++slot) {
        if (texts[slot] == text) return static_cast<double>(slot);
    }
    return std::numeric_limits<double>::quiet_NaN();
}

TrackChart::TrackChart(const TableColumn& column, bool profiled, std::pmr::memory_resource* memory)
    : m_key(column.key), m_typeCode(column.typeCode), m_type(column.type), m_kind(TypeRow(m_type).chart),
      m_columns(memory), m_dayValues(memory), m_valueDays(memory) {
    if (m_kind == ChartKind::choice && !column.choices.empty()) {
        for (const std::string& text : column.choices) {
            m_storedChoices.texts.push_back(text);
            m_choices.push_back(Utf8(text));
        }
        FindChoiceSlots(column);
    }
    if (m_kind != ChartKind::number || !profiled) return;
    if (column.facts != nullptr) {
        const TrackFacts& facts = *column.facts;
        m_unit = facts.UnitShown();
        m_targetLow = facts.targetLow;
        m_targetHigh = facts.targetHigh;
        m_shownDecimals = facts.decimals;
    }
    m_unitMissing = m_unit.empty();
    const auto asStored = [this](double end) { return m_type == TrackType::real ? static_cast<double>(static_cast<float>(end)) : end; };
    if (m_targetLow) m_inTargetFrom = asStored(*m_targetLow);
    if (m_targetHigh) m_inTargetTo = asStored(*m_targetHigh);
    m_countsTarget = HasTarget();
}

double TrackChart::GapOf(double value) const {
    if (m_type != TrackType::real) return 0;
    const int decimals = Decimals(static_cast<float>(value));
    return GapToShortest(value, NearestDecimal(value, decimals), decimals);
}

std::string TrackChart::Title() const { return m_unit.empty() ? m_key : m_key + " (" + m_unit + ")"; }

std::string TrackChart::NumberText(double value) const {
    char text[kMaxExactValueSize];
    const std::string_view exact(text, static_cast<std::size_t>(
                                           (m_type == TrackType::integer
                                                ? std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr
                                                : WriteRealExactly(text, static_cast<float>(value))) -
                                           text));
    return m_shownDecimals ? RoundedText(exact, *m_shownDecimals) : std::string(exact);
}

std::string TrackChart::TargetText() const {
    const std::string unit = UnitSuffix();
    if (m_targetLow && m_targetHigh) return ShortestText(*m_targetLow) + " to " + ShortestText(*m_targetHigh) + unit;
    if (m_targetLow) return "at least " + ShortestText(*m_targetLow) + unit;
    return "at most " + ShortestText(*m_targetHigh) + unit;
}

std::pair<double, double> TrackChart::AxisRange() const {
    double low = m_count != 0 ? m_low : m_targetLow.value_or(m_targetHigh.value_or(0));
    double high = m_count != 0 ? m_high : m_targetHigh.value_or(m_targetLow.value_or(0));
    if (m_targetLow) low = std::min(low, *m_targetLow), high = std::max(high, *m_targetLow);
    if (m_targetHigh) low = std::min(low, *m_targetHigh), high = std::max(high, *m_targetHigh);
    return {low, high};
}

void TrackChart::FindChoiceSlots(const TableColumn& column) {
    m_storedChoices.slots.clear();
    for (std::size_t choice = 0; choice < m_storedChoices.texts.size(); ++choice) {
        const bool held = choice < column.choices.size() && choice < column.choiceSlots.size();
        const bool same = held && column.choiceSlots[choice] != nullptr && column.choices[choice] == m_storedChoices.texts[choice];
        m_storedChoices.slots.push_back(same ? column.choiceSlots[choice] : nullptr);
    }
}

void TrackChart::Add(std::uint32_t day, const DayPlace& place, double value, const DayRange& days) {
    // Each kind takes what ChartValue gives for a track of its type. A value of another
    // type (a database rewritten between the walks changes the types) would index past
    // the counters, and a choice of a list that is not held is never recorded.
    switch (m_kind) {
        case ChartKind::number:  // a whole number's caption converts it back
            if (m_type == TrackType::integer &&
                !IsWhole(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())) {
                return;
            }
            if (m_type == TrackType::real) {
                // Looked at only where the value may have more decimals than its series (a
                // single's text has at most 9 digits) or lie farther from its text than any
                // before (half its last place at most).
                const double magnitude = std::fabs(value);
                const bool mayHaveMore = magnitude < m_moreDecimalsBelow;
                const bool mayLieFarther = magnitude * 0x1p-24 > m_largestGap;
                if (mayHaveMore || mayLieFarther) {
                    double decimal = NearestDecimal(value, m_decimals);
                    if (mayHaveMore && !(static_cast<float>(decimal) == static_cast<float>(value))) {  // or out of the cheap test's reach
                        m_decimals = std::max(m_decimals, Decimals(static_cast<float>(value)));
                        m_moreDecimalsBelow = std::pow(10.0, 10 - m_decimals);
                        decimal = NearestDecimal(value, m_decimals);
                    }
                    if (mayLieFarther) m_largestGap = std::max(m_largestGap, GapToShortest(value, decimal, m_decimals));
                }
            }
            if (m_countsTarget) m_inTarget += value >= m_inTargetFrom && value <= m_inTargetTo;
            if (!m_dayValues.empty() && m_dayValues.back().day == day) {  // records mostly come in date order
                ++m_dayValues.back().count;
                m_dayValues.back().sum += value;
            } else {
                if (m_dayValues.capacity() == 0) m_dayValues.reserve(m_expectedDays);  // for the tracks that hold numbers alone
                if (!m_dayValues.empty() && day < m_dayValues.back().day) m_inOrder = false;
                m_dayValues.push_back({day, 1, value});
                if (!m_inOrder && m_dayValues.size() > 2 * m_mergedDays + 1024) {  // merged before it grows past twice the days
                    MergeDays(m_dayValues);
                    m_mergedDays = m_dayValues.size();
                    m_inOrder = true;
                }
            }
            break;
        case ChartKind::yesNo: {
            if (value != 0 && value != 1) return;
            if (m_shares.empty()) m_shares.resize(static_cast<std::size_t>(days.Bars().count));
            const auto bar = static_cast<std::size_t>(place.bar);  // a negative one wraps past the end
            if (bar >= m_shares.size()) return;
            ++m_shares[bar].all;
            if (value != 0) ++m_shares[bar].yes, ++m_yes;
            break;
        }
        case ChartKind::timeOfDay:
            if (!IsWhole(value, 0, 24 * 60 - 1)) return;
            if (m_minutes.empty()) m_minutes.assign(24 * 60, 0);
            ++m_minutes[static_cast<std::size_t>(value)];
            break;
        case ChartKind::choice:
            if (m_choices.empty() || !IsWhole(value, 0, kChoiceCount - 1)) return;
            ++m_choiceCounts[static_cast<std::size_t>(value)];
            break;
        case ChartKind::none:
            return;
    }
    // Records mostly come in date order: a day's second value is told from the last day alone.
    if (m_kind != ChartKind::number && (m_valueDays.empty() || m_valueDays.back() != day)) AddValueDay(day);
    if (m_count == 0 || value < m_low) m_low = value, m_lowDay = day;
    if (m_count == 0 || value > m_high) m_high = value, m_highDay = day;
    if (m_count == 0 || day < m_firstDay) m_first = value, m_firstDay = day;
    if (m_count == 0 || day >= m_lastDay) m_last = value, m_lastDay = day;
    ++m_count;
    m_sum += value;
    if (!Binned()) {
        m_points.push_back({day, value});
        return;
    }
    if (m_columns.empty()) {  // one value more than the plot has pixels: from now on by column
        m_columns.resize(kPlotWidth);
        for (const Point& point : m_points) Bin(days.Column(point.day), point.day, point.value);
        m_points = {};
    }
    Bin(place.column, day, value);
}

void TrackChart::AddValueDay(std::uint32_t day) {
    if (!m_valueDays.empty() && day < m_valueDays.back()) m_valueDaysInOrder = false;
    if (m_valueDays.capacity() == 0) m_valueDays.reserve(m_expectedDays);  // as m_dayValues
    m_valueDays.push_back(day);
    if (!m_valueDaysInOrder && m_valueDays.size() > 2 * m_mergedValueDays + 1024) {  // as MergeDays for the numbers
        MergeValueDays(m_valueDays);
        m_mergedValueDays = m_valueDays.size();
        m_valueDaysInOrder = true;
    }
}

void TrackChart::EndValues(const DayRange& period) {
    if (m_kind == ChartKind::number || m_kind == ChartKind::timeOfDay) {  // a series; yes/no and choices keep the walk's order
        std::stable_sort(m_points.begin(), m_points.end(), [](const Point& a, const Point& b) { return a.day < b.day; });
    }
    if (m_kind == ChartKind::number) MergeDays(m_dayValues);
    if (!m_valueDaysInOrder) MergeValueDays(m_valueDays);  // in order, each day is there once
    m_valueDaysInOrder = true;
    if (!period.any || m_kind == ChartKind::none) return;
    if (m_kind != ChartKind::number) {
        m_coverage = CoverageOf(m_valueDays, period.first, period.last);
        return;
    }
    m_coverage = CoverageOf(m_dayValues, period.first, period.last, &DayValues::day);
}

void TrackChart::ExpectDays(std::size_t days) { m_expectedDays = std::min(days, kMostDaysReserved); }

std::size_t TrackChart::ExpectedBytes() const {
    if (m_kind == ChartKind::none) return 0;
    const std::size_t day = m_kind == ChartKind::number ? sizeof(DayValues) : sizeof(std::uint32_t);
    return m_expectedDays * day + kPlotWidth * sizeof(Column) + 2 * alignof(std::max_align_t);
}

void TrackChart::Bin(int column, std::uint32_t day, double value) {
    Column& c = m_columns[static_cast<std::size_t>(column)];
    // Without branches: the values of a column come in no order a predictor could learn.
    c.low = std::min(c.low, value);
    c.high = std::max(c.high, value);
    c.firstDay = std::min(c.firstDay, day);
    c.lastDay = std::max(c.lastDay, day);
    if (m_kind == ChartKind::yesNo || m_kind == ChartKind::choice) c.seen |= static_cast<std::uint16_t>(1u << static_cast<int>(value));
    c.any = true;
}

std::string TrackChart::ValueText(double value) const {
    switch (m_kind) {
        case ChartKind::yesNo:
            return value != 0 ? "Yes" : "No";
        case ChartKind::timeOfDay:
            return ClockText(static_cast<int>(value));
        case ChartKind::choice: {  // a value that Add took: a choice of the list
            const std::string& name = m_choices[static_cast<std::size_t>(value)];
            return name.empty() ? "(empty)" : name;
        }
        case ChartKind::number:
        case ChartKind::none:
            break;
    }
    return NumberText(value);
}

std::size_t TrackChart::MedianMinute() const {
    if (m_count == 0) return 0;
    const auto rank = [this](std::size_t index) {  // the minute of the index-th time, from 0
        std::size_t seen = 0, minute = 0;
        while (minute + 1 < m_minutes.size() && (seen += m_minutes[minute]) <= index) ++minute;
        return minute;
    };
    return (rank((m_count - 1) / 2) + rank(m_count / 2)) / 2;
}

int TrackChart::MeanDecimals() const {
    const double largest = std::max(std::fabs(m_low), std::fabs(m_high));
    // Whole numbers add up exactly below 2^53.
    const bool exact = m_type == TrackType::integer && static_cast<double>(m_count) * largest < 0x1p53;
    // Nor more than the singles hold of the decimals they stand for: a mean of 112.273,
    // 1e-40 and 941.03 is 351.101, not the 351.101008097 of their singles.
    const int held = std::min(exact ? std::numeric_limits<int>::max() : MeanDecimalsHeld(m_count, largest),
                              DecimalsWithin(m_largestGap));
    return std::min(m_shownDecimals ? *m_shownDecimals : m_decimals + 1, held);
}

std::string TrackChart::MeanText() const {
    if (m_shownDecimals) return FixedText(Mean(), MeanDecimals());
    return DecimalText(Mean(), MeanDecimals());
}

std::string TrackChart::Caption(const DayRange& days) const {
    const std::string count = std::to_string(m_count);
    switch (m_kind) {
        case ChartKind::number: {
            std::string text;
            if (m_count == 0) {
                text = "No values recorded.";
            } else {
                const std::string unit = UnitSuffix();
                text = "Lowest " + ValueText(m_low) + unit + " on " + CalendarDate(m_lowDay) + ", highest " + ValueText(m_high) +
                       unit + " on " + CalendarDate(m_highDay) + ", mean " + MeanText() + unit + ", last " + ValueText(m_last) +
                       unit + " on " + CalendarDate(m_lastDay) + "; " + count + (m_count == 1 ? " value." : " values.");
            }
            if (m_unitMissing) text += " No unit recorded.";
            if (HasTarget()) text += " The band is the target, " + TargetText() + ".";
            if (m_count == 0) return text;
            if (HasTrend()) text += " The lighter line is the mean of the last " + std::to_string(kTrendDays) + " days.";
            if (Binned()) text += " Each pixel column shows the lowest and the highest value of its days.";
            return text;
        }
        case ChartKind::yesNo: {
            if (m_count == 0) return "No values recorded.";
            // Counted by record: a day may hold several records, or none.
            std::string text = "Yes on " + std::to_string(m_yes) + " of " + count + (m_count == 1 ? " record (" : " records (") +
                               std::to_string(Percent(m_yes, m_count)) + " %); the bars show the share of yes per " +
                               BarPeriod(days.Bars().monthsPerBar) + ".";
            if (Binned()) text += " Each pixel column shows whether its days hold a yes, a no or both.";
            return text;
        }
        case ChartKind::timeOfDay: {
            if (m_count == 0) return "No times recorded.";
            std::string text = "Median " + ClockText(static_cast<int>(MedianMinute())) + " of " + count +
                               (m_count == 1 ? " recorded time" : " recorded times");
            if (m_coverage) {
                const std::uint32_t without = m_coverage->periodDays - m_coverage->daysWithValue;
                text += "; no time on " + std::to_string(without) + " of " + std::to_string(m_coverage->periodDays) +
                        (m_coverage->periodDays == 1 ? " day" : " days");
                if (without != 0) text += ", marked in the row below the times";
            }
            text += ".";
            if (Binned()) text += " Each pixel column shows the earliest and the latest time of its days.";
            return text;
        }
        case ChartKind::choice: {
            if (m_count == 0) return "No choices recorded.";
            std::string text;
            for (std::size_t choice = 0; choice < m_choiceCounts.size(); ++choice) {
                if (m_choiceCounts[choice] == 0) continue;
                if (!text.empty()) text += ", ";
                text += ValueText(static_cast<double>(choice)) + " " + std::to_string(m_choiceCounts[choice]);
            }
            text += " (" + count + (m_count == 1 ? " record)." : " records).");
            if (Binned()) text += " Each pixel column shows which choices its days hold.";
            return text;
        }
        case ChartKind::none:
            break;
    }
    return "Type code " + std::to_string(m_typeCode) + ": this track holds no values.";
}
