// The track profile: a small JSON file that says what a database's stored numbers are (a
// unit), how the world codes each track (a code), and the range the patient aims for (a
// target). The file holds none of this; a profile never converts a value, it only names it.
//
// Its shape:
//   {"tracks": {"Weight": {"unit": "kg", "display": "kg",
//                          "code": {"system": "http://loinc.org", "code": "29463-7", "display": "Body weight"},
//                          "target": {"low": 60, "high": 80}, "decimals": 1}, ...},
//    "time": {"track": "Taken at", "offset": "+02:00"}}
// one member of "tracks" per track, named by the track's key (or by its name, for a
// profile shared between backups), each of its members optional.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TableColumn;

// A code of a track in a code system (LOINC, or a local system of the user's).
struct TrackCode {
    std::string system;   // a URL: "http://loinc.org"
    std::string code;     // "29463-7"
    std::string display;  // "Body weight"; may be empty
};

// What a profile says of one track; empty members say nothing.
struct TrackFacts {
    std::string unit;     // a UCUM code: "kg", "[lb_av]", "mm[Hg]"
    std::string display;  // the unit as people write it: "lb"; empty: none given
    std::optional<TrackCode> code;
    std::optional<double> targetLow;   // in the track's unit, of a number track only
    std::optional<double> targetHigh;
    std::optional<int> decimals;       // how many the page shows, 0 to 9

    // The unit as a reader is shown it: the display, else the UCUM code; empty for none.
    const std::string& UnitShown() const { return display.empty() ? unit : display; }
    bool HasTarget() const { return targetLow || targetHigh; }
};

// One member of the profile's "tracks".
struct ProfileEntry {
    std::string name;  // the key or name it matches
    int line = 0;      // of the profile file, from 1, where its member begins
    TrackFacts facts;
};

// The track whose time a record's values were taken at, and the offset from UTC of those
// times (nothing of it is in the file: the profile says it).
struct ProfileTime {
    std::string track;   // a time track's key or name
    std::string offset;  // "+02:00", "-05:00" or "Z"
    int line = 0;
};

// A profile that cannot be read or does not fit the tracks: `what()` names the profile
// file, the line (where there is one) and the reason. A usage error (status 2).
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrackProfile {
public:
    // Reads the profile file at `path`. Throws ProfileError.
    static TrackProfile Read(const std::string& path);
    // Reads a profile's text; `fileName` names it in the messages. Throws ProfileError for
    // text that is not JSON of the shape above, a unit that is not valid UCUM, a decimals
    // outside 0 to 9, a target whose low is above its high.
    static TrackProfile Parse(std::string_view text, const std::string& fileName);

    const std::string& FileName() const { return m_fileName; }
    std::span<const ProfileEntry> Entries() const { return m_entries; }
    const std::optional<ProfileTime>& Time() const { return m_time; }

    // The facts of each of `columns`, in column order (null: the profile says nothing of
    // it). An entry matches the column whose key is its name, else every column whose
    // track has that name. Throws ProfileError, naming the entry's line, for an entry that
    // matches no column, a target or decimals on a track that is not a number, and a time
    // track that is no time track of the columns.
    std::vector<const TrackFacts*> FactsOf(std::span<const TableColumn> columns) const;
    // The index in `columns` of the time track (Time()), or none without one. Throws as FactsOf.
    std::optional<std::size_t> TimeColumnOf(std::span<const TableColumn> columns) const;

private:
    std::string m_fileName;
    std::vector<ProfileEntry> m_entries;
    std::optional<ProfileTime> m_time;
};
