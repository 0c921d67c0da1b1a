// Text made safe for an HTML page.
#pragma once

#include <string>
#include <string_view>

// `utf8` with &, <, >, " and ' as character references, for element content and quoted
// attribute values alike.
std::string HtmlEscaped(std::string_view utf8);
