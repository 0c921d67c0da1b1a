#include "cli/damage_messages.h"

#include <filesystem>
#include <vector>

#include "output/damage_text.h"

std::optional<std::string> NotCorvelRefusal(const DatabaseCheck& check) {
    if (check.verdict != CheckVerdict::notCorvel) return std::nullopt;
    return NotCorvelMessage(check);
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
