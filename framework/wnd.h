// CWnd: a window of the program, with the helpers that the dialogs use, and the window
// procedure that gives its messages to the message map.
//
// Every window of this layer is a dialog: the dialog manager creates it, and at
// WM_INITDIALOG the object keeps itself in the window's DWLP_USER slot and subclasses
// the window. From then on each message goes to the map first; Default() hands the
// message being handled on to the dialog manager.
#pragma once

#include <windows.h>

#include "framework/cmd_target.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;  // destroys the window if it still exists
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }

    // A message box owned by this window; with no caption, the application's name.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

    // Moves the window to the centre of its owner, or of the work area when it has no
    // owner or its owner is hidden or minimised, keeping it inside the work area.
    void CenterWindow();

    // The window that a dialog or message box without a given parent gets as owner:
    // `parent`'s top-level window, else the main window's last active pop-up; may be null.
    static HWND GetSafeOwner(const CWnd* parent);

    HWND m_hWnd = nullptr;

protected:
    // Takes over `hwnd` (see the top of this file).
    void Attach(HWND hwnd);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A command (menu, accelerator, button click) goes to OnCmdMsg; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The dialog manager's processing of the message being handled.
    LRESULT Default();

private:
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();

    WNDPROC m_pfnSuper = nullptr;            // the dialog manager's window procedure
    const MSG* m_pCurrentMessage = nullptr;  // for Default()
};
