#include "database/timeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <bit>
#include <map>
#include <new>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "database/flat_hash_map.h"
#include "database/timeline_backups.h"
#include "database/timeline_identities.h"
#include "database/timeline_keys.h"
#include "database/timeline_state.h"
#include "database/record_walk.h"
#include "database/session.h"
#include "decode/exact_values.h"
#include "decode/field_value.h"

using namespace timeline_keys;


namespace {

std::string ChangedWhileRead(const std::string& path) {
    return path + " changed while it was read and took no part in the merge; run again once nothing writes it";
}

// Reads a backup's data records as they are, with what is in force where they begin:
// record n at n times the stride of `bytes`, which keeps its size from one backup to the
// next (what lies past the records staged is of an earlier backup).
class Stager : public RecordVisitor {
public:
    // `entries`: how many the record list has, so that the records' room is made once.
    Stager(std::function<void(const CorvelSummary&, const CorvelDefinitions&)> begin, std::vector<std::uint8_t>& bytes,
           std::vector<Staged>& staged, std::size_t entries)
        : m_bytes(bytes), m_staged(staged), m_entries(entries), m_begin(std::move(begin)) {
        m_staged.clear();
    }

    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        m_begin(summary, definitions);
        m_stride = static_cast<std::size_t>(DataRecordReadSize(definitions));
        if (m_bytes.size() < m_entries * m_stride) m_bytes.resize(m_entries * m_stride);
        m_staged.reserve(m_entries);
    }
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        const std::span<const std::uint8_t> bytes = record.Bytes();
        const std::size_t at = m_staged.size() * m_stride;
        if (m_bytes.size() < at + m_stride) m_bytes.resize(at + m_stride);
        const std::size_t size = std::min(bytes.size(), m_stride);
        std::memcpy(m_bytes.data() + at, bytes.data(), size);
        std::memset(m_bytes.data() + at + size, 0, m_stride - size);  // zeros past what the record has
        const auto room = static_cast<std::uint32_t>(std::min(record.Room(), m_stride));
        m_staged.push_back({record.DayNumber(), record.UniqueID(), room});
    }
    void OnLeftOut(std::size_t, RecordStatus) override { ++m_leftOut; }

    std::size_t m_stride = 4;
    std::size_t m_leftOut = 0;
    std::vector<std::uint8_t>& m_bytes;
    std::vector<Staged>& m_staged;

private:
    std::size_t m_entries;
    std::function<void(const CorvelSummary&, const CorvelDefinitions&)> m_begin;
};

}  // namespace

std::string Timeline::State::Renamed(std::string name) {
    for (std::size_t index = 0; index < renames.size(); ++index) {
        if (renames[index].from != name) continue;
        renamesUsed[index] = true;
        return renames[index].to;
    }
    return name;
}

void Timeline::State::MapTracks(std::uint32_t source, const CorvelSummary& inForce, CorvelDefinitions definitions) {
    Input& input = inputs[source];
    input.definitions = std::move(definitions);
    const CorvelDefinitions& held = input.definitions;
    const std::int32_t count = TracksInForce(inForce, held);
    std::map<std::pair<std::string, TrackType>, int> seen;
    std::vector<FieldPlace> mine(tracks.size(), FieldPlace{});
    std::vector<bool> have(tracks.size(), false);
    std::vector<std::pair<std::string, TrackType>>& named = namedTracks[source];
    for (std::int32_t index = 0; index < count && static_cast<std::size_t>(index) < held.fields.size(); ++index) {
        const FieldPlace& place = held.fields[static_cast<std::size_t>(index)];
        // Names are matched in UTF-8, as a rename gives them: one text for each name's bytes.
        std::string name = Renamed(Utf8(SlotText(place.track.name)));
        named.emplace_back(name, place.type);
        const int occurrence = seen[{name, place.type}]++;
        auto [found, added] = trackIndex.try_emplace(TrackIdentity{name, place.type, occurrence}, tracks.size());
        if (added) {
            tracks.push_back(place.track);
            trackNames.push_back(std::move(name));
            mine.push_back(FieldPlace{});
            have.push_back(false);
        }
        mine[found->second] = place;
        have[found->second] = true;
    }
    for (std::size_t index = 0; index < mine.size(); ++index) {
        if (!have[index]) mine[index] = FieldPlace{tracks[index], TrackType::unknown, 0, 0};
    }
    input.places = std::move(mine);
}

