#include "cli/damage_messages.h"

#include <filesystem>
#include <vector>

#include "cli/messages.h"

namespace {

// "1 record", "69 records", then `what`.
std::string Counted(std::size_t count, const char* what) {
    return std::to_string(count) + (count == 1 ? " record " : " records ") + what;
}

}  // namespace

std::string LostRecordsMessage(const std::string& path, const SourceCounts& counts) {
    std::vector<std::string> parts;
    if (counts.absent > 0) parts.push_back(Counted(counts.absent, "past the end of the file left out"));
    if (counts.unreachable > 0) parts.push_back(Counted(counts.unreachable, "where the file cannot be read left out"));
    if (counts.cut > 0) {
        const std::string first = "record " + std::to_string(counts.firstCut);
        parts.push_back(Counted(counts.cut, "cut") + (counts.cut == 1 ? " (" + first + ")" : " (the first: " + first + ")"));
    }
    std::string text = path + ": damaged copy: ";
    for (std::size_t index = 0; index < parts.size(); ++index) text += (index == 0 ? "" : ", ") + parts[index];
    return text + "; mavrix-cli check " + Quoted(path) + " names every finding";
}

std::optional<std::string> NotCorvelRefusal(const DatabaseCheck& check) {
    if (check.verdict != CheckVerdict::notCorvel) return std::nullopt;
    return check.path + ": " + NotCorvelWords(check.look);
}

std::optional<std::string> NotCorvelRefusal(DatabaseSession& session) {
    const CheckAlongWalk layout(session);  // whole at once where the layout says it is no Corvel database
    return NotCorvelRefusal(layout.SoFar());
}

std::optional<std::string> FolderRefusal(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) return std::nullopt;
    return path + " is a folder: give the CorvelDB.pdb inside it";
}
