// The work that one page may cause.
#pragma once

#include "base/error.h"
#include "base/limits.h"

namespace inkvale {

/// What things cost, in units of one byte of markup read again. Markup that is read and drawn
/// once, as it stands in the page, costs only its points, glyphs and dashes.
namespace work {

inline constexpr double kPoint = 8;
inline constexpr double kGlyph = 32;
inline constexpr double kDash = 32;
/// An element that a brush draws again, for each brush around it.
inline constexpr double kRepeatedElement = 384;
/// A page image painted over once more: about a thousand times are allowed.
inline constexpr double kRepeatedPage = kMaxPageWork / 1024.0;
/// Each byte of an image's pixels, when it is decoded, or scaled again.
inline constexpr double kImageByte = 1.0 / 16;
inline constexpr double kColorProfile = kMiB;

}  // namespace work

class XWorkBudget {
 public:
  /// Throws XErrXmlSyntax once the page has spent more than kMaxPageWork.
  void Spend(double amount) {
    spent_ += amount;
    if (!(spent_ <= kMaxPageWork)) throw XErrXmlSyntax;
  }

 private:
  double spent_ = 0;
};

}  // namespace inkvale