// Keeps `record` among the taken records of `source`; gives its place there.
std::uint32_t Timeline::State::Keep(std::uint32_t source, std::span<const std::uint8_t> record, const Staged& staged) {
    Input& input = inputs[source];
    const auto index = static_cast<std::uint32_t>(input.bytes.size() / std::max<std::size_t>(1, input.stride));
    input.bytes.insert(input.bytes.end(), record.begin(), record.end());
    if (staged.room < input.stride) input.cutRooms.emplace(index, staged.room);
    return index;
}

// Whether `record` of `source`, met again, stands in for the timeline's copy `kept`: that
// copy is cut, and this one is whole or has more values in the file.
bool Timeline::State::Repairs(const IdentityUse& kept, std::uint32_t source, const Staged& staged) const {
    const Input& theirs = inputs[kept.source];
    if (theirs.RoomOf(kept.index) >= theirs.stride) return false;
    const Input& mine = inputs[source];
    if (staged.room >= mine.stride) return true;
    return ValuesInFile(mine.plan, staged.room) > ValuesInFile(theirs.plan, theirs.RoomOf(kept.index));
}

void Timeline::State::Repair(const IdentityUse& kept, const Identity& identity, std::uint32_t source,
                             std::span<const std::uint8_t> record, const Staged& staged) {
    const Input& theirs = inputs[kept.source];
    AddChanged(staged.day, staged.uniqueID, source, kept.source, record, staged.room, theirs.Taken(kept.index),
               theirs.RoomOf(kept.index));
    const std::uint32_t index = Keep(source, record, staged);
    Entry& entry = entries[kept.entry];
    entry.source = source;
    entry.index = index;
    if (IdentityUse* use = identities.Find(identity)) {
        use->source = source;
        use->index = index;
    }
    --sources[kept.source].counts.taken;
    ++sources[kept.source].counts.repaired;
    ++sources[source].counts.taken;
}

void Timeline::State::Take(std::uint32_t source, std::span<const std::uint8_t> record, const Staged& staged,
                           const Identity& identity, std::uint64_t hash) {
    const std::uint32_t index = Keep(source, record, staged);
    const auto entry = static_cast<std::uint32_t>(entries.size());
    entries.push_back(Entry{staged.day, source, index, staged.uniqueID});
    auto [bucket, added] = buckets.TryEmplace(DayAndValues(staged.day, hash), entry, entry);
    if (!added) {
        entries[bucket->last].nextInBucket = entry;
        bucket->last = entry;
    }
    IdentityUse& use = *identities.TryEmplace(identity, IdentityUse{kNoEntry, source}).first;
    use.entry = entry;
    use.source = source;
    use.index = index;
    ++sources[source].counts.taken;
}

// The steps that read the merged values of `source`'s records, each choice text numbered
// among the merge's texts.
void Timeline::State::PlanValues(std::uint32_t source) {
    Input& input = inputs[source];
    input.plan.assign(input.places.size(), ValueStep{});
    for (std::size_t track = 0; track < input.places.size(); ++track) {
        const FieldPlace& place = input.places[track];
        ValueStep& step = input.plan[track];
        step.offset = static_cast<std::uint32_t>(place.offset);
        step.end = static_cast<std::uint32_t>(place.offset + static_cast<std::size_t>(place.size));
        step.type = place.type;
        if (place.type != TrackType::choice) continue;
        for (std::uint32_t choice = 0; choice < kChoiceCount; ++choice) {
            const char* slot = input.definitions.ChoiceSlot(place.track.ninerIndex, choice);
            if (slot == nullptr) {
                step.texts[choice] = kNoText;
                continue;
            }
            const std::string_view text = SlotText(slot);
            auto found = choiceTexts.find(text);
            if (found == choiceTexts.end()) {
                found = choiceTexts.emplace(std::string(text), static_cast<std::uint32_t>(choiceTexts.size())).first;
            }
            step.texts[choice] = found->second;
        }
    }
}

