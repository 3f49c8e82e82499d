/*
 * Joins the device boxes of a run's glyphs, passing over items that only carry a further
 * character.
 */
#include "graphics/text.h"

namespace inkvale {

XRect BoundText(const XText& text, const XMatrix& ctm) {
  std::optional<XRect> bounds;
  for (const XTextItem& item : text.items) {
    if (item.glyphId < 0) continue;
    const XMatrix glyphMatrix = ConcatMatrix(text.GetMatrix(item.origin), ctm);
    const XRect box = text.font->BoundGlyph(item.glyphId, glyphMatrix);
    // The first box seeds the bounds, so the device's origin is not drawn into them.
    bounds = IncludePoint(IncludePoint(bounds.value_or(box), box.TopLeft()), {box.x1, box.y1});
  }
  return bounds ? ExpandRect(*bounds, 1) : XRect{};
}

}  // namespace inkvale
