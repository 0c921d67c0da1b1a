// The root of every class with a message map: the application and the windows.
#pragma once

#include "framework/message_map.h"

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler of command `id` from this object's map; FALSE when it has none.
    virtual BOOL OnCmdMsg(UINT id);

protected:
    virtual const MessageMap* GetMessageMap() const { return &messageMap; }
    static const MessageMap messageMap;  // empty
};