// Backups whose records give equal values from equal bytes share a layout class: the
// same record size and the same steps.
void Timeline::State::ClassifyLayout(std::uint32_t source) {
    Input& input = inputs[source];
    for (const std::uint32_t first : layoutClasses) {
        const Input& them = inputs[first];
        if (them.stride == input.stride && them.plan == input.plan) {
            input.layout = first;
            return;
        }
    }
    input.layout = source;
    layoutClasses.push_back(source);
}

// Lists the record of `day` and `uniqueID` whose copy of `kept` stays and that of
// `replaced` does not, with the merged values that the two copies hold differently
// (EachDifference), as the formats write them.
void Timeline::State::AddChanged(std::uint32_t day, std::uint32_t uniqueID, std::uint32_t kept, std::uint32_t replaced,
                                 std::span<const std::uint8_t> keptBytes, std::size_t keptRoom,
                                 std::span<const std::uint8_t> replacedBytes, std::size_t replacedRoom) {
    changed.push_back({day, uniqueID, kept, replaced});
    const std::size_t first = changedValues.size();
    const DataRecord keptCopy = inputs[kept].Record(keptBytes, 0, kept, keptRoom);
    const DataRecord replacedCopy = inputs[replaced].Record(replacedBytes, 0, replaced, replacedRoom);
    const auto valueOf = [&](const DataRecord& record, std::size_t track) -> FieldValue {
        if (track < record.ValueCount()) return record.Value(track);
        return UnknownTypeValue{track < tracks.size() ? tracks[track].typeCode : std::uint8_t{0}};
    };
    EachDifference(inputs[kept].plan, keptBytes.data(), keptRoom, inputs[replaced].plan, replacedBytes.data(), replacedRoom,
                   [&](std::size_t track, MergedValue, MergedValue) {
                       changedValues.push_back({track, valueOf(keptCopy, track), valueOf(replacedCopy, track)});
                       return true;
                   });
    changedValuesAt.emplace_back(first, changedValues.size() - first);
}

// Whether `record` of `source` holds every merged value as the taken record `keptIndex`
// of `keptSource` does. Equal bytes of one layout are equal values: most records met
// again are told so.
bool Timeline::State::SameValues(std::uint32_t keptSource, std::uint32_t keptIndex, std::uint32_t source,
                                 std::span<const std::uint8_t> record, std::size_t room) const {
    const Input& theirs = inputs[keptSource];
    const Input& mine = inputs[source];
    const std::span<const std::uint8_t> kept = theirs.Taken(keptIndex);
    if (theirs.layout == mine.layout && std::equal(kept.begin(), kept.end(), record.begin(), record.end())) return true;
    return timeline_keys::SameValues(theirs.plan, kept.data(), theirs.RoomOf(keptIndex), mine.plan, record.data(), room);
}

void Timeline::State::FindIdentities() {
    // Unique ids differ within a backup but for a damaged one: the ordinals of the ids met
    // more than once are counted in a map, every other record's is 0.
    std::vector<bool> repeated;  // by unique id
    for (const Staged& record : staged) {
        const std::uint32_t id = record.uniqueID & 0xFFFFFF;
        if (id >= idSeen.size()) idSeen.resize(std::size_t{id} + 1, false);
        if (idSeen[id]) {
            if (repeated.size() <= id) repeated.resize(idSeen.size(), false);
            repeated[id] = true;
        }
        idSeen[id] = true;
    }
    for (const Staged& record : staged) idSeen[record.uniqueID & 0xFFFFFF] = false;
    FlatHashMap<std::uint64_t, Count, WordHash> ordinals;
    identityOf.resize(staged.size());
    for (std::size_t index = 0; index < staged.size(); ++index) {
        const std::uint32_t id = staged[index].uniqueID & 0xFFFFFF;
        const std::uint64_t idAndDay = (static_cast<std::uint64_t>(id) << 32) | staged[index].day;
        const bool counted = id < repeated.size() && repeated[id];
        identityOf[index] = Identity{idAndDay, counted ? ordinals.TryEmplace(idAndDay, Count{0, true}).first->value++ : 0};
    }
}

