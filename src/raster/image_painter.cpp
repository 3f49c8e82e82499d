#include "raster/image_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace inkvale {
namespace {

/// A position in the image, with 32 bits of fraction. It wraps, so that a position before the image
/// is one far beyond it.
struct XImagePosition {
  uint64_t u, v;

  void operator+=(XImagePosition step) {
    u += step.u;
    v += step.v;
  }
};

/// How the pixels of a box on the device run through the image.
struct XImageWalk {
  /// At the centre of the first pixel.
  XImagePosition start;
  XImagePosition across;
  XImagePosition down;
};

constexpr double kCoarseUnit = 1 << 16;

XImagePosition ToImagePosition(XPoint p) {
  const auto toFixed = [](double pixels) {
    constexpr double kLimit = 1 << 30;
    const double clamped = std::abs(pixels) < kLimit ? pixels : kLimit;
    return static_cast<uint64_t>(static_cast<int64_t>(clamped * kCoarseUnit * kCoarseUnit));
  };
  return {toFixed(p.x), toFixed(p.y)};
}

/// Cuts a length to 16 bits of fraction.
double Coarse(double pixels) { return std::trunc(pixels * kCoarseUnit) / kCoarseUnit; }
double CoarseStep(double pixels) {
  return Coarse(static_cast<float>(std::clamp(pixels, -1e9, 1e9)));
}

/// Steps have 16 bits of fraction, unless that would move the image by half a pixel or more, as it
/// does under a strong enlargement or far from the origin.
XImageWalk PlanWalk(const XMatrix& toImage, const XMatrix& toDevice, const XIntRect& box) {
  const XMatrix coarse{CoarseStep(toImage.a),
                       CoarseStep(toImage.b),
                       CoarseStep(toImage.c),
                       CoarseStep(toImage.d),
                       toImage.e,
                       toImage.f};
  const XRect area = IntRectToRect(box);
  const auto corners = area.Corners();
  const bool drifts = std::any_of(corners.begin(), corners.end(), [&](XPoint corner) {
    const XPoint error = TransformVector(coarse, corner) - TransformVector(toImage, corner);
    return Length(TransformVector(toDevice, error)) >= 0.5;
  });

  const XMatrix& m = drifts ? toImage : coarse;
  XPoint start = TransformPoint(m, area.TopLeft());
  const XPoint halfStep = TransformVector(m, {0.5, 0.5});
  if (drifts) {
    start = start + halfStep;
  } else {
    const auto roundDown = [](double x) { return std::floor(x * kCoarseUnit) / kCoarseUnit; };
    start = {Coarse(start.x + roundDown(halfStep.x)), Coarse(start.y + roundDown(halfStep.y))};
  }
  return {ToImagePosition(start), ToImagePosition({m.a, m.b}), ToImagePosition({m.c, m.d})};
}

/// Two pixels along one axis, and how far a position lies from the first towards the second.
struct XNeighbours {
  uint64_t first;
  /// 1, or 0 at the last pixel.
  uint64_t step;
  /// Of 65536.
  uint32_t share;
};

/// The pixels whose centres lie on either side of a position within `length` pixels.
XNeighbours Centred(uint64_t position, uint64_t length) {
  constexpr uint64_t kHalfPixel = uint64_t{1} << 31;
  if (position < kHalfPixel) return {0, length > 1, 0};
  const uint64_t first = (position - kHalfPixel) >> 32;
  return {first, first + 1 < length, static_cast<uint32_t>((position - kHalfPixel) >> 16 & 0xFFFF)};
}

/// The pixels of an image with N components.
template <int N>
struct XImageSampler {
  using Pixel = std::array<uint8_t, N>;

  const uint8_t* samples;
  size_t stride;
  uint64_t width, height;

  bool Contains(XImagePosition p) const { return p.u >> 32 < width && p.v >> 32 < height; }

  const uint8_t* At(XImagePosition p) const {
    return samples + (p.v >> 32) * stride + (p.u >> 32) * N;
  }

  /// Copies `count` pixels of a row, unless one of them is translucent or outside the image.
  bool CopyOpaqueRun(XImagePosition p, int count, uint8_t* destination) const {
    if (!Contains(p) || (p.u >> 32) + count > width) return false;
    const uint8_t* const run = At(p);
    uint8_t alpha = 255;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) alpha &= run[i * N + N - 1];
    if (alpha == 255) std::copy_n(run, count * N, destination);
    return alpha == 255;
  }

