#include "cli/output_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

namespace fs = std::filesystem;

std::string Folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The names of the folders above `input`, nearest first, without Backup folders.
std::vector<std::string> FoldersAbove(const std::string& input) {
    std::vector<std::string> folders;
    std::error_code error;
    fs::path path = fs::absolute(fs::path(input), error).lexically_normal();
    if (error) path = fs::path(input).lexically_normal();
    for (fs::path folder = path.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        if (!name.empty() && Folded(name) != "backup") folders.push_back(name);
    }
    return folders;
}

struct Candidate {
    std::string stem;
    std::vector<std::string> folders;
    std::size_t used = 0;  // how many folders the name takes

    std::string Name() const {
        std::string name;
        for (std::size_t i = used; i-- > 0;) name += folders[i] + "-";
        return name + stem;
    }
};

}  // namespace

std::vector<std::string> OutputNames(const std::vector<std::string>& inputs, const std::string& extension) {
    std::vector<Candidate> candidates;
    for (const std::string& input : inputs) {
        candidates.push_back({fs::path(input).stem().string(), FoldersAbove(input)});
    }
    // Each round takes one folder more for every name that is still alike another and has
    // a folder left; it ends when no name changes.
    for (bool changed = true; changed;) {
        changed = false;
        std::map<std::string, std::vector<std::size_t>> alike;
        for (std::size_t i = 0; i < candidates.size(); ++i) alike[Folded(candidates[i].Name())].push_back(i);
        for (const auto& entry : alike) {
            const std::vector<std::size_t>& group = entry.second;
            if (group.size() < 2) continue;
            // Inputs in one folder stay alike however far up one goes.
            const auto sameFolders = [&](std::size_t i) { return candidates[i].folders == candidates[group[0]].folders; };
            if (std::all_of(group.begin(), group.end(), sameFolders)) continue;
            for (const std::size_t i : group) {
                if (candidates[i].used < candidates[i].folders.size()) {
                    ++candidates[i].used;
                    changed = true;
                }
            }
        }
    }
    // Each name is the first of BASE, BASE-2, BASE-3, ... that no earlier one took, letter
    // case aside. The names taken only grow, so a base's search goes on where its last one
    // ended (bases alike in their letters share it): 20,000 copies of one file are named
    // in one pass, not in 20,000 searches from the start.
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::size_t> nextCount;  // by folded base; 1 is the name without a count
    for (const Candidate& candidate : candidates) {
        const std::string base = candidate.Name();
        std::size_t& count = nextCount.try_emplace(Folded(base), 1).first->second;
        std::string name;
        for (;; ++count) {
            name = count == 1 ? base + extension : base + "-" + std::to_string(count) + extension;
            if (taken.insert(Folded(name)).second) break;
        }
        ++count;
        names.push_back(std::move(name));
    }
    return names;
}
