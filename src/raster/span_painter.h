// The innermost loops of the renderer: painting rows of premultiplied pixels, and whole pixmaps
// through them. A pixel has 1 (a mask), 2 (gray) or 4 (RGB) bytes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "graphics/pixmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace inkvale {

/// Maps 0..255 onto 0..256, so that a shift can stand for the division by 255.
constexpr int Widen(int a) { return a + (a >> 7); }

/// Calls `action` with the component count as a compile-time constant.
template <class Action>
void WithComponents(int components, Action action) {
  if (components == 4) return action(std::integral_constant<int, 4>());
  if (components == 2) return action(std::integral_constant<int, 2>());
  action(std::integral_constant<int, 1>());
}

/// A plain colour for one destination.
struct XColorBytes {
  /// The colour as an opaque pixel of the destination.
  std::array<uint8_t, 4> pixel;
  uint8_t alpha;
};

/// Rounds to the nearest byte, so 0.5 becomes 128.
XColorBytes ToColorBytes(const XColor& color, const XPixmap& destination);

/// Paints a plain colour through coverage into pixels of N bytes.
template <int N>
class XColorPainter {
 public:
  static constexpr int kComponents = N;

  explicit XColorPainter(const XColorBytes& color) : alpha_(Widen(color.alpha)) {
    std::memcpy(&color_, color.pixel.data(), N);
  }

  void PaintPixel(uint8_t* pixel, int coverage) const { Mix(pixel, Amount(coverage)); }

  /// Paints `count` pixels through their coverage. Most of a glyph's box is empty, and a pixel of
  /// no coverage stays as it was.
  void PaintCoverage(uint8_t* pixels, const uint8_t* coverage, int count) const {
    int i = 0;
#if defined(__SSE2__)
    if constexpr (N == 4) i = PaintCoverageByFours(pixels, coverage, count);
#endif
    for (; i < count; ++i) {
      if (coverage[i] != 0) PaintPixel(pixels + i * N, coverage[i]);
    }
  }

  void PaintRun(uint8_t* pixels, int count, int coverage) const {
    const uint32_t amount = Amount(coverage);
    const Word color = color_;
    if (amount == 256) {
      for (int i = 0; i < count; ++i) std::memcpy(pixels + i * N, &color, N);
    } else {
      const XColorPainter self = *this;  // A copy, which the pixels cannot alias.
      for (int i = 0; i < count; ++i) self.Mix(pixels + i * N, amount);
    }
  }

 private:
  using Word = std::conditional_t<N == 4, uint32_t, std::conditional_t<N == 2, uint16_t, uint8_t>>;

  uint32_t Amount(int coverage) const { return Widen(coverage) * alpha_ >> 8; }

  /// Moves each byte towards the colour by `amount` / 256, two bytes to a multiplication.
  void Mix(uint8_t* pixel, uint32_t amount) const {
    constexpr uint32_t kEven = 0x00FF00FF;
    Word word;
    std::memcpy(&word, pixel, N);
    const auto mix = [amount](uint32_t source, uint32_t destination) {
      return (source & kEven) * amount + (destination & kEven) * (256 - amount);
    };
    word = static_cast<Word>((mix(color_, word) >> 8 & kEven) |
                             (mix(color_ >> 8, word >> 8) & ~kEven));
    std::memcpy(pixel, &word, N);
  }

#if defined(__SSE2__)
  /// Four pixels at a time, with the sums of Mix in 16-bit lanes; returns how many it painted.
  int PaintCoverageByFours(uint8_t* pixels, const uint8_t* coverage, int count) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color_)), zero);
    const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(alpha_));
    const __m128i whole = _mm_set1_epi16(256);
    // Coverage times alpha, each up to 256, fits 16 bits unless the alpha is 256: then it is the
    // coverage itself.
    const bool isOpaque = alpha_ == 256;
    const auto mix = [&](__m128i destination, __m128i amount) {
      const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(color, amount),
                                        _mm_mullo_epi16(destination, _mm_sub_epi16(whole, amount)));
      return _mm_srli_epi16(sum, 8);
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      int32_t four;
      std::memcpy(&four, coverage + i, sizeof four);
      if (four == 0) continue;
      const __m128i covered = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
      const __m128i widened = _mm_add_epi16(covered, _mm_srli_epi16(covered, 7));
      const __m128i amount =
          isOpaque ? widened : _mm_srli_epi16(_mm_mullo_epi16(widened, alpha), 8);
      // Each pixel's amount in its four lanes.
      const __m128i pairs = _mm_unpacklo_epi16(amount, amount);
      auto* const at = reinterpret_cast<__m128i*>(pixels + i * N);
      const __m128i destination = _mm_loadu_si128(at);
      _mm_storeu_si128(
          at, _mm_packus_epi16(
                  mix(_mm_unpacklo_epi8(destination, zero), _mm_unpacklo_epi32(pairs, pairs)),
                  mix(_mm_unpackhi_epi8(destination, zero), _mm_unpackhi_epi32(pairs, pairs))));
    }
    return i;
  }
#endif

  Word color_ = 0;
  uint32_t alpha_;
};

/// Unites coverage with what a mask already has.
class XMaskPainter {
 public:
  static constexpr int kComponents = 1;

  static void PaintPixel(uint8_t* pixel, int coverage) {
    *pixel = static_cast<uint8_t>(coverage + (*pixel * Widen(255 - coverage) >> 8));
  }

  static void PaintRun(uint8_t* pixels, int count, int coverage) {
    for (int i = 0; i < count; ++i) PaintPixel(pixels + i, coverage);
  }

  static void PaintCoverage(uint8_t* pixels, const uint8_t* coverage, int count) {
    for (int i = 0; i < count; ++i) {
      if (coverage[i] != 0) PaintPixel(pixels + i, coverage[i]);
    }
  }
};

/// Calls `action` with the painter for `color`, or with the mask painter when that is null.
template <class Action>
void WithPainter(const XPixmap& destination, const XColorBytes* color, Action action) {
  if (!color) return action(XMaskPainter());
  WithComponents(destination.Components(),
                 [&](auto n) { action(XColorPainter<decltype(n)::value>(*color)); });
}

/// Paints a glyph's coverage, moved by (x, y), in `color`, or into a mask when that is null.
void DrawGlyph(XPixmap& destination, const XIntRect& scissor, const XPixmap& glyph, int x, int y,
               const XColorBytes* color);

/// Source over destination, with the source scaled by `alpha` / 255.
void PaintSpanWithAlpha(uint8_t* destination, const uint8_t* source, int components, int count,
                        int alpha);

/// Source over destination, where both lie within `box`.
void PaintPixmapInRect(XPixmap& destination, const XPixmap& source, const XIntRect& box);

/// Source over destination through a mask, where all three overlap.
void PaintPixmapWithMask(XPixmap& destination, const XPixmap& source, const XPixmap& mask);

}  // namespace inkvale
