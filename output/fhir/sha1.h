// SHA-1 (FIPS 180-4) of a byte string: the hash under the name-based UUIDs of the fhir
// format's resources (output/fhir/name_uuid.h). Not for anything that needs a secure hash.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest Sha1(std::string_view bytes);
