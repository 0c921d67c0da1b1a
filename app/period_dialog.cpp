/*
 * Turns two typed dates into the period of the caller's export options. OnOK has SetPeriodEnd read
 * each filled field and PeriodOrderProblem check the pair, then stores the result only if neither
 * reports a problem. The options are held by reference, so they must outlive the dialog.
 */
#include "app/period_dialog.h"

#include <optional>
#include <string>
#include <utility>

#include "app/resource.h"
#include "output/export_period.h"

namespace {

// The whole text of one edit.
std::string EditText(HWND edit) {
    // The length leaves out the closing NUL that GetWindowTextA writes, hence the extra byte; the
    // resize below cuts it off again.
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

CPeriodDialog::CPeriodDialog(ExportOptions& options) : CDialog(IDD_PERIOD_DIALOG), m_options(options) {}

void CPeriodDialog::DoDataExchange(CDataExchange*) {}

void CPeriodDialog::OnOK() {
    // Read into a copy, so that a problem leaves the export's options as they were.
    ExportOptions period = m_options;
    // Without the resets, an emptied field would keep the date that the options came in with.
    period.fromDay.reset();
    period.toDay.reset();
    std::optional<std::string> problem;
    for (const auto [end, field] : {std::pair{PeriodEnd::from, IDC_PERIOD_FROM}, std::pair{PeriodEnd::to, IDC_PERIOD_TO}}) {
        const std::string date = EditText(GetDlgItem(field));
        // The first problem stands: with two bad dates, From's is the one shown.
        if (!problem && !date.empty()) problem = SetPeriodEnd(period, end, date);
    }
    if (!problem) problem = PeriodOrderProblem(period);
    if (problem) {
        MessageBox(problem->c_str(), nullptr, MB_OK);
        return;
    }
    m_options = period;
    CDialog::OnOK();
}