  Pixel Nearest(XImagePosition p) const {
    Pixel pixel;
    std::memcpy(pixel.data(), At(p), N);
    return pixel;
  }

  /// A pixel's value lies at its centre; between the outermost centres and the image's edges, the
  /// edge pixels' values hold.
  Pixel Bilinear(XImagePosition p) const {
    const XNeighbours across = Centred(p.u, width);
    const XNeighbours down = Centred(p.v, height);
    const uint8_t* const upper = samples + down.first * stride + across.first * N;
    const uint8_t* const lower = upper + down.step * stride;
    const int right = across.step * N;
    const auto mix = [](int from, int to, uint32_t share) {
      return from + ((to - from) * static_cast<int>(share) >> 16);
    };
    Pixel pixel;
    for (int k = 0; k < N; ++k) {
      pixel[k] = mix(mix(upper[k], upper[right + k], across.share),
                     mix(lower[k], lower[right + k], across.share), down.share);
    }
    return pixel;
  }
};

/// Source over destination. A gray source serves all three colours of an RGB destination.
template <int N, int SourceN>
inline void CompositePixel(uint8_t* destination, std::array<uint8_t, SourceN> source, int alpha) {
  if (alpha != 255) {
    for (uint8_t& sample : source) sample = Mul255(sample, alpha);
  }
  std::array<uint8_t, N> pixel;
  for (int k = 0; k < N; ++k) pixel[k] = source[N == SourceN ? k : k == N - 1];
  if (const int through = 255 - pixel[N - 1]; through != 0) {
    // Scaling can leave a colour above its alpha.
    for (int k = 0; k < N; ++k) {
      pixel[k] = std::min(pixel[k] + Mul255(destination[k], through), 255);
    }
  }
  std::memcpy(destination, pixel.data(), N);
}

template <int N, int SourceN, bool Interpolate>
void PaintAffine(XPixmap& destination, const XIntRect box, const XPixmap& image, XImageWalk walk,
                 int alpha) {
  const XImageSampler<SourceN> sampler{image.Row(0), image.Stride(),
                                       static_cast<uint64_t>(image.Width()),
                                       static_cast<uint64_t>(image.Height())};
  const bool isCopy = N == SourceN && !Interpolate && alpha == 255 &&
                      walk.across.u == uint64_t{1} << 32 && walk.across.v == 0;
  for (int y = box.y0; y < box.y1; ++y, walk.start += walk.down) {
    uint8_t* pixel = destination.PixelAt(box.x0, y);
    XImagePosition p = walk.start;
    if (isCopy && sampler.CopyOpaqueRun(p, box.Width(), pixel)) continue;
    for (int x = box.x0; x < box.x1; ++x, p += walk.across, pixel += N) {
      if (!sampler.Contains(p)) continue;
      CompositePixel<N, SourceN>(pixel, Interpolate ? sampler.Bilinear(p) : sampler.Nearest(p),
                                 alpha);
    }
  }
}

template <int N, int SourceN>
auto ChoosePainter(bool interpolate) {
  return interpolate ? PaintAffine<N, SourceN, true> : PaintAffine<N, SourceN, false>;
}

bool IsRectilinear(const XMatrix& m) {
  return (std::abs(m.b) < kEpsilon && std::abs(m.c) < kEpsilon) ||
         (std::abs(m.a) < kEpsilon && std::abs(m.d) < kEpsilon);
}

}  // namespace

void PaintImage(XPixmap& destination, const XIntRect& scissor, const XPixmap& image, XMatrix matrix,
                int alpha) {
  matrix = GridFitMatrix(matrix, 0.001f);
  const XIntRect box =
      IntersectIntRect(RectToIntRect(TransformRect(matrix, XRect::Unit())), scissor);
  const XMatrix toDevice =
      ConcatMatrix(ScaleMatrix(1.0 / image.Width(), 1.0 / image.Height()), matrix);
  const std::optional<XMatrix> toImage = InvertMatrix(toDevice);
  if (alpha <= 0 || !box.HasPixels() || !toImage) return;

  const bool interpolate = !IsRectilinear(matrix) || Length({matrix.a, matrix.b}) > image.Width() ||
                           Length({matrix.c, matrix.d}) > image.Height();
  const auto paint = image.Components() == 4         ? ChoosePainter<4, 4>(interpolate)
                     : destination.Components() == 4 ? ChoosePainter<4, 2>(interpolate)
                                                     : ChoosePainter<2, 2>(interpolate);
  paint(destination, box, image, PlanWalk(*toImage, toDevice, box), alpha);
}

}  // namespace inkvale
