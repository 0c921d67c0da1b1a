/*
 * Finds and runs the handler bound to a command. The search starts at the object's most derived
 * map and follows the base links, so a derived class's entry is found before its base's for the
 * same command.
 */
#include "framework/cmd_target.h"

const MessageMap CCmdTarget::messageMap{nullptr, nullptr, 0};

const MessageMapEntry* MessageMap::Find(UINT message, UINT commandId) const {
    for (const MessageMap* map = this; map != nullptr; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& entry = map->entries[i];
            // Only WM_COMMAND entries are told apart by command id; for other messages the id is
            // ignored.
            if (entry.message == message && (message != WM_COMMAND || entry.commandId == commandId)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id) {
    const MessageMapEntry* entry = GetMessageMap()->Find(WM_COMMAND, id);
    if (entry == nullptr) return FALSE;
    entry->handler(*this, 0, 0);
    return TRUE;
}
