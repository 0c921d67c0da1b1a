// The message of a database that could not be read, in the one form that mavrix-cli and
// the Windows program give it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "database/check.h"
#include "platform/exceptions.h"

// The message of a failure of the database: the sentence of the Windows program, naming
// the database where the failure names no file ("Seek failed on FILE", never "an unnamed
// file"), and the system's reason last where the sentence does not say it; for a folder,
// what to give instead (FolderRefusal). When one of
// `findings` (the check of the same open file) explains the failure, what is damaged and
// where follows in brackets, after the file's name and the sentence: "FILE: Out of memory.
// (damaged: the summary claims -3 tracks)". Other messages are the same with or without
// findings.
std::string DatabaseFailure(const std::string& path, const CException& failure,
                            std::span<const CheckFinding> findings = {});

// "FILE is a folder: give the CorvelDB.pdb inside it" when `path` names a folder; nothing
// otherwise (also when nothing is there: the open says so).
std::optional<std::string> FolderRefusal(const std::string& path);
