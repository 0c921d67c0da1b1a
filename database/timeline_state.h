// The merge's state while it takes the backups in and once it holds the timeline (database/
// timeline.cpp merges, timeline_table.cpp makes the table and walks it); nothing else
// includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/block_list.h"
#include "database/flat_hash_map.h"
#include "database/timeline.h"
#include "database/timeline_buckets.h"
#include "database/timeline_identities.h"
#include "database/timeline_keys.h"
#include "decode/field_value.h"

struct Timeline::State {
    // What a backup's records need after its file is closed.
    struct Input {
        CorvelDefinitions definitions;   // those in force at its data records
        std::vector<FieldPlace> places;  // one per merged track
        timeline_keys::ValuePlan plan;   // beside places, up to the tracks merged by its turn
        std::vector<std::uint8_t> bytes; // its taken records, `stride` bytes each
        std::size_t stride = 0;
        // Its taken records that are cut, by their place among them: the bytes of their own.
        std::unordered_map<std::uint32_t, std::uint32_t> cutRooms;
        // Backups of one layout class decode equal bytes to equal values.
        std::uint32_t layout = timeline_keys::kNoEntry;

        DataRecord Record(std::span<const std::uint8_t> record, std::uint32_t uniqueID, std::uint32_t source,
                          std::size_t room = SIZE_MAX) const {
            return DataRecord(record, places, definitions, uniqueID, source, room);
        }
        // The room of taken record `index`: its stride unless it is cut.
        std::size_t RoomOf(std::uint32_t index) const {
            if (cutRooms.empty()) return stride;
            const auto cut = cutRooms.find(index);
            return cut == cutRooms.end() ? stride : cut->second;
        }
        DataRecord TakenRecord(std::uint32_t index, std::uint32_t uniqueID, std::uint32_t source) const {
            return Record(Taken(index), uniqueID, source, RoomOf(index));
        }
        std::span<const std::uint8_t> Taken(std::uint32_t index) const {
            return std::span(bytes).subspan(std::size_t{index} * stride, stride);
        }
    };

    std::vector<TimelineSource> sources;
    std::vector<Input> inputs;  // beside sources
    std::vector<ChangedRecord> changed;
    // The values of every changed record in one block, by record its first and how many
    // (beside changed): the records get their spans of them once the block is whole.
    std::vector<ChangedValue> changedValues;
    std::vector<std::pair<std::size_t, std::size_t>> changedValuesAt;

    std::vector<TrackDefinition> tracks;  // the merged tracks, as their first backup defines them
    std::vector<std::string> trackNames;  // beside tracks: each one's name in UTF-8, after the renames
    std::map<timeline_keys::TrackIdentity, std::size_t> trackIndex;
    std::vector<std::uint32_t> layoutClasses;  // the first backup of each (Input::layout)
    // Every choice text of the backups, by its number in the merged values (MergedValue).
    std::map<std::string, std::uint32_t, std::less<>> choiceTexts;
    std::vector<TrackRename> renames;
    std::vector<bool> renamesUsed;  // beside renames
    // By source: the name (in UTF-8, after the renames) and type of each track in force,
    // in its list's order; empty for a backup that took no part.
    std::vector<std::vector<std::pair<std::string, TrackType>>> namedTracks;
    std::vector<TrackUnderTwoNames> twoNames;

    BlockList<timeline_keys::Entry> entries;  // in the order taken
    timeline_keys::BucketTable buckets;
    timeline_keys::IdentityTable identities;
    // By unique id, up to the highest met (a handheld counts its ids up from a seed, so
    // these stay far below the 2 MB of all 2^24 ids): deleted in a backup merged so far;
    // met in the backup being merged.
    std::vector<bool> deletedAbove;
    std::vector<bool> idSeen;
    // The read records of the backup being merged and what the merge finds of them, kept
    // from one backup to the next: allocated anew, they cost more in page faults than the
    // merge itself.
    std::vector<std::uint8_t> stagedBytes;
    std::vector<timeline_keys::Staged> staged;
    std::vector<timeline_keys::Identity> identityOf;
    std::vector<timeline_keys::IdentityUse> known;
    std::vector<std::size_t> pending;
    std::vector<std::uint64_t> hashes;
    std::vector<bool> shares;

    std::vector<std::uint32_t> order;  // entries in timeline order
    Table table;  // made once every backup is merged

    void MergeInput(std::uint32_t source, DatabaseSession& session, const DescribeFailure& describe);
    std::string Renamed(std::string name);
    void MapTracks(std::uint32_t source, const CorvelSummary& summary, CorvelDefinitions definitions);
    void Apply(std::uint32_t source);
    void FindIdentities();
    void Take(std::uint32_t source, std::span<const std::uint8_t> record, const timeline_keys::Staged& staged, const timeline_keys::Identity& identity,
              std::uint64_t hash);
    std::uint32_t Keep(std::uint32_t source, std::span<const std::uint8_t> record, const timeline_keys::Staged& staged);
    bool Repairs(const timeline_keys::IdentityUse& kept, std::uint32_t source, const timeline_keys::Staged& staged) const;
    void Repair(const timeline_keys::IdentityUse& kept, const timeline_keys::Identity& identity, std::uint32_t source,
                std::span<const std::uint8_t> record, const timeline_keys::Staged& staged);
    void PlanValues(std::uint32_t source);
    void ClassifyLayout(std::uint32_t source);
    bool SameValues(std::uint32_t keptSource, std::uint32_t keptIndex, std::uint32_t source,
                    std::span<const std::uint8_t> record, std::size_t room) const;
    void Finish();
    void FindTracksUnderTwoNames();
    void AddChanged(std::uint32_t day, std::uint32_t uniqueID, std::uint32_t kept, std::uint32_t replaced,
                    std::span<const std::uint8_t> keptBytes, std::size_t keptRoom,
                    std::span<const std::uint8_t> replacedBytes, std::size_t replacedRoom);
    void SortEntries();
    void MakeTable();
};
