#include "cli/damage_messages.h"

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
