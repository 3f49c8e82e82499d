#include "graphics/fonts/glyph_cache.h"

#include <utility>

#include "base/error.h"
#include "base/limits.h"
#include "base/numbers.h"

namespace inkvale {
namespace {

constexpr int kLargeGlyphSide = 256;
/// What the map holds for each glyph beside its samples: the node with its key, the pixmap and the
/// cached hash, the allocator's headers of the node and of the samples, and a bucket.
constexpr int64_t kGlyphRecordBytes = 64 + sizeof(XPixmap);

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

const XPixmap& XGlyphCache::Insert(const XGlyphCacheKey& key, XPixmap glyph,
                                   std::optional<XPixmap>& uncached) {
  if (glyph.Width() >= kLargeGlyphSide || glyph.Height() >= kLargeGlyphSide) {
    return uncached.emplace(std::move(glyph));
  }
  // The record counts too, or blank glyphs would pile up without end.
  const auto bytes = static_cast<int64_t>(glyph.Samples().size()) + kGlyphRecordBytes;
  if (totalBytes_ + bytes > kMaxGlyphCacheBytes) Clear();
  if (CatchError([&] { charge_.Grow(bytes); })) {
    Clear();
    return uncached.emplace(std::move(glyph));
  }
  totalBytes_ += bytes;
  return glyphs_.emplace(key, std::move(glyph)).first->second;
}

void XGlyphCache::Clear() {
  glyphs_.clear();
  totalBytes_ = 0;
  charge_.ShrinkTo(0);
}

}  // namespace inkvale
