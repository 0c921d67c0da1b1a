// What the two backends share: the order of the steps that put the new file in place.
#include "platform/replacing_file.h"

bool ReplacingFile::HandOver() {
    if (m_temporary.empty() || !CloseNewFile()) return false;
    m_handedOver = true;
    return true;
}

bool ReplacingFile::Commit() {
    if (m_handedOver) return Rename();
    if (!CloseNewFile()) return false;
    if (m_temporary.empty()) return true;  // written directly
    return Rename();
}
