#include "raster/span_painter.h"

#include <algorithm>
#include <cmath>

#include "base/numbers.h"

namespace inkvale {
namespace {

/// In 16 bits, so that the compiler can fit eight samples into a vector.
constexpr uint16_t Scale(uint16_t sample, uint16_t amount) {
  return static_cast<uint16_t>(sample * amount) >> 8;
}

/// What shows of a destination sample through Widen(t) is rounded: of 255 it is exactly t, so that
/// an opaque destination stays opaque under any source.
constexpr uint16_t ScaleThrough(uint16_t sample, uint16_t amount) {
  return static_cast<uint16_t>(sample * amount + 128) >> 8;
}

/// A colour above its alpha, which a scaled image can have, does not wrap round.
constexpr uint8_t ToSample(uint16_t sum) {
  return static_cast<uint8_t>(std::min<uint16_t>(sum, 255));
}

template <int N>
void PaintSpanOver(uint8_t* __restrict destination, const uint8_t* __restrict source, int count) {
  for (int i = 0; i < count * N; i += N) {
    const int through = Widen(255 - source[i + N - 1]);
    for (int k = i; k < i + N; ++k) {
      destination[k] = ToSample(ScaleThrough(destination[k], through) + source[k]);
    }
  }
}

template <int N>
void PaintSpanScaled(uint8_t* __restrict destination, const uint8_t* __restrict source, int count,
                     int amount) {
  for (int i = 0; i < count * N; i += N) {
    const int sourceAlpha = source[i + N - 1];
    const int alpha = Scale(sourceAlpha, amount);
    for (int k = i; k < i + N; ++k) {
      // An opaque pixel is mixed in, so that the two weights sum to exactly one.
      destination[k] = sourceAlpha == 255
                           ? (source[k] * alpha + destination[k] * (256 - alpha)) >> 8
                           : ToSample(Scale(source[k], amount) +
                                      ScaleThrough(destination[k], Widen(255 - alpha)));
    }
  }
}

template <int N>
void PaintSpanWithMask(uint8_t* __restrict destination, const uint8_t* __restrict source,
                       const uint8_t* __restrict mask, int count) {
  for (ptrdiff_t i = 0; i < count; ++i) {
    const uint16_t amount = Widen(mask[i]);
    const uint16_t through = Widen(255 - Scale(source[i * N + N - 1], amount));
    for (int k = 0; k < N; ++k) {
      destination[i * N + k] = ToSample(ScaleThrough(destination[i * N + k], through) +
                                        Scale(source[i * N + k], amount));
    }
  }
}

/// Rounded to the nearest, as image pixels are, so that a colour and an image of it agree.
uint8_t ToByte(double value) { return static_cast<uint8_t>(std::lround(ClampToUnit(value) * 255)); }

}  // namespace

XColorBytes ToColorBytes(const XColor& color, const XPixmap& destination) {
  XColorBytes bytes{{255, 255, 255, 255}, ToByte(color.alpha)};
  if (const XColorSpace* space = destination.ColorSpace()) {
    const XColorValues values = color.ConvertTo(*space);
    for (int k = 0; k < 3; ++k) {
      if (k < space->ComponentCount()) bytes.pixel[k] = ToByte(values[k]);
    }
  }
  return bytes;
}

void DrawGlyph(XPixmap& destination, const XIntRect& scissor, const XPixmap& glyph, int x, int y,
               const XColorBytes* color) {
  const XIntRect box = IntersectIntRect(TranslateIntRect(glyph.Bounds(), x, y), scissor);
  if (!box.HasPixels()) return;
  WithPainter(destination, color, [&, width = box.Width()](const auto painter) {
    for (int row = box.y0; row < box.y1; ++row) {
      uint8_t* const pixels = destination.PixelAt(box.x0, row);
      painter.PaintCoverage(pixels, glyph.PixelAt(box.x0 - x, row - y), width);
    }
  });
}

void PaintSpanWithAlpha(uint8_t* destination, const uint8_t* source, int components, int count,
                        int alpha) {
  WithComponents(components, [&](auto n) {
    if (alpha == 255) {
      PaintSpanOver<decltype(n)::value>(destination, source, count);
    } else if (alpha > 0) {
      PaintSpanScaled<decltype(n)::value>(destination, source, count, Widen(alpha));
    }
  });
}

void PaintPixmapInRect(XPixmap& destination, const XPixmap& source, const XIntRect& box) {
  const XIntRect area =
      IntersectIntRect(IntersectIntRect(box, destination.Bounds()), source.Bounds());
  if (!area.HasPixels()) return;
  for (int y = area.y0; y < area.y1; ++y) {
    PaintSpanWithAlpha(destination.PixelAt(area.x0, y), source.PixelAt(area.x0, y),
                       source.Components(), area.Width(), 255);
  }
}

void PaintPixmapWithMask(XPixmap& destination, const XPixmap& source, const XPixmap& mask) {
  const XIntRect area =
      IntersectIntRect(IntersectIntRect(destination.Bounds(), source.Bounds()), mask.Bounds());
  if (!area.HasPixels()) return;
  WithComponents(source.Components(), [&](auto n) {
    for (int y = area.y0; y < area.y1; ++y) {
      PaintSpanWithMask<decltype(n)::value>(destination.PixelAt(area.x0, y),
                                            source.PixelAt(area.x0, y), mask.PixelAt(area.x0, y),
                                            area.Width());
    }
  });
}

}  // namespace inkvale
