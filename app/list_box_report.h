// The report of a load, shown in the main dialog's list box: one item per line, in the
// order of appending.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "database/report_list.h"

class ListBoxReportList : public ReportList {
public:
    explicit ListBoxReportList(HWND listBox) : m_hListBox(listBox) {}

    void Clear() override;
    // Throws CMemoryException when the list box has no room for the line.
    void Append(std::string_view line) override;

private:
    HWND m_hListBox;
    std::string m_line;  // the line with its NUL, reused
};

// Turns the list box's redrawing off for as long as it lives, so that thousands of lines
// appear at once when it ends (also when a load ends by an exception), not one by one.
class ListBoxRedrawOff {
public:
    explicit ListBoxRedrawOff(HWND listBox);
    ~ListBoxRedrawOff();
    ListBoxRedrawOff(const ListBoxRedrawOff&) = delete;
    ListBoxRedrawOff& operator=(const ListBoxRedrawOff&) = delete;

private:
    HWND m_hListBox;
};