void Timeline::State::Apply(std::uint32_t source) {
    Input& input = inputs[source];
    TimelineCounts& counts = sources[source].counts;
    const std::size_t stride = input.stride;
    const auto recordAt = [&](std::size_t index) { return std::span(stagedBytes).subspan(index * stride, stride); };

    FindIdentities();
    // The lookups, then the comparisons, each loop fetching ahead what a later turn reads:
    // a record met again costs no wait for its slot, nor for the bytes it is compared with.
    constexpr std::size_t kAhead = 16;
    known.assign(staged.size(), IdentityUse{});
    for (std::size_t index = 0; index < staged.size(); ++index) {
        if (index + kAhead < staged.size()) Prefetch(identities.HomeSlot(identityOf[index + kAhead]));
        if (const IdentityUse* use = identities.Find(identityOf[index])) known[index] = *use;
    }
    pending.clear();
    for (std::size_t index = 0; index < staged.size(); ++index) {
        if (index + kAhead < staged.size() && known[index + kAhead].entry != kNoEntry) {
            const IdentityUse& ahead = known[index + kAhead];
            Prefetch(inputs[ahead.source].Taken(ahead.index).data());
        }
        const Staged& record = staged[index];
        const IdentityUse& use = known[index];
        if (use.owner != kNoEntry && use.owner != source) {
            shares[source] = true;
            shares[use.owner] = true;
        }
        const std::uint32_t id = record.uniqueID & 0xFFFFFF;
        if (id < deletedAbove.size() && deletedAbove[id]) {
            ++counts.deleted;
            identities.TryEmplace(identityOf[index], IdentityUse{kNoEntry, source});
        } else if (use.entry != kNoEntry) {
            entries[use.entry].matchedBy = source;
            if (Repairs(use, source, record)) {
                Repair(use, identityOf[index], source, recordAt(index), record);
            } else if (SameValues(use.source, use.index, source, recordAt(index), record.room)) {
                ++counts.same;
            } else {
                ++counts.changed;
                const Input& kept = inputs[use.source];
                AddChanged(record.day, record.uniqueID, use.source, source, kept.Taken(use.index), kept.RoomOf(use.index),
                           recordAt(index), record.room);
            }
        } else {
            pending.push_back(index);
        }
    }
    hashes.resize(pending.size());
    buckets.Reserve(entries.size() + pending.size());
    input.bytes.reserve(input.bytes.size() + pending.size() * stride);  // at most one copy each
    for (std::size_t at = 0; at < pending.size(); ++at) {
        hashes[at] = ValuesHash(input.plan, recordAt(pending[at]).data(), staged[pending[at]].room);
    }
    for (std::size_t at = 0; at < pending.size(); ++at) {
        if (at + kAhead < pending.size()) {
            Prefetch(buckets.HomeSlot(DayAndValues(staged[pending[at + kAhead]].day, hashes[at + kAhead])));
            Prefetch(identities.HomeSlot(identityOf[pending[at + kAhead]]));
        }
        const std::size_t index = pending[at];
        const Staged& record = staged[index];
        const std::uint64_t hash = hashes[at];
        bool duplicate = false;
        if (Bucket* const bucket = buckets.Find(DayAndValues(record.day, hash))) {
            if (bucket->cursorFor != source) {
                bucket->cursorFor = source;
                bucket->cursor = bucket->first;
            }
            const auto unavailable = [&](std::uint32_t at) {
                return entries[at].source == source || entries[at].matchedBy == source;
            };
            while (bucket->cursor != kNoEntry && unavailable(bucket->cursor)) bucket->cursor = entries[bucket->cursor].nextInBucket;
            for (std::uint32_t at = bucket->cursor; at != kNoEntry; at = entries[at].nextInBucket) {
                Entry& entry = entries[at];
                if (unavailable(at) || entry.day != record.day ||
                    !SameValues(entry.source, entry.index, source, recordAt(index), record.room)) {
                    continue;
                }
                entry.matchedBy = source;
                shares[source] = true;  // a record restored under a new id is the same patient's too
                shares[entry.source] = true;
                duplicate = true;
                break;
            }
        }
        if (duplicate) {
            ++counts.duplicates;
            identities.TryEmplace(identityOf[index], IdentityUse{kNoEntry, source});
        } else {
            Take(source, recordAt(index), record, identityOf[index], hash);
        }
    }
}

