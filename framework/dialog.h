// CDialog: a modal dialog built from a dialog template in the program's resources.
//
// DoModal gives the dialog an owner (the parent given, else the main window's last active
// pop-up), runs it in the dialog manager's modal loop and returns the result that
// EndDialog set, or -1 when the dialog could not be created. A template without a
// centring style is centred when it opens: over its owner, or on the work area.
//
// Commands: the dialog's own map first, with IDOK and IDCANCEL bound to OnOK and OnCancel
// in this class's map; a command that it does not handle, from ID_FIRST_ROUTED_COMMAND up
// to ID_FIRST_SYSTEM_COMMAND, goes on to the application. The dialog manager turns
// WM_CLOSE (the close box) into IDCANCEL.
#pragma once

#include "framework/wnd.h"

class CDialog;

// What DoDataExchange is given: the dialog and the direction of the exchange.
struct CDataExchange {
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;  // TRUE: from the controls into the members
};

class CDialog : public CWnd {
public:
    CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    void EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }
    // Runs DoDataExchange; TRUE when it succeeded.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    // Called at WM_INITDIALOG; TRUE lets the system put the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();      // UpdateData, then EndDialog(IDOK)
    virtual void OnCancel();  // EndDialog(IDCANCEL)

    BOOL OnCmdMsg(UINT id) override;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL HandleInitDialog();

    static const MessageMapEntry messageEntries[];
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    DWORD m_templateStyle = 0;
};
