// The LOINC codes of the FHIR R4 vital signs: those of the value set of the base
// vital-signs profile (observation-vitalsignresult), which the profiles of body weight,
// heart rate, blood pressure and the others fix. An Observation of one of them is in the
// category vital-signs.
#pragma once

#include <string_view>

inline constexpr std::string_view kLoincSystem = "http://loinc.org";

bool IsVitalSignCode(std::string_view system, std::string_view code);
