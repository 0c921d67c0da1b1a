#include "app/track_profile_choice.h"

#include <windows.h>

#include <span>

#include "database/table.h"

namespace {

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `name` in the folder of `path`: "C:\Palm\CorvelDB.pdb" and "x.json" give "C:\Palm\x.json";
// a path without a folder gives `name` alone, in the current directory as the path is.
std::string Beside(const std::string& path, const char* name) {
    const std::size_t separator = path.find_last_of("\\/:");
    return (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + name;
}

}  // namespace

std::string TrackProfileFor(const std::string& databasePath, const std::string& remembered) {
    if (!databasePath.empty()) {
        const std::string beside = Beside(databasePath, kProfileBesideDatabase);
        if (IsFile(beside)) return beside;
    }
    return remembered;
}

std::string FirstRankedBackup(const TableWalk& history) {
    const std::span<const TableSource> sources = history.Sources();
    for (const TableSource& source : sources) {
        if (source.rank == 1) return source.path;
    }
    return sources.empty() ? std::string() : sources.front().path;
}
