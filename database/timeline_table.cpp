// The timeline as a table: its merged columns made once every backup is merged, its
// records in timeline order, and the walk over them.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/timeline.h"
#include "database/timeline_state.h"
#include "decode/exact_values.h"

using namespace timeline_keys;

void Timeline::State::MakeTable() {
    // Each choice column gets a list of its own: the texts of the first backup that holds
    // one, in their places, then each other text of the lower-ranked backups in the first
    // empty slot.
    std::vector<std::uint32_t> byRank(sources.size());
    for (std::uint32_t index = 0; index < sources.size(); ++index) byRank[sources[index].rank - 1] = index;
    ColumnKeys keys(true);
    table.columns.reserve(tracks.size());
    for (std::size_t track = 0; track < tracks.size(); ++track) {
        std::string name = trackNames[track];
        std::string key = keys.KeyOf(name, track);
        TableColumn column{std::move(key), std::move(name), TrackTypeOf(tracks[track].typeCode), tracks[track].typeCode,
                           0, {}, {}};
        if (column.type == TrackType::choice) {
            std::vector<std::string> texts(kChoiceCount);
            bool held = false;
            for (const std::uint32_t source : byRank) {
                const Input& input = inputs[source];
                if (track >= input.places.size() || input.places[track].type != TrackType::choice) continue;
                const std::uint8_t list = input.places[track].track.ninerIndex;
                if (list >= input.definitions.ninerCount) continue;
                for (std::uint32_t choice = 0; choice < kChoiceCount; ++choice) {
                    const std::string_view text = input.definitions.ChoiceText(list, choice);
                    if (!held) {
                        texts[choice] = text;
                        continue;
                    }
                    if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
                    const auto free = std::find(texts.begin(), texts.end(), std::string());
                    if (free != texts.end()) *free = text;
                }
                held = true;
            }
            if (held) {
                column.choices = std::move(texts);
                column.choiceSlots.assign(kChoiceCount, nullptr);  // the values' texts lie in their own backups
            }
        }
        table.columns.push_back(std::move(column));
    }
    table.sources = sources;
    table.merged = true;
    table.changed = changed;
    for (const Input& input : inputs) table.valueLists.push_back(&input.definitions);
}

void Timeline::State::Finish() {
    // Every backup's values reach to the last merged track.
    for (Input& input : inputs) {
        for (std::size_t track = input.places.size(); track < tracks.size(); ++track) {
            input.places.push_back(FieldPlace{tracks[track], TrackType::unknown, 0, 0});
        }
    }
    std::size_t withRecords = 0;
    for (const TimelineSource& source : sources) withRecords += source.counts.records > 0 ? 1 : 0;
    for (std::size_t source = 0; source < sources.size(); ++source) {
        sources[source].sharesNoRecord = withRecords > 1 && sources[source].counts.records > 0 && !shares[source];
    }
    for (std::size_t at = 0; at < changed.size(); ++at) {
        changed[at].values = std::span(changedValues).subspan(changedValuesAt[at].first, changedValuesAt[at].second);
    }
    changedValuesAt = {};
    FindTracksUnderTwoNames();
    buckets.Clear();  // before the sort: what it holds is let go of first
    identities.Clear();
    deletedAbove = {};
    SortEntries();
    MakeTable();
}

void Timeline::State::FindTracksUnderTwoNames() {
    std::vector<std::uint32_t> byRank(sources.size());
    for (std::uint32_t index = 0; index < sources.size(); ++index) byRank[sources[index].rank - 1] = index;
    using Named = std::pair<std::string, TrackType>;
    std::vector<std::set<Named>> namesOf(sources.size());
    // Each name met at a place, with the first-ranked backup that has it there.
    std::map<std::pair<std::size_t, TrackType>, std::vector<std::pair<std::string, std::uint32_t>>> atPlace;
    const std::vector<Named>* previous = nullptr;
    for (const std::uint32_t source : byRank) {
        const std::vector<Named>& named = namedTracks[source];
        if (previous != nullptr && named == *previous) continue;  // most backups have the tracks of the one above
        previous = &named;
        namesOf[source].insert(named.begin(), named.end());
        for (std::size_t place = 0; place < named.size(); ++place) {
            auto& names = atPlace[{place, named[place].second}];
            const auto met = [&](const auto& name) { return name.first == named[place].first; };
            if (std::none_of(names.begin(), names.end(), met)) names.emplace_back(named[place].first, source);
        }
    }
    for (const auto& [where, names] : atPlace) {
        const auto& [newer, newerSource] = names.front();
        for (std::size_t other = 1; other < names.size(); ++other) {
            const auto& [older, olderSource] = names[other];
            // A track added or removed moves the others: a name that the other backup has
            // elsewhere is a track of its own.
            if (namesOf[newerSource].contains({older, where.second}) ||
                namesOf[olderSource].contains({newer, where.second})) {
                continue;
            }
            twoNames.push_back({where.first, where.second, newer, newerSource, older, olderSource});
        }
    }
}