void Timeline::State::MergeInput(std::uint32_t source, DatabaseSession& session, const DescribeFailure& describe) {
    TimelineSource& described = sources[source];
    // What is in force where the data records begin, merged once the file is known to be
    // one file throughout.
    std::optional<CorvelSummary> summaryInForce;
    CorvelDefinitions definitionsInForce;
    Stager stager([&](const CorvelSummary& summary, const CorvelDefinitions& definitions) {
        summaryInForce = summary;
        definitionsInForce = definitions;
    }, stagedBytes, staged, session.Records().size());
    try {
        session.Walk(stager, WalkRule::exact);
    } catch (const CException& failure) {  // the records before it are merged
        described.failure = describe(described.path, failure);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    if (session.File().ChangedSinceOpen()) {
        // What was read may be of two files: none of its tracks, records or deleted
        // entries is merged, and every count stays 0.
        described.failure = ChangedWhileRead(described.path);
        return;
    }
    described.counts.records = stager.m_staged.size() + stager.m_leftOut;
    CountRecordStatuses(session, static_cast<std::int32_t>(stager.m_stride), described.counts);
    if (summaryInForce) MapTracks(source, *summaryInForce, std::move(definitionsInForce));
    inputs[source].stride = stager.m_stride;
    PlanValues(source);
    ClassifyLayout(source);
    Apply(source);
    // Its deleted entries drop their records from the backups ranked below it.
    const std::vector<PdbRecordEntry>& entries = session.Records();
    for (std::size_t index = 2; index < entries.size(); ++index) {
        if (!IsDeleted(entries[index])) continue;
        const std::uint32_t id = entries[index].uniqueID & 0xFFFFFF;
        if (id >= deletedAbove.size()) deletedAbove.resize(std::size_t{id} + 1, false);
        deletedAbove[id] = true;
    }
}

Timeline Timeline::Merge(std::span<const std::string> paths, const DescribeFailure& describe, const AroundRead& around,
                         const Opened& opened, std::span<const TrackRename> renames) {
    using namespace timeline_backups;
    auto state = std::make_unique<State>();
    try {
        state->renames.assign(renames.begin(), renames.end());
        state->renamesUsed.assign(renames.size(), false);
        const std::vector<Placed> backups = ReadHeaders(paths, describe);
        state->sources.resize(backups.size());
        state->inputs.resize(backups.size());
        state->namedTracks.resize(backups.size());
        state->shares.assign(backups.size(), false);
        for (std::size_t index = 0; index < backups.size(); ++index) {
            TimelineSource& source = state->sources[index];
            source.path = paths[index];
            source.header = backups[index].header;
            source.failure = backups[index].failure;
        }
        const std::vector<std::uint32_t> ranked = NewestFirst(backups);
        for (std::size_t rank = 0; rank < ranked.size(); ++rank) state->sources[ranked[rank]].rank = rank + 1;
        // The session of the file merged last, while the next place names the same file.
        std::unique_ptr<DatabaseSession> session;
        std::uint32_t sessionOf = kNoEntry;
        for (const std::uint32_t source : ranked) {
            TimelineSource& described = state->sources[source];
            if (backups[source].failure) continue;
            if (sessionOf != backups[source].sameFileAs) {
                session.reset();  // its file is closed before the next one opens
                sessionOf = kNoEntry;
                auto opening = std::make_unique<DatabaseSession>();
                try {
                    opening->Open(described.path);
                    if (opened) opened(described.path, opening->File());
                } catch (const CException& failure) {
                    described.failure = describe(described.path, failure);
                    continue;
                }
                session = std::move(opening);
                sessionOf = backups[source].sameFileAs;
            }
            described.status = session->File().OpenedStatus();
            if (!SameRankingDates(described.header, session->Header())) {
                // Rewritten since its header ranked it: what the merge would read is another file.
                described.failure = ChangedWhileRead(described.path);
                continue;
            }
            const auto read = [&] { state->MergeInput(source, *session, describe); };
            if (around) {
                if (auto reason = around(source, *session, read)) described.failure = std::move(reason);
            } else {
                read();
            }
        }
        session.reset();
        state->Finish();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return Timeline(std::move(state));
}

Timeline::Timeline(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Timeline::Timeline(Timeline&&) noexcept = default;
Timeline& Timeline::operator=(Timeline&&) noexcept = default;
Timeline::~Timeline() = default;
