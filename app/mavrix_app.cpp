#include "app/mavrix_app.h"

#include <iterator>
#include <string>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/resource.h"

CMavrixApp theApp;

const MessageMapEntry CMavrixApp::messageEntries[] = {
    CommandEntry<ID_APP_ABOUT, &CMavrixApp::OnAppAbout>(),
    CommandEntry<ID_HELP, &CMavrixApp::OnHelpContents>(),
};
const MessageMap CMavrixApp::messageMap{&CWinApp::messageMap, messageEntries, std::size(messageEntries)};

CMavrixApp::CMavrixApp() = default;

CMavrixApp::~CMavrixApp() = default;

BOOL CMavrixApp::InitInstance() {
    Enable3dControlsStatic();

    CMainDialog dialog(nullptr);
    m_pMainWnd = &dialog;
    m_pAccelDialog = &dialog;
    m_hAccelTable = ::LoadAcceleratorsA(m_hInstance, MAKEINTRESOURCEA(IDR_ACCELERATOR));

    m_strPdbPath = GetProfileString(kProfileSection, kProfileFolderKey);
    if (m_strPdbPath.empty()) m_strPdbPath = kNoFolder;
    WriteProfileString(kProfileSection, kProfileFolderKey, m_strPdbPath.c_str());

    dialog.DoModal();

    // The dialog object goes with this scope: nothing may reach it afterwards.
    m_pAccelDialog = nullptr;
    m_pMainWnd = nullptr;
    return FALSE;
}

BOOL CMavrixApp::ProcessMessageFilter(int code, LPMSG msg) {
    // Whatever window the message is for, the keys are those of the main dialog.
    if (m_pAccelDialog != nullptr && m_pAccelDialog->m_hWnd != nullptr && m_hAccelTable != nullptr &&
        ::TranslateAcceleratorA(m_pAccelDialog->m_hWnd, m_hAccelTable, msg)) {
        return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, msg);
}

void CMavrixApp::OnAppAbout() {
    CAboutDialog about;
    about.DoModal();
}

void CMavrixApp::OnHelpContents() { WinHelp(0, HELP_CONTENTS); }