namespace {

// Sorts `keys` by merging its sorted runs, neighbours two at a time, between it and a
// second list: the entries come in few runs (each backup's taken records in the order of
// its file, mostly by date), which std::sort would not profit from.
template <class Key>
void SortRuns(std::vector<Key>& keys) {
    std::vector<std::size_t> bounds = {0};
    for (std::size_t at = 1; at < keys.size(); ++at) {
        if (keys[at] < keys[at - 1]) bounds.push_back(at);
    }
    bounds.push_back(keys.size());
    if (bounds.size() <= 2) return;
    std::vector<Key> other(keys.size());
    std::vector<Key>* from = &keys;
    std::vector<Key>* to = &other;
    while (bounds.size() > 2) {
        const auto at = [](std::vector<Key>* list, std::size_t place) {
            return list->begin() + static_cast<std::ptrdiff_t>(place);
        };
        const std::size_t runs = bounds.size() - 1;
        std::vector<std::size_t> merged = {0};
        for (std::size_t run = 0; run + 2 <= runs; run += 2) {
            std::merge(at(from, bounds[run]), at(from, bounds[run + 1]), at(from, bounds[run + 1]),
                       at(from, bounds[run + 2]), at(to, bounds[run]));
            merged.push_back(bounds[run + 2]);
        }
        if (runs % 2 == 1) {
            std::copy(at(from, bounds[runs - 1]), at(from, bounds[runs]), at(to, bounds[runs - 1]));
            merged.push_back(bounds[runs]);
        }
        bounds = std::move(merged);
        std::swap(from, to);
    }
    if (from != &keys) keys.swap(*from);
}

}  // namespace

void Timeline::State::SortEntries() {
    // By date, then the rank of the source, then the place among its taken records: one
    // key of 64 bits where ranks and places fit 16 bits, as they do but for more than
    // 65535 backups (a database holds at most 65535 entries).
    order.resize(entries.size());
    if (sources.size() <= 0xFFFF) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(entries.size());
        for (std::uint32_t at = 0; at < entries.size(); ++at) {
            const Entry& entry = entries[at];
            const std::uint64_t rank = sources[entry.source].rank - 1;
            keyed[at] = {std::uint64_t{entry.day} << 32 | rank << 16 | entry.index, at};
        }
        SortRuns(keyed);
        for (std::size_t at = 0; at < keyed.size(); ++at) order[at] = keyed[at].second;
        return;
    }
    for (std::uint32_t index = 0; index < order.size(); ++index) order[index] = index;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Entry& left = entries[a];
        const Entry& right = entries[b];
        return std::tuple(left.day, sources[left.source].rank, left.index) <
               std::tuple(right.day, sources[right.source].rank, right.index);
    });
}

std::span<const TimelineSource> Timeline::Sources() const { return m_state->sources; }
const std::vector<ChangedRecord>& Timeline::Changed() const { return m_state->changed; }
std::size_t Timeline::RecordCount() const { return m_state->order.size(); }
std::vector<TableColumn> Timeline::Columns() const { return m_state->table.columns; }
const std::vector<TrackUnderTwoNames>& Timeline::TracksUnderTwoNames() const { return m_state->twoNames; }
const std::vector<bool>& Timeline::RenamesUsed() const { return m_state->renamesUsed; }

TimelineExtent Timeline::Extent(const std::function<bool(std::uint32_t day)>& keeps) const {
    TimelineExtent extent;
    std::vector<bool> from(m_state->sources.size(), false);
    for (std::size_t at = 0; at < m_state->entries.size(); ++at) {
        const Entry& entry = m_state->entries[at];
        if (!keeps(entry.day)) continue;
        ++extent.records;
        from[entry.source] = true;
        if (!HasCalendarDate(entry.day)) {
            ++extent.undated;
            continue;
        }
        if (!extent.firstDay || entry.day < *extent.firstDay) extent.firstDay = entry.day;
        if (!extent.lastDay || entry.day > *extent.lastDay) extent.lastDay = entry.day;
    }
    extent.sources = static_cast<std::size_t>(std::count(from.begin(), from.end(), true));
    return extent;
}

void Timeline::AttachFindings(std::size_t source, const std::vector<CheckFinding>* findings) {
    m_state->sources[source].findings = findings;
    m_state->table.sources[source].findings = findings;
}

void Timeline::Walk(TableVisitor& visitor) const {
    const State& state = *m_state;
    EndTableWalk(visitor, [&] {
        visitor.OnTable(state.table);
        for (const std::uint32_t index : state.order) {
            const Entry& entry = state.entries[index];
            const State::Input& input = state.inputs[entry.source];
            const DataRecord record = input.TakenRecord(entry.index, entry.uniqueID, entry.source);
            visitor.OnRow(TableRow(record));
        }
    });
}
