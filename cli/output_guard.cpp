/*
 * Decides from what is at an output's path, and from its name, whether an export may go there, and
 * words the answer. KeptOutput yields the end of a sentence about the existing file, which
 * RefusedOutput completes before it tests the name. --force lifts both refusals, a given format
 * only the one by name. FormatNote refuses nothing.
 */
#include "cli/output_guard.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "cli/messages.h"
#include "output/existing_output.h"
#include "output/formats.h"

namespace {

// The extension of a Palm database's file: no export is ever one.
constexpr std::string_view kPalmDatabaseExtension = ".pdb";

// Only the last extension, with its dot: "a.tar.gz" gives ".gz", while a file named just ".pdb"
// has none.
std::string ExtensionOf(const std::string& out) { return std::filesystem::path(out).extension().string(); }

bool HasPalmDatabaseName(const std::string& out) {
    const std::string extension = ExtensionOf(out);
    // The sizes are compared first because std::equal reads as many characters of the constant as
    // `extension` has. Case is ignored, so "X.PDB" matches; the cast keeps negative char values
    // away from std::tolower.
    return extension.size() == kPalmDatabaseExtension.size() &&
           std::equal(extension.begin(), extension.end(), kPalmDatabaseExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::optional<std::string> KeptOutput(const std::string& out, const OutputChoice& choice) {
    if (choice.force) return std::nullopt;
    const ExistingOutput existing = ExistingOutputAt(out);
    switch (existing.kind) {
        case ExistingOutput::Kind::replaceable:
            break;
        case ExistingOutput::Kind::palmDatabase:
            return "is a Palm database";
        case ExistingOutput::Kind::otherSqlite:
            return "is a SQLite database that Mavrix did not write";
        case ExistingOutput::Kind::unreadable: {
            std::string sentence = existing.failure.GetErrorMessage();  // it names the file
            if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
            return "could not be read to tell what it is (" + sentence + ")";
        }
    }
    return std::nullopt;
}

std::optional<std::string> RefusedOutput(const std::string& out, const OutputChoice& choice) {
    // What exists is judged before the name, so --format does not open the way over an existing
    // Palm database; it only allows a name such as "new.pdb" where nothing is kept.
    if (const auto kept = KeptOutput(out, choice)) {
        return "will not write over " + Quoted(out) + ": it " + *kept +
               " (give another output name, or --force to replace it)";
    }
    if (!choice.force && !choice.formatGiven && HasPalmDatabaseName(out)) {
        return "will not write to " + Quoted(out) +
               ": the name is that of a Palm database, which no format writes (give another output name, or "
               "--format or --force to write csv to it)";
    }
    return std::nullopt;
}

std::optional<std::string> FormatNote(const std::string& out, const OutputChoice& choice, ExportFormat format) {
    // Silent when the format was asked for, when OUT is standard output, or when the extension
    // belongs to some format, even one other than `format`. A name without an extension gets no
    // note either.
    if (choice.formatGiven || out == "-" || FormatOfFileName(out)) return std::nullopt;
    const std::string extension = ExtensionOf(out);
    if (extension.empty()) return std::nullopt;
    return out + ": written as " + std::string(FormatRowOf(format).name) + ", since no format has the extension " +
           extension + " (--format=F chooses one)";
}
