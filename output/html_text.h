// Text made safe for an HTML page.
#pragma once

#include <string>
#include <string_view>

// `utf8` with &, <, >, " and ' as character references, for element content and quoted
// attribute values alike.
std::string HtmlEscaped(std::string_view utf8);

// `bytes` as valid UTF-8: each byte that does not begin or continue a well-formed sequence
// becomes U+FFFD. For texts of unknown encoding, such as a file name or a system message.
std::string ValidUtf8(std::string_view bytes);
