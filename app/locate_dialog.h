// CLocateDialog: asks where the Palm software lives and for the Palm user name, and
// builds the user's backup folder from them: "<location>\<user, first 6 characters>\Backup".
// The open command shows it while no folder is remembered (template 140).
#pragma once

#include "framework/dialog.h"

class CLocateDialog : public CDialog {
public:
    CLocateDialog();
    // Frees a folder text that nobody took.
    ~CLocateDialog() override;

    // The folder that OnOK built; null until then. Whoever keeps it sets this to null.
    char* m_pszBackupFolder = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Puts "C:\Palm" into the location without undo; TRUE leaves the focus to OK.
    BOOL OnInitDialog() override;
    // Builds the folder and ends the dialog, whatever was typed: an empty location or
    // user name is only told to the user.
    void OnOK() override;
};
