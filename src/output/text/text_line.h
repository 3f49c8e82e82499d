// A line of extracted text, and the repairs that turn drawing order into reading order.
#pragma once

#include <cstdint>
#include <vector>

#include "base/charged_vector.h"
#include "graphics/fonts/font.h"
#include "graphics/geometry.h"

namespace inkvale {

struct XTextStyle {
  const XFont* font = nullptr;
  /// The em size on the device.
  double size = 0;
  bool sideways = false;

  friend bool operator==(const XTextStyle&, const XTextStyle&) = default;
};

struct XTextChar {
  XTextChar(const XRect& place, char32_t character, uint32_t spanIndex, bool isRightToLeft)
      : box(place), code(character), span(spanIndex), continuesRightToLeft(isRightToLeft) {}

  /// On the device.
  XRect box;
  char32_t code;
  /// The index of its span: a stretch of the line in one style. Neither this nor the next is a bit
  /// field, which would cost a read of the word before every write.
  uint32_t span;
  /// It follows the character before it in a right-to-left run, and so is in reading order.
  bool continuesRightToLeft;
};

struct XTextLine {
  std::vector<XTextChar> chars;
  /// By span.
  std::vector<XTextStyle> styles;
  /// For `chars`, which a single line of ligatures can make larger than the rest of the call.
  XMemoryCharge charge;

  void AppendChar(const XTextStyle& style, char32_t code, const XRect& box,
                  bool continuesRightToLeft = false) {
    AppendChar(OpenSpan(style), code, box, continuesRightToLeft);
  }
  /// `span` is what OpenSpan gave for the character's style, with nothing appended since in
  /// another.
  void AppendChar(uint32_t span, char32_t code, XRect box, bool continuesRightToLeft = false) {
    ReserveOneMore(chars, charge);
    chars.emplace_back(box, code, span, continuesRightToLeft);
  }
  /// The span that a character in `style` appended now joins: the last one, or a new one.
  uint32_t OpenSpan(const XTextStyle& style) {
    if (styles.empty() || styles.back() != style) styles.push_back(style);
    return static_cast<uint32_t>(styles.size() - 1);
  }

  /// Reverses right-to-left text that was drawn from the left, composes accents drawn apart from
  /// their letters, parts a raised number from the word after it, and drops the first of two
  /// printings of the same text at one place.
  void PostProcess();
};

}  // namespace inkvale
