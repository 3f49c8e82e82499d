#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace inkvale {
namespace {

/// Skips what may lead a number but from_chars does not accept.
std::string_view SkipBlanksAndPlus(std::string_view text) {
  SkipWhitespace(text);
  if (!text.starts_with("+-")) Consume(text, '+');
  return text;
}

}  // namespace

std::optional<double> TakeReal(std::string_view& text) {
  const std::string_view number = SkipBlanksAndPlus(text);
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
