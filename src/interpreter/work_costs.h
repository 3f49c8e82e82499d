// What interpreting a page costs of kMaxPageWork, in units of one byte of markup read again. Markup
// that is read and drawn once, as it stands in the page, costs only its points, glyphs and dashes.
#pragma once

#include "base/limits.h"

namespace inkvale::work {

inline constexpr double kPoint = 8;
inline constexpr double kGlyph = 32;
inline constexpr double kDash = 32;
/// An element that a brush draws again, for each brush around it.
inline constexpr double kRepeatedElement = 384;
/// A page image that brushes paint over once more: about a thousand times are allowed.
inline constexpr double kRepeatedPage = kMaxPageWork / 1024.0;
/// Each byte of an image or a profile that is read, decoded or scaled again.
inline constexpr double kResourceByte = 1.0 / 16;
inline constexpr double kColorProfile = kMiB;

}  // namespace inkvale::work
