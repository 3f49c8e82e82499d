// The W3C date-and-time format, in which core properties give their dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace inkvale {

/// Reads "YYYY[-MM[-DD[Thh:mm[:ss[.f]]zone]]]" as a universal calendar time less the zone's
/// offset, in seconds since 1970, whatever the time zone of the process. Prints what is wrong and
/// gives none on failure.
std::optional<int64_t> ParseW3cDate(std::string_view text);

}  // namespace inkvale
