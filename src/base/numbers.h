// Reading numbers from markup, the same in every locale, and turning doubles into ints safely.
// No text reads as infinity or NaN.
#pragma once

#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "base/ascii.h"

namespace inkvale {

/// Removes a decimal number, after optional whitespace, from the front of `text`. Gives none and
/// removes nothing when no number stands there. A number beyond a double's range is 0.
std::optional<double> TakeReal(std::string_view& text);

/// The same for a whole number. One beyond 64 bits gives the nearest that fits.
std::optional<long long> TakeInteger(std::string_view& text);

/// The number that `text` begins with, or 0.
inline double ReadReal(std::string_view text) { return TakeReal(text).value_or(0.0); }

/// The whole number that `text` begins with, clamped to an int, or 0.
int ReadInteger(std::string_view text);

constexpr bool IsNumberCharacter(char c) {
  return IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

/// Removes the whole run of number characters at the front of `text` and reads the number that it
/// begins with ("1-2" is 1). Gives none when the run is empty.
std::optional<double> ScanRealNumber(std::string_view& text);

/// Truncates towards zero and saturates at the ends of the int range; NaN gives 0.
constexpr int ClampToInt(double value) {
  if (value >= INT_MAX) return INT_MAX;
  if (value > INT_MIN) return static_cast<int>(value);
  return value <= INT_MIN ? INT_MIN : 0;
}

/// Rounds down and clamps to -limit..limit; NaN gives -limit.
inline int FloorToInt(double value, int limit) {
  if (!(std::abs(value) < limit)) [[unlikely]]
    return value > 0 ? limit : -limit;
  const int truncated = static_cast<int>(value);
  return truncated - (value < truncated);
}

/// Clamps to 0..1; NaN gives 0.
constexpr double ClampToUnit(double value) { return value > 0 ? (value < 1 ? value : 1.0) : 0.0; }

}  // namespace inkvale
