// mavrix-cli profile: a starting track profile for the tracks of one database, or of the
// timeline that a merge of several would make (output/starting_profile.h).
#pragma once

#include <string>
#include <vector>

// Writes the starting profile to standard output: for one FILE, its tracks in force keyed
// as its export keys them, the FILE read as an export reads it (a file that is not a
// Corvel database refused, a damaged copy warned of, its lost records counted); for
// several, the tracks of their merge keyed as the merge keys them, with the lines that
// merge writes of each FILE and of a track under two names. Status 0 when every FILE was read whole, else 1 (a
// profile is still written of what could be read, where its tracks were).
int RunProfile(const std::vector<std::string>& files);
