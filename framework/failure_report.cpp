/*
 * Turns an exception that left a message handler into a message box and a result for the window
 * procedure. The exception is rethrown to learn its type, which selects the text and the icon.
 */
#include "framework/failure_report.h"

#include <new>
#include <string>

#include "framework/win_app.h"
#include "platform/exceptions.h"

LRESULT ReportHandlerFailure(std::exception_ptr failure, const MSG& message) {
    if (message.message == WM_PAINT) {
        ::ValidateRect(message.hwnd, nullptr);
        return 0;
    }
    std::string text;
    UINT icon = MB_ICONSTOP;
    try {
        // The inner try picks the text; the outer one catches a failure to build that text.
        // std::bad_alloc has to come before std::exception, its base, or it would get the stop
        // icon.
        try {
            std::rethrow_exception(failure);
        } catch (const CMemoryException& memory) {
            text = memory.GetErrorMessage();
            icon = MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
        } catch (const std::bad_alloc&) {
            text = CMemoryException().GetErrorMessage();
            icon = MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
        } catch (const CException& error) {
            text = error.GetErrorMessage();
        } catch (const std::exception& error) {
            text = error.what();
        } catch (...) {
            text = "An unknown error occurred.";
        }
    } catch (...) {  // no memory even for the text
        text.clear();
        icon = MB_ICONEXCLAMATION | MB_SYSTEMMODAL;
    }
    // The fallback is a literal, so showing it needs no string allocation here.
    AfxMessageBox(text.empty() ? "Out of memory." : text.c_str(), MB_OK | icon);
    // A command counts as handled, so nothing else acts on it.
    return message.message == WM_COMMAND ? TRUE : 0;
}
