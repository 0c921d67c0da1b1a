// Name-based UUIDs (RFC 4122 version 5, SHA-1): the same name in the same namespace gives
// the same UUID on every run and platform, so a resource written again keeps its id.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Uuid = std::array<std::uint8_t, 16>;

// The UUID of `name` (its bytes as given, UTF-8 for a text) in `space`.
Uuid NameUuid(const Uuid& space, std::string_view name);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.
std::string UuidText(const Uuid& uuid);
