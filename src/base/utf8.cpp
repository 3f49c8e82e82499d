/*
 * Converts single code points from and to UTF-8, with kReplacementCharacter in place of what it
 * rejects.
 */
#include "base/utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace inkvale {

// `text` must not be empty. On failure only the lead byte is removed, so a caller's loop still
// advances.
char32_t DecodeUtf8Sequence(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);

  // An ASCII lead wraps round to a huge count and is rejected too.
  const size_t trailCount = std::countl_one(lead) - 1;
  if (trailCount < 1 || trailCount > 3 || trailCount > text.size()) return kReplacementCharacter;
  char32_t rune = lead & (0x3F >> trailCount);
  for (const char trail : text.substr(0, trailCount)) {
    if ((trail & 0xC0) != 0x80) return kReplacementCharacter;
    rune = rune << 6 | (trail & 0x3F);
  }
  // Rejects overlong forms: C0 80 gives 0, which is below 0x80.
  constexpr char32_t kShortestForm[] = {0, 0x80, 0x800, 0x10000};
  if (rune < kShortestForm[trailCount]) return kReplacementCharacter;
  text.remove_prefix(trailCount);
  return rune;
}

// Needs room for up to four bytes and returns the end of what it wrote: U+20AC becomes E2 82 AC.
char* EncodeUtf8Rune(char* out, char32_t rune) {
  if (rune > kLastCodePoint) rune = kReplacementCharacter;
  const int trailCount = (rune >= 0x80) + (rune >= 0x800) + (rune >= 0x10000);
  constexpr uint8_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  *out++ = static_cast<char>(kLeadBits[trailCount] | rune >> (6 * trailCount));
  for (int shift = 6 * (trailCount - 1); shift >= 0; shift -= 6) {
    *out++ = static_cast<char>(0x80 | (rune >> shift & 0x3F));
  }
  return out;
}

}  // namespace inkvale
