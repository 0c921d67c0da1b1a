/*
 * A dialog on template IDD_ABOUTBOX that moves no data to or from its controls.
 */
#include "app/about_dialog.h"

#include "app/resource.h"

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUTBOX) {}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::DoDataExchange(CDataExchange*) {}
