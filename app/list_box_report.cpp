#include "app/list_box_report.h"

#include "platform/exceptions.h"

void ListBoxReportList::Clear() { ::SendMessageA(m_hListBox, LB_RESETCONTENT, 0, 0); }

void ListBoxReportList::Append(std::string_view line) {
    // The header dates end with the line feed of the C library's date text, which the list
    // box would draw as a box.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    m_line.assign(line);
    const LRESULT index = ::SendMessageA(m_hListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_line.c_str()));
    if (index == LB_ERRSPACE) throw CMemoryException();
}

ListBoxRedrawOff::ListBoxRedrawOff(HWND listBox) : m_hListBox(listBox) {
    ::SendMessageA(m_hListBox, WM_SETREDRAW, FALSE, 0);
}

ListBoxRedrawOff::~ListBoxRedrawOff() {
    ::SendMessageA(m_hListBox, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_hListBox, nullptr, TRUE);
}
