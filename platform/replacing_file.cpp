// What the two backends share: the order of the steps that put the new file in place.
#include "platform/replacing_file.h"

bool ReplacingFile::Commit() {
    if (m_handle == -1) return false;  // not open
    if (m_unnamed && !Name()) return false;
    if (!CloseNewFile()) return false;
    if (m_temporary.empty()) return true;  // written directly
    return Rename();
}
