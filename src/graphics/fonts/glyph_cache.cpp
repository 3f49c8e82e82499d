#include "graphics/fonts/glyph_cache.h"

#include <utility>

#include "base/limits.h"
#include "base/numbers.h"

namespace inkvale {
namespace {

constexpr int kLargeGlyphSide = 256;

int32_t ToFixed(double value) { return ClampToInt(value * 65536); }
uint8_t ToSubPixel(double fraction) { return static_cast<uint8_t>(ClampToInt(fraction * 256)); }

}  // namespace

XGlyphCacheKey::XGlyphCacheKey(int glyph, const XMatrix& matrix)
    : linear{ToFixed(matrix.a), ToFixed(matrix.b), ToFixed(matrix.c), ToFixed(matrix.d)},
      glyphId(glyph),
      subPixelX(ToSubPixel(matrix.e)),
      subPixelY(ToSubPixel(matrix.f)) {}

size_t XGlyphCache::KeyHash::operator()(const XGlyphCacheKey& key) const noexcept {
  size_t hash = static_cast<size_t>(key.glyphId) << 16 | key.subPixelX << 8 | key.subPixelY;
  for (const int32_t entry : key.linear) hash = hash * 1'000'003 + static_cast<uint32_t>(entry);
  return hash;
}

const XPixmap* XGlyphCache::Find(const XGlyphCacheKey& key) const {
  const auto found = glyphs_.find(key);
  return found == glyphs_.end() ? nullptr : &found->second;
}

const XPixmap& XGlyphCache::Insert(const XGlyphCacheKey& key, XPixmap glyph) {
  if (glyph.Width() >= kLargeGlyphSide || glyph.Height() >= kLargeGlyphSide) {
    return largeGlyph_.emplace(std::move(glyph));
  }
  // The record counts too, or blank glyphs would pile up without end.
  const auto bytes = static_cast<int64_t>(glyph.Samples().size() + sizeof glyph);
  if (totalBytes_ + bytes > kMaxGlyphCacheBytes) {
    glyphs_.clear();
    totalBytes_ = 0;
  }
  totalBytes_ += bytes;
  return glyphs_.emplace(key, std::move(glyph)).first->second;
}

}  // namespace inkvale
