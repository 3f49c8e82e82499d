// Single code points to and from UTF-8 and UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace inkvale {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kLastCodePoint = 0x10FFFF;

/// The most bytes that EncodeUtf8Rune writes.
inline constexpr size_t kMaxUtf8RuneBytes = 4;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// A character that a text may carry: neither a surrogate nor a noncharacter.
constexpr bool IsInterchangeable(char32_t c) {
  return c <= kLastCodePoint && !(c >= 0xD800 && c <= 0xDFFF) && !(c >= 0xFDD0 && c <= 0xFDEF) &&
         (c & 0xFFFE) != 0xFFFE;
}

constexpr char32_t CombineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

/// DecodeUtf8Rune for a text that begins with a byte of 0x80 or above.
char32_t DecodeUtf8Sequence(std::string_view& text);

/// Removes one code point from the front of `text`, which must not be empty. An invalid or
/// overlong sequence gives U+FFFD and costs one byte. Surrogates and values up to 0x1FFFFF pass.
inline char32_t DecodeUtf8Rune(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead >= 0x80) return DecodeUtf8Sequence(text);
  text.remove_prefix(1);
  return lead;
}

/// Writes a code point and returns the position after it. One above U+10FFFF becomes U+FFFD.
char* EncodeUtf8Rune(char* out, char32_t rune);

/// Writes a code point as one unit or as a surrogate pair, and returns the position after it. One
/// above U+10FFFF becomes U+FFFD.
inline char16_t* EncodeUtf16Rune(char16_t* out, char32_t rune) {
  if (rune > kLastCodePoint) rune = kReplacementCharacter;
  if (rune > 0xFFFF) {
    *out++ = static_cast<char16_t>(0xD800 + ((rune - 0x10000) >> 10));
    rune = 0xDC00 + (rune & 0x3FF);
  }
  *out++ = static_cast<char16_t>(rune);
  return out;
}

/// Appends a code point as EncodeUtf16Rune writes it.
inline void AppendUtf16(std::u16string& out, char32_t rune) {
  char16_t units[2];
  out.append(units, EncodeUtf16Rune(units, rune));
}

}  // namespace inkvale
