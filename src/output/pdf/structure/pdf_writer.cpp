/*
 * Spells objects into a buffer, notes the offset at which each begins, and closes the file with a
 * table of those offsets. A number can be reserved and referred to before its object is written.
 * Offsets count flushed and buffered bytes together, so a flush does not disturb them. Since
 * offset 0 means absent, something must be written before the first object, and Finish must come
 * last.
 */
#include "output/pdf/structure/pdf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

#include "base/utf8.h"

namespace inkvale {
namespace {

// A number without a point is an integer to a reader, and must fit its 32 bits.
constexpr double kLargestCoordinate = 1e9;
constexpr int kDecimals = 6;

/// Gives the empty text for one that is not valid UTF-8.
std::u16string ConvertToUtf16(std::string_view utf8) {
  std::u16string units;
  while (!utf8.empty()) {
    const size_t sizeBefore = utf8.size();
    const char32_t rune = DecodeUtf8Rune(utf8);
    // A U+FFFD that is really in the text takes three bytes, so one decoded from a single byte
    // marks an error.
    const bool malformed = rune == kReplacementCharacter && sizeBefore - utf8.size() == 1;
    if (malformed || IsHighSurrogate(rune) || IsLowSurrogate(rune) || rune > kLastCodePoint) {
      return {};
    }
    AppendUtf16(units, rune);
  }
  return units;
}

}  // namespace

XPdfWriter::XPdfWriter(XOutputFile& output, size_t firstNewNumber)
    : output_(output), offsets_(firstNewNumber) {}

XPdfRef XPdfWriter::NewObject() {
  // Until the object is begun its offset stays 0, and Finish lists it as free.
  offsets_.push_back(0);
  return {offsets_.size() - 1};
}

XPdfRef XPdfWriter::BeginObject(XPdfRef object) {
  MarkObject(object);
  Write(object.number, " 0 obj\n");
  return object;
}

void XPdfWriter::Finish(XPdfRef catalog, XPdfRef info) {
  const size_t tableOffset = Position();
  Write("xref\n0 ", offsets_.size(), "\n");
  for (auto entry = offsets_.begin(); entry != offsets_.end(); ++entry) {
    if (*entry != 0) {
      WriteTableEntry(*entry, " 00000 n \n");
    } else {
      // Each free entry names the next one, and the last names entry 0.
      const size_t nextFree = std::find(entry + 1, offsets_.end(), 0) - offsets_.begin();
      // With five numbers of which 0 and 3 are free, entry 0 names 3, and entry 3 finds no other:
      // 5 % 5 gives 0.
      WriteTableEntry(nextFree % offsets_.size(), " 65535 f \n");
    }
  }
  Write("trailer\n<< /Size ", offsets_.size(), "\n   /Root ", catalog, "\n   /Info ", info,
        "\n>>\nstartxref\n", tableOffset, "\n%%EOF\n");
  Flush();
}

// Pads to ten digits, so that with its ten-byte ending each entry has the fixed 20 bytes by which
// readers find it: 1234 gets six zeros.
void XPdfWriter::WriteTableEntry(size_t value, std::string_view ending) {
  constexpr std::string_view kZeros = "0000000000";
  char digits[kZeros.size()];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
  // The table cannot address a file of more than ten gigabytes.
  if (error != std::errc{}) throw XErrorCode{XErrOutputOpen};
  Write(kZeros.substr(end - digits), std::string_view(digits, end), ending);
}

void XPdfWriter::Flush() {
  output_.Write(AsBytes(buffer_));
  flushed_ += buffer_.size();
  buffer_.clear();
}

void XPdfWriter::Append(size_t number) {
  char digits[20];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  buffer_.append(digits, end - digits);
}

void XPdfWriter::Append(double number) {
  // std::clamp would let NaN through, while infinities end at the limits.
  number = std::isnan(number) ? 0 : std::clamp(number, -kLargestCoordinate, kLargestCoordinate);
  // The longest number has a sign, ten digits, a point and six decimals: 18 characters, so the
  // conversion fits.
  char digits[24];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), number,
                                    std::chars_format::fixed, kDecimals);
  std::string_view text(digits, result.ptr);
  while (text.ends_with('0')) text.remove_suffix(1);
  // The point, always there until now, has kept the zeros of 100 from being stripped. A tiny
  // negative number such as -0.0000001 has become -0 by here, and is written as 0.
  if (text.ends_with('.')) text.remove_suffix(1);
  buffer_ += text == "-0" ? "0" : text;
}

void XPdfWriter::Append(XPdfRef object) { Write(object.number, " 0 R"); }

void XPdfWriter::Append(XPdfLiteral literal) {
  buffer_ += '(';
  for (const char c : literal.bytes) {
    // A reader would take a bare carriage return for a line feed.
    if (c == '(' || c == ')' || c == '\\' || c == '\r') buffer_ += '\\';
    buffer_ += c == '\r' ? 'r' : c;
  }
  buffer_ += ')';
}

void XPdfWriter::Append(XPdfText text) {
  buffer_ += "<feff";
  for (const char16_t unit : ConvertToUtf16(text.utf8)) {
    // The highest four bits go first, which gives big-endian order: é becomes 00e9.
    for (const int shift : {12, 8, 4, 0}) buffer_ += "0123456789abcdef"[unit >> shift & 0xF];
  }
  buffer_ += '>';
}

void XPdfWriter::Append(const XPdfView& view) {
  Write("[", view.page, "  /XYZ ", view.left, " ", view.top, " 0]");
}

}  // namespace inkvale
