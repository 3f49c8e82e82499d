// ASCII character classes and case folding, free of the host's locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace inkvale {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

/// The value of a hexadecimal digit, or -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  c = ToLower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

inline std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToLower(c);
  return lower;
}

/// Removes the leading characters of `text` that pass `test`, and returns them.
template <class Test>
constexpr std::string_view TakeWhile(std::string_view& text, Test test) {
  size_t length = 0;
  while (length < text.size() && test(text[length])) ++length;
  const std::string_view taken(text.data(), length);
  text.remove_prefix(length);
  return taken;
}

/// Removes `text` up to and including the next `separator` (all of it when there is none), and
/// returns what stood before the separator.
constexpr std::string_view TakeField(std::string_view& text, char separator) {
  const std::string_view field = text.substr(0, text.find(separator));
  text.remove_prefix(std::min(field.size() + 1, text.size()));
  return field;
}

constexpr void SkipWhitespace(std::string_view& text) {
  TakeWhile(text, [](char c) { return IsWhitespace(c); });
}

/// Removes `prefix` from `text` if it stands there, and returns whether it did.
constexpr bool Consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

constexpr bool Consume(std::string_view& text, char prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace inkvale
