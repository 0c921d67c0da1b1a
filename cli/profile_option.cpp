/*
 * Turns a ProfileError into its message and an empty or false result, for reading a profile and
 * for fitting it to tracks.
 */
#include "cli/profile_option.h"

#include <vector>

#include "cli/messages.h"

std::optional<TrackProfile> ReadProfileOption(const std::string& path) {
    try {
        return TrackProfile::Read(path);
    } catch (const ProfileError& error) {
        Complain(error.what());
    }
    return std::nullopt;
}

bool ApplyProfile(const TrackProfile& profile, std::span<TableColumn> columns) {
    std::vector<const TrackFacts*> facts;
    try {
        facts = profile.FactsOf(columns);
    } catch (const ProfileError& error) {
        Complain(error.what());
        return false;
    }
    // Set only after FactsOf returns, so a misfit sets no facts.
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i].facts = facts[i];
    return true;
}
