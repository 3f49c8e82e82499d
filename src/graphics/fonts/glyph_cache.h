// The rendered glyphs of one font, kept so that text costs a copy and not a rasterisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "graphics/geometry.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// What makes two renderings of a font the same bitmap.
struct XGlyphCacheKey {
  /// The translation of `matrix` is the glyph's offset within its pixel.
  XGlyphCacheKey(int glyph, const XMatrix& matrix);

  /// The matrix's linear part in 16.16 fixed point.
  std::array<int32_t, 4> linear;
  int32_t glyphId;
  /// In 256ths of a pixel.
  uint8_t subPixelX, subPixelY;

  friend bool operator==(const XGlyphCacheKey&, const XGlyphCacheKey&) = default;
};

/// Holds up to kMaxGlyphCacheBytes, and starts afresh when it is full.
class XGlyphCache {
 public:
  const XPixmap* Find(const XGlyphCacheKey& key) const;

  /// Returns the glyph at its new address, valid until the next Insert. A glyph too large to be
  /// worth its room is held only that long, and is not found again.
  const XPixmap& Insert(const XGlyphCacheKey& key, XPixmap glyph);

 private:
  struct KeyHash {
    size_t operator()(const XGlyphCacheKey& key) const noexcept;
  };

  std::unordered_map<XGlyphCacheKey, XPixmap, KeyHash> glyphs_;
  std::optional<XPixmap> largeGlyph_;
  int64_t totalBytes_ = 0;
};

}  // namespace inkvale
