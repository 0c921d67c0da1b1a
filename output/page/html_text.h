// Text made safe for an HTML page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `utf8` as the page shows it, for element content and quoted attribute values alike: &,
// <, >, " and ' as character references; a CR as &#13;, which the browser's parser keeps
// (a CR itself it reads as an LF); and each directional formatting character (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as the visible text "\u202E", so
// that no file name or other text of the database reorders what the page shows around it.
std::string HtmlEscaped(std::string_view utf8);
// The same written from `at` on, at most kMostEscapedPerByte bytes for each byte of `utf8`
// ("&quot;"); its end.
inline constexpr std::size_t kMostEscapedPerByte = 6;
char* WriteHtmlEscaped(char* at, std::string_view utf8);

// `utf8` exactly, for a data attribute that a script reads back: as HtmlEscaped, but the
// directional formatting characters kept as they are.
std::string HtmlEscapedExactly(std::string_view utf8);
