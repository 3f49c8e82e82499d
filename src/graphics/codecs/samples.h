// What the decoders share: making an image's pixmap, and bringing stored samples into its form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/error.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// A pixmap with undefined samples. Throws `error` when it would have no pixels or more than
/// kMaxImageBytes, or cannot be allocated, and XErrPixmapAlloc when it needs more than the call has
/// left.
XPixmap NewImagePixmap(const XColorSpace& space, int64_t width, int64_t height, XErrorCode error);

/// Charges decoding `width` by `height` pixels, at `cost` each (graphics/codecs/codec_costs.h), and
/// writing them, to the call's allowance for the work of images, before any is decoded. Throws
/// XErrXmlSyntax when that is past what is left.
void ChargeDecoding(int64_t width, int64_t height, double cost);

/// Sample `index` of a row packed from the highest bit, at a `depth` of 1, 2, 4, 8 or 16 bits.
inline int GetSample(const uint8_t* row, size_t index, int depth) {
  if (depth == 16) return row[2 * index] << 8 | row[2 * index + 1];
  const size_t bit = index * depth;
  return row[bit / 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1);
}

/// Fills `samples` from a packed row. Those of 16 bits keep their high byte; those of 1, 2 or 4
/// are multiplied by `scale`.
void UnpackSamples(std::span<uint8_t> samples, const uint8_t* row, int depth, int scale);

/// Copies `count` pixels of `Colors` bytes, at least one, with an opaque alpha after each.
template <size_t Colors>
void AddAlpha(uint8_t* destination, const uint8_t* source, size_t count) {
  // Three bytes take two moves and four take one, so all but the last pixel copy one too many.
  constexpr size_t kMoved = Colors == 3 ? 4 : Colors;
  for (size_t i = 1; i < count; ++i, source += Colors, destination += Colors + 1) {
    std::memcpy(destination, source, kMoved);
    destination[Colors] = 255;
  }
  std::memcpy(destination, source, Colors);
  destination[Colors] = 255;
}

/// For four-byte pixels that a file claims to be premultiplied: lowers any colour that exceeds its
/// alpha, which would overflow when it is composited.
void ClampColorsToAlpha(XPixmap& pixmap);

}  // namespace inkvale
