// CPeriodDialog: asks for the period of a typed export, its From and To dates
// (YYYY-MM-DD), both empty for every record (template 150). The export command shows it
// after the save dialog for the formats that keep a period; Cancel ends the export.
#pragma once

#include "framework/dialog.h"
#include "output/export_options.h"

class CPeriodDialog : public CDialog {
public:
    // OK sets the period of `options`; Cancel leaves them as they were.
    explicit CPeriodDialog(ExportOptions& options);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Reads both dates by mavrix-cli's rules for --from and --to: an empty field leaves
    // that end open. A bad date, or From after To, is told in the command line's words
    // and the dialog stays open.
    void OnOK() override;

private:
    ExportOptions& m_options;
};
