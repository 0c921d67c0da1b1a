// Windows: the wildcards of a FILE argument, expanded through FindFirstFileW. The search
// runs on the UTF-16 names, so that a folder's name is split at its real separators (a
// trail byte of a double-byte code page may be 0x5C) and no listed name is lost on the way.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/file_arguments.h"

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// `text` in the ANSI code page; `spelled` false where the code page lacks one of its
// letters, which then stand as "?". No near letter stands in (a Greek capital omega as
// a Latin O): that could name another file.
std::string Ansi(const std::wstring& text, bool& spelled) {
    spelled = true;
    if (text.empty()) return {};
    BOOL lossy = FALSE;
    // The UTF-8 code page spells every letter, and takes neither flag nor default.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* const lossyOut = utf8 ? nullptr : &lossy;
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, lossyOut);
    std::string ansi(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, text.data(), length, ansi.data(), size, nullptr, nullptr);
    spelled = size > 0 && !lossy;
    return ansi;
}

// Where the last part of `path` begins: after its last separator, or after "C:".
std::size_t LastPartAt(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring_view::npos ? 0 : separator + 1;
}

// A folder's order: by name, letter case aside, as NTFS keeps it; names that differ in
// letter case alone (a folder of a case-sensitive file system) by their code units, so
// that the order is the same on every run.
bool ListedBefore(const std::wstring& a, const std::wstring& b) {
    const int order = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                             static_cast<int>(b.size()), TRUE);
    return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
}

// A match as the program can open it: its long name, or, where the ANSI code page cannot
// spell that, the short name that the file system may keep for it.
std::string OpenableName(const std::wstring& folder, const WIN32_FIND_DATAW& found, bool& spelled) {
    std::string name = Ansi(folder + found.cFileName, spelled);
    if (!spelled && found.cAlternateFileName[0] != L'\0') {
        bool shortSpelled = false;
        std::string shortName = Ansi(folder + found.cAlternateFileName, shortSpelled);
        if (shortSpelled) {
            spelled = true;
            return shortName;
        }
    }
    return name;
}

FileArgument Expand(const std::string& given) {
    FileArgument argument{given, {}, 0};
    const std::wstring pattern = Wide(given);
    const std::size_t lastPart = LastPartAt(pattern);
    if (pattern.find_first_of(L"*?", lastPart) == std::wstring::npos) {
        argument.files.push_back(given);
        return argument;
    }
    struct Match {
        std::wstring name;
        std::string openable;
        bool spelled;
    };
    std::vector<Match> matches;
    const std::wstring folder = pattern.substr(0, lastPart);
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) argument.osError = static_cast<long>(error);
        return argument;
    }
    do {
        // Folders, "." and ".." among them, are not FILEs.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        bool spelled = true;
        std::string openable = OpenableName(folder, found, spelled);
        matches.push_back({found.cFileName, std::move(openable), spelled});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return ListedBefore(a.name, b.name); });
    for (Match& match : matches) {
        (match.spelled ? argument.files : argument.unspellable).push_back(std::move(match.openable));
    }
    return argument;
}

}  // namespace

std::vector<FileArgument> ExpandFileArguments(std::span<const std::string> arguments) {
    std::vector<FileArgument> expanded;
    expanded.reserve(arguments.size());
    for (const std::string& argument : arguments) expanded.push_back(Expand(argument));
    return expanded;
}
