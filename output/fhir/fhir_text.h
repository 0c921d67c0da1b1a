// The texts that the fhir format's resources share.
#pragma once

#include <string>
#include <string_view>

#include "output/fhir/name_uuid.h"

// "urn:uuid:ID": a resource's fullUrl, and how the others refer to it.
inline std::string UuidUrn(const Uuid& uuid) { return "urn:uuid:" + UuidText(uuid); }

// A path as a URI reference (a FHIR uri holds no blank): each byte but the letters,
// digits, "-", ".", "_", "~" and "/" as %XX, after the path is made valid UTF-8.
std::string PathAsUri(std::string_view path);

// `utf8` as a FHIR string: each control below U+0020 but tab, CR and LF (which a FHIR
// string cannot hold) as U+FFFD, and a no-break space as a space (the R4 JSON schema's
// pattern admits no other blank).
std::string FhirText(std::string_view utf8);

// Whether FhirText of `utf8` has a character other than a blank: FHIR has no empty or
// blank string.
bool HasVisibleText(std::string_view utf8);
