// The names of a batch export's outputs: one per input, never two alike.
#pragma once

#include <string>
#include <vector>

// The output name of each input, in order: the input's name without its extension, plus
// `extension` (".csv"). Inputs whose names are alike (letter case aside, as on Windows)
// are told apart by the folders above them, nearest first, as many as it takes, leaving
// out folders named Backup (each user's backup folder in a Palm tree):
// Palm/JohnDo/Backup/CorvelDB.pdb gives JohnDo-CorvelDB.csv. Names still alike (the
// same file given twice) get -2, -3, ... in the order given.
std::vector<std::string> OutputNames(const std::vector<std::string>& inputs, const std::string& extension);
