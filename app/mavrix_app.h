// CMavrixApp: the program's application object. It reads and rewrites the remembered
// database folder, reads the remembered track profile, runs the main dialog modally for
// the whole run, translates the main dialog's keys while any dialog, message box or menu
// is open over it, and answers About and Help.
#pragma once

#include <string>

#include "framework/win_app.h"

class CMainDialog;

class CMavrixApp : public CWinApp {
public:
    CMavrixApp();
    ~CMavrixApp() override;

    BOOL InitInstance() override;
    BOOL ProcessMessageFilter(int code, LPMSG msg) override;

    // The remembered database folder, without a trailing backslash, or "dunno" when none
    // is known.
    std::string m_strPdbPath;
    // The remembered track profile (File, Track Profile), or empty for none.
    std::string m_strTrackProfile;
    HACCEL m_hAccelTable = nullptr;
    CMainDialog* m_pAccelDialog = nullptr;  // the keys of table 138 go to its window

protected:
    void OnAppAbout();
    void OnHelpContents();

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    static const MessageMapEntry messageEntries[];
};

// The profile entry of the remembered folder, and its value when no folder is known.
inline constexpr const char* kProfileSection = "Mavrix";
inline constexpr const char* kProfileFolderKey = "PDBPATH";
inline constexpr const char* kNoFolder = "dunno";
// The profile entry of the remembered track profile: its path, empty for none.
inline constexpr const char* kProfileTrackProfileKey = "TRACKPROFILE";
