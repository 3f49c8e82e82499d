// The rendered glyphs of one font, kept so that text costs a copy and not a rasterisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "base/memory_budget.h"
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

/// Holds up to kMaxGlyphCacheBytes, charged to the call's memory, and starts afresh when it is full
/// or the call has no more memory for it.
class XGlyphCache {
 public:
  const XPixmap* Find(const XGlyphCacheKey& key) const;

  /// Returns the glyph at its new address, valid until the next Insert. A glyph too large to be
  /// worth its room, or for which no memory is left, goes to `uncached` instead.
  const XPixmap& Insert(const XGlyphCacheKey& key, XPixmap glyph, std::optional<XPixmap>& uncached);

 private:
  struct KeyHash {
    size_t operator()(const XGlyphCacheKey& key) const noexcept;
  };

  void Clear();

  std::unordered_map<XGlyphCacheKey, XPixmap, KeyHash> glyphs_;
  int64_t totalBytes_ = 0;
  XMemoryCharge charge_;
};

}  // namespace inkvale
