// CLocateDialog: asks where the Palm software lives and for the Palm user name, and
// builds the user's backup folder from them: "<location>\<user, first 6 characters>\Backup".
// The open command shows it while no folder is remembered (template 140).
#pragma once

#include <string>

#include "framework/dialog.h"

class CLocateDialog : public CDialog {
public:
    CLocateDialog();

    // The folder that OnOK built; empty until then.
    const std::string& BackupFolder() const { return m_strBackupFolder; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Puts "C:\Palm" into the location without undo; TRUE leaves the focus to OK.
    BOOL OnInitDialog() override;
    // Builds the folder and ends the dialog, whatever was typed: an empty location or
    // user name is only told to the user.
    void OnOK() override;

private:
    std::string m_strBackupFolder;
};
