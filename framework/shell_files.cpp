/*
 * Collects file names from the command line or a drop as UTF-16 strings, and separately converts a
 * wide path to the ANSI code page. The conversion tries the full path first, then its short name,
 * and settles for a text with '?' when both fail. Path helpers query the buffer size before
 * fetching the text.
 */
#include "framework/shell_files.h"

#include <optional>

namespace {

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The size counts the terminating null but the length does not: "C:\a" gives 5, then 4. A
    // length not below the size means that the path outgrew the buffer between the calls.
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

std::wstring ShortPath(const std::wstring& path) {
    const DWORD size = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring shortened(size, L'\0');
    const DWORD length = ::GetShortPathNameW(path.c_str(), shortened.data(), size);
    if (length == 0 || length >= size) return {};
    shortened.resize(length);
    return shortened;
}

// `text` in the ANSI code page; none when the code page lacks one of its characters.
// `lossy`: the text with each such character as '?'.
std::optional<std::string> InAnsiCodePage(const std::wstring& text, std::string* lossy = nullptr) {
    if (text.empty()) return std::string();
    const int wide = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    BOOL defaultUsed = FALSE;
    // No best fit: a look-alike character would name another file.
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wide, narrow.data(), size, "?", &defaultUsed);
    // Stored before the check, so the caller has the '?' spelling even when the result is none.
    if (lossy != nullptr) *lossy = narrow;
    if (defaultUsed) return std::nullopt;
    return narrow;
}

}  // namespace

std::vector<std::wstring> CommandLineArguments() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    std::vector<std::wstring> found(arguments + (count > 0 ? 1 : 0), arguments + count);
    ::LocalFree(arguments);
    return found;
}

std::vector<std::wstring> DroppedFiles(HDROP drop) {
    std::vector<std::wstring> files;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The extra character is room for the terminating null, which the resize then cuts off.
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(std::move(name));
    }
    ::DragFinish(drop);
    return files;
}

std::string AnsiPath(const std::wstring& path) {
    const std::wstring full = FullPath(path);
    std::string lossy;
    if (auto narrow = InAnsiCodePage(full, &lossy)) return *narrow;
    // A failed short-name lookup arrives as an empty text, which converts successfully, so
    // emptiness must be tested too.
    if (auto shortened = InAnsiCodePage(ShortPath(full)); shortened && !shortened->empty()) return *shortened;
    return lossy;
}
