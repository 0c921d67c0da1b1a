// CAboutDialog: the About box (template 100), owned by the main window.
#pragma once

#include "framework/dialog.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();
    ~CAboutDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
