// Just enough of PDF's syntax to find one's way in the dictionaries and arrays that cairo writes.
// Whatever is not as expected throws XErrOutputOpen.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace inkvale {

/// The number of an indirect object. No object has the number 0, which stands for none.
struct XPdfRef {
  size_t number = 0;

  explicit operator bool() const { return number != 0; }
  friend bool operator==(XPdfRef, XPdfRef) = default;
};

/// Gives up on a PDF that is not of a form that we understand.
inline void ExpectOfPdf(bool condition) {
  if (!condition) throw XErrorCode{XErrOutputOpen};
}

// Each Take function removes something from the front of `text`, with the whitespace and comments
// before it.

/// A bracket, name, string, number or keyword; empty at the end of the text.
std::string_view TakePdfToken(std::string_view& text);
/// Removes nothing, and returns false, when the next token is another one.
bool TakePdfKeyword(std::string_view& text, std::string_view keyword);
/// A whole number that is not negative.
size_t TakePdfNumber(std::string_view& text);
XPdfRef TakePdfRef(std::string_view& text);
/// One token, a reference, or an array or dictionary with all that is in it.
std::string_view TakePdfValue(std::string_view& text);

inline size_t ReadPdfNumber(std::string_view text) { return TakePdfNumber(text); }
inline XPdfRef ReadPdfRef(std::string_view text) { return TakePdfRef(text); }

/// The part of `dictionary` that is the value of `key` ("/Type"); empty when it has no such key.
std::string_view FindPdfEntry(std::string_view dictionary, std::string_view key);

}  // namespace inkvale
