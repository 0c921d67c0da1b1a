// CWinApp: the program's one application object, and the start-up that runs it.
//
// The program defines one object of a class derived from CWinApp in static storage and
// calls AfxWinMain from WinMain. AfxWinMain derives the names below from the
// executable's path, installs the message-filter hook, and calls InitInstance, which
// runs the program's main dialog modally. This layer has no message loop of its own:
// whatever InitInstance returns, the program then ends.
//
// Names, for C:\Apps\Mavrix.exe: the title and application name "Mavrix", the profile
// "Mavrix.INI" (no folder: the system keeps it in the Windows directory), and the help
// file "C:\Apps\Mavrix.HLP".
#pragma once

#include <windows.h>

#include <string>

#include "framework/cmd_target.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // With no name, the application is named after the executable.
    explicit CWinApp(const char* pszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    // Called by the message-filter hook (WH_MSGFILTER) with codes of zero and more, for
    // input passing through dialog boxes, message boxes and menus. TRUE when the message
    // was handled and must go no further.
    virtual BOOL ProcessMessageFilter(int code, LPMSG msg);

    // The INI profile: a value of at most 4095 characters; `defaultValue` (none: the
    // empty text) when there is no such entry.
    std::string GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr) const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value) const;

    // Asks the system's help engine for the help file, owned by the main window; shows
    // "Failed to launch help." when it cannot be started.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    HICON LoadIcon(UINT nIDResource) const;

    // The three-dimensional look of dialog controls is the system's own today.
    BOOL Enable3dControlsStatic() { return TRUE; }

    // A message box captioned with the application's name, owned by the main window's
    // last active pop-up. An OK box without an icon gets the exclamation icon.
    int DoMessageBox(const char* prompt, UINT type) const;

    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    std::string m_strAppName;
    std::string m_strExeName;  // the executable's title
    std::string m_strHelpFilePath;
    std::string m_strProfileName;

protected:
    void OnAppExit();  // ID_APP_EXIT: closes the main window

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    void SetNamesFromExecutable();

    static const MessageMapEntry messageEntries[];
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
HINSTANCE AfxGetResourceHandle();

// The framework's message boxes (CWinApp::DoMessageBox); the second form shows a string
// of the program's string table.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int AfxMessageBox(UINT nIDPrompt, UINT type = MB_OK);

// The program's start-up; WinMain returns its result.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
