#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace inkvale {
namespace {

/// Skips what may lead a number but from_chars does not accept.
std::string_view SkipBlanksAndPlus(std::string_view text) {
  SkipWhitespace(text);
  if (!text.starts_with("+-")) Consume(text, '+');
  return text;
}

/// Most numbers in markup are short decimals such as "486.57". Those of at most 15 digits without
/// an exponent need one division, which rounds as from_chars does: the digits and the power of ten
/// are both exact doubles. Gives none for any other form, and then removes nothing.
std::optional<double> TakeShortDecimal(std::string_view& text) {
  constexpr double kPowersOfTen[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMostDigits = 15;
  const bool negative = text.starts_with('-');
  size_t i = negative ? 1 : 0;
  uint64_t digits = 0;
  int digitCount = 0, fractionDigits = 0;
  bool hasPoint = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++digitCount;
      fractionDigits += hasPoint ? 1 : 0;
    } else if (c == '.' && !hasPoint) {
      hasPoint = true;
    } else {
      break;
    }
  }
  if (digitCount == 0 || digitCount > kMostDigits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) return std::nullopt;
  text.remove_prefix(i);
  const double value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  return negative ? -value : value;
}

}  // namespace

std::optional<double> TakeReal(std::string_view& text) {
  std::string_view number = SkipBlanksAndPlus(text);
  if (const std::optional<double> value = TakeShortDecimal(number)) {
    text = number;
    return value;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;
  text.remove_prefix(end - text.data());
  return std::isfinite(value) ? value : 0.0;
}

std::optional<long long> TakeInteger(std::string_view& text) {
  const std::string_view number = SkipBlanksAndPlus(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::invalid_argument) return std::nullopt;
  text.remove_prefix(end - text.data());
  if (error == std::errc::result_out_of_range) return number[0] == '-' ? LLONG_MIN : LLONG_MAX;
  return value;
}

int ReadInteger(std::string_view text) {
  return static_cast<int>(std::clamp<long long>(TakeInteger(text).value_or(0), INT_MIN, INT_MAX));
}

std::optional<double> ScanRealNumber(std::string_view& text) {
  const std::string_view run = TakeWhile(text, [](char c) { return IsNumberCharacter(c); });
  if (run.empty()) return std::nullopt;
  return ReadReal(run);
}

}  // namespace inkvale
