#include "output/info_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "decode/exact_values.h"
#include "decode/terminal_text.h"
#include "database/track_profile.h"
#include "output/json_head.h"

namespace {

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A text of the database for a terminal: in UTF-8, each control character as \xNN.
std::string Shown(std::string_view windows1252) { return WithControlsEscaped(Utf8(windows1252)); }

// The columns that a shown text takes: one per character, UTF-8 continuation bytes aside.
std::size_t Columns(std::string_view shown) {
    const auto starts = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), starts));
}

// A text between single quotes, as messages quote a name, with a quote or a backslash in
// it as \xNN besides the controls, so that no text can pass for two, or for none.
std::string QuotedText(std::string_view utf8) {
    std::string text;
    for (const char c : utf8) {
        if (c == '\'' || c == '\\') {
            AppendEscapedByte(text, static_cast<unsigned char>(c));
        } else {
            text.push_back(c);
        }
    }
    std::string quoted = "'";  // appended, not "+": GCC 12 takes that for an overlap (-Wrestrict)
    quoted += WithControlsEscaped(text);
    quoted += '\'';
    return quoted;
}

// A choice text in a list, quoted.
std::string QuotedChoice(std::string_view windows1252) { return QuotedText(Utf8(windows1252)); }

// "'Great', 'Good', 'Fair'": the texts of a choice column's list up to its last that is
// not empty, an empty one before it as ''.
std::string ChoiceTexts(const TableColumn& column) {
    if (column.choices.empty()) return "list " + std::to_string(column.list) + " not held";
    std::size_t used = 0;
    for (std::size_t choice = 0; choice < column.choices.size(); ++choice) {
        if (!column.choices[choice].empty()) used = choice + 1;
    }
    if (used == 0) return "all nine texts empty";
    std::string text;
    for (std::size_t choice = 0; choice < used; ++choice) {
        if (choice != 0) text += ", ";
        text += QuotedChoice(column.choices[choice]);
    }
    return text;
}

// A track's line after its key: the type, the stored name where the key is not it, and a
// choice track's texts.
std::string TrackText(const TableColumn& keyed) {
    std::string text = TypeRow(keyed.type).name;
    if (keyed.type == TrackType::unknown) {
        text += " (type code " + std::to_string(keyed.typeCode) + ")";
    }
    if (keyed.name.empty()) {
        text += ", no name";
    } else if (keyed.name != keyed.key) {
        text += ", named " + WithControlsEscaped(keyed.name);
    }
    if (keyed.type == TrackType::choice) text += ": " + ChoiceTexts(keyed);
    return text;
}

// The lines of what a track profile says of a track, each after `indent`: its unit (as
// people write it, and its UCUM code), its code, its target.
std::string FactsText(const TrackFacts& facts, const std::string& indent) {
    std::string text;
    const auto line = [&](std::string_view label, const std::string& value) {
        text += indent + std::string(label) + std::string(8 - label.size(), ' ') + value + "\n";
    };
    const std::string shown = WithControlsEscaped(facts.UnitShown());
    if (!shown.empty()) {
        line("unit", shown + (facts.unit.empty() ? " (no UCUM code)" : " (UCUM " + WithControlsEscaped(facts.unit) + ")"));
    }
    if (facts.code) {
        line("code", WithControlsEscaped(facts.code->system) + " " + WithControlsEscaped(facts.code->code) +
                         (facts.code->display.empty() ? "" : " " + QuotedText(facts.code->display)));
    }
    if (facts.HasTarget()) {
        std::string range = facts.targetLow && facts.targetHigh
                                ? ShortestDoubleText(*facts.targetLow) + " to " + ShortestDoubleText(*facts.targetHigh)
                            : facts.targetLow ? ShortestDoubleText(*facts.targetLow) + " or more"
                                              : ShortestDoubleText(*facts.targetHigh) + " or less";
        if (!shown.empty()) range += " " + shown;
        line("target", range);
    }
    return text;
}

std::string DateOrNone(const DayRange& days, bool first) {
    return days.any ? CalendarDate(first ? days.first : days.last) : "none";
}

}  // namespace

void WriteInfoText(const DatabaseInfo& info, PieceWriter& out) {
    const PdbHeader& header = info.header;
    const auto line = [&](std::string_view label, const std::string& value) {
        std::string text = "  ";
        text += label;
        text.append(label.size() < 14 ? 14 - label.size() : 1, ' ');
        out.Append(text + value + "\n");
    };
    const auto time = [](std::uint32_t palmSeconds) { return UtcTimestamp(palmSeconds).value_or("none"); };

    out.Append(WithControlsEscaped(info.path) + "\n");
    line("name", header.name.empty() ? "(empty)" : Shown(header.name));
    line("version", std::to_string(header.version));
    line("created", time(header.creationDate));
    line("modified", time(header.modificationDate));
    line("last backup", time(header.lastBackupDate));
    const std::span<const PdbRecordEntry> entries = info.entries;
    const auto deleted = static_cast<std::int64_t>(std::count_if(entries.begin(), entries.end(), IsDeleted));
    const auto live = static_cast<std::int64_t>(entries.size()) - deleted;
    std::int64_t data = 0;  // the live entries from record 2 on
    for (std::size_t index = 2; index < entries.size(); ++index) data += IsDeleted(entries[index]) ? 0 : 1;
    line("entries", std::to_string(live) + " live, " + std::to_string(deleted) + " deleted");
    line("data records", std::to_string(data));
    line("first record", DateOrNone(info.days, true));
    line("last record", DateOrNone(info.days, false));
    const CorvelSummary& summary = info.summary;
    line("summary", Counted(summary.recordCount, "record", "records") + ", " +
                        Counted(summary.trackCount, "track", "tracks") + ", " +
                        Counted(summary.ninerCount, "choice list", "choice lists"));

    const std::span<const TableColumn> tracks = info.columns;
    line("tracks", (tracks.empty() ? std::string("none") : std::to_string(tracks.size())) + " in force");
    std::vector<std::string> keys;
    keys.reserve(tracks.size());
    std::size_t width = 0;
    for (const TableColumn& track : tracks) {
        keys.push_back(WithControlsEscaped(track.key));
        width = std::max(width, Columns(keys.back()));
    }
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        const std::string& key = keys[index];
        out.Append("    " + key + std::string(width + 2 - Columns(key), ' ') +
                   TrackText(tracks[index]) + "\n");
        if (const TrackFacts* facts = tracks[index].facts) out.Append(FactsText(*facts, std::string(width + 8, ' ')));
    }
    if (!info.complete) {
        const std::size_t unread = entries.size() - std::min(info.walked, entries.size());
        line("not read",
             "the last " + std::to_string(unread) + " of the " + std::to_string(entries.size()) + " entries");
    }
}

void WriteInfoJson(const DatabaseInfo& info, PieceWriter& out) {
    WriteJsonDatabase(info.header, out);
    WriteJsonTracks(info.summary, info.columns, out);
    const DayRange& days = info.days;
    const auto date = [&](bool first) { return days.any ? JsonString(DateOrNone(days, first)) : std::string("null"); };
    out.Append(",\n\"first\":" + date(true) + ",\"last\":" + date(false) +
               (info.complete ? "" : ",\"incomplete\":true") + "}");
}

