#include "output/text/text_encoder.h"

#include "base/error.h"
#include "base/utf8.h"
#include "platform/unicode.h"

namespace inkvale {
namespace {

bool IsWhiteSpace(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsPrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

bool IsKept(char32_t c, std::u16string_view before) {
  if (c > ' ' || c == '\t') return !IsPrivateUse(c);
  return IsWhiteSpace(c) && (before.empty() || !IsWhiteSpace(before.back()));
}

/// A surrogate that is not half of a pair has no character to stand for, and becomes U+FFFD, as it
/// does in UTF-8.
std::string ToLittleEndian(std::u16string_view units) {
  std::string bytes;
  bytes.reserve(2 * units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
      unit = units[++i];
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      unit = kReplacementCharacter;
    }
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

}  // namespace

std::string_view ByteOrderMark(XTextEncoding encoding) {
  return encoding == XTextEncoding::Utf16 ? "\xFF\xFE" : "\xEF\xBB\xBF";
}

void XTextPage::AppendLine(const XTextLine& line) {
  const size_t start = units_.size();
  // Each character takes at most two units, and the line ends with two more.
  units_.resize(start + 2 * line.chars.size() + 2);
  char16_t* const begin = units_.data();
  char16_t* out = begin + start;
  // The unit before `out`. The start of the page counts as no white space.
  char16_t last = out != begin ? out[-1] : u'x';
  for (const XTextChar& c : line.chars) {
    // Most characters are printable or spaces, and take one unit. A space is written and then
    // taken back when it repeats white space, so that the spaces between words cost no branch.
    if (c.code >= ' ' && c.code < 0xD800) [[likely]] {
      *out = static_cast<char16_t>(c.code);
      out += !((c.code == ' ') & IsWhiteSpace(last));
      last = static_cast<char16_t>(c.code);
    } else if (IsKept(c.code, {begin, out})) {
      out = EncodeUtf16Rune(out, c.code);
      last = out[-1];
    }
  }
  const std::u16string_view added(begin + start, out);
  if (added == u" ") {
    --out;
  } else if (!added.empty()) {
    *out++ = '\r';
    *out++ = '\n';
  }
  units_.resize(out - begin);
}

std::string XTextPage::ToBuffer(XTextEncoding encoding) const {
  try {
    return encoding == XTextEncoding::Utf16 ? ToLittleEndian(units_) : ConvertToUtf8(units_);
  } catch (const std::bad_alloc&) {
    throw XErrBufferAlloc;
  }
}

}  // namespace inkvale
