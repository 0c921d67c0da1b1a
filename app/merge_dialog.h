// CMergeDialog: the list of backups that File, Merge Backups merges (template 141). Add
// picks one or more files in a folder (the file-open dialog, starting in the remembered
// folder), again for another folder; Remove takes the selected backup off the list; OK
// ends the dialog with the list as it is.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

class CMergeDialog : public CDialog {
public:
    // `folder`: where Add's dialog starts; kNoFolder for none.
    CMergeDialog(CWnd* pParent, std::string folder);

    // The backups listed when OK ended the dialog, in the order added.
    const std::vector<std::string>& Backups() const { return m_backups; }

protected:
    void OnAdd();
    void OnRemove();

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    std::string m_folder;
    std::vector<std::string> m_backups;  // as the list box shows them

    static const MessageMapEntry messageEntries[];
};

// The files of a multiple selection's answer (OFN_ALLOWMULTISELECT | OFN_EXPLORER): the
// folder and each name after it, NUL-separated and ended by two NULs; or, for one file,
// its whole path alone.
std::vector<std::string> ChosenFiles(const char* answer);
