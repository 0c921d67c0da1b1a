// Whether a text is a unit code of UCUM (the Unified Code for Units of Measure) in its
// case-sensitive form: "kg", "[lb_av]", "mm[Hg]", "/min", "mg/dL", "{steps}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why `code` is not a valid case-sensitive UCUM unit code ("unknown unit \"kgs\""), or
// nothing when it is one.
std::optional<std::string> UcumProblem(std::string_view code);
