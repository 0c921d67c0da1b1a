// What happens to a failure that ends a message handler, such as a command whose file
// read was refused: its message is shown, and the window goes on.
#pragma once

#include <windows.h>

#include <exception>

// Shows the failure's message, captioned with the application's name: a memory failure
// as "Out of memory." with an exclamation icon, system-modal; any other with a stop icon
// and the failure's text. A failure while painting is not shown (the paint would fail
// again at once): the window is validated instead. Returns what the window procedure
// gives back for `message`.
LRESULT ReportHandlerFailure(std::exception_ptr failure, const MSG& message);
