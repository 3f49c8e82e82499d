#include "raster/image_scaler.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/error.h"
#include "base/numbers.h"
#include "raster/span_painter.h"

namespace inkvale {
namespace {

constexpr double kLargestSize = 1 << 24;
constexpr int kUnitWeight = 256;

/// Falls from 1 at distance 0 to 0 at distance 1, level at both ends.
double ScaleFilterKernel(double x) { return x < 1 ? (2 * x - 3) * x * x + 1 : 0; }

/// Where the image lands along one axis of the device.
struct XScaledAxis {
  double length;
  /// From the first pixel's edge to the image's.
  double offset;
  int pixelCount;
  /// The pixels that are made, counted from the first, and the device position of the result.
  int patchBegin, patchEnd, position;
  bool isFlipped;

  friend bool operator==(const XScaledAxis&, const XScaledAxis&) = default;
};

/// A flipped row is written backwards, so its patch counts from the right. A flipped column is read
/// backwards instead.
std::optional<XScaledAxis> PlaceAxis(double start, double size, int clipLow, int clipHigh,
                                     bool isRow) {
  const bool isFlipped = size < 0;
  const double length = std::max(std::abs(size), 1.0);
  // The image's low edge, and that of the pixel it lies in.
  const double lowEdge = isFlipped ? start - length : start;
  const double low = std::floor(lowEdge);
  const double count = isFlipped ? std::ceil(start) - low : std::ceil(lowEdge - low + length);
  // A row written backwards begins at its right.
  const bool backwards = isFlipped && isRow;
  const double offset = backwards ? std::ceil(start) - start : lowEdge - low;
  const double cutLow = std::max(clipLow - low, 0.0);
  const double cutHigh = std::max(low + count - clipHigh, 0.0);
  if (!(length <= kLargestSize && cutLow + cutHigh < count)) return std::nullopt;

  return XScaledAxis{length,
                     offset,
                     ClampToInt(count),
                     ClampToInt(backwards ? cutHigh : cutLow),
                     ClampToInt(count - (backwards ? cutLow : cutHigh)),
                     ClampToInt(low + cutLow),
                     isFlipped};
}

/// For each pixel of a patch, the weights of a run of source pixels.
class XScaleWeights {
 public:
  struct Run {
    int first;
    std::span<const int16_t> weights;
  };

  XScaleWeights(int sourceLength, const XScaledAxis& axis) : isFlipped_(axis.isFlipped) {
    for (int pixel = axis.patchBegin; pixel < axis.patchEnd; ++pixel) {
      const size_t start = weights_.size();
      int first = 0;
      if (sourceLength == 1) {
        weights_.push_back(kUnitWeight);
      } else {
        first = AddWeights(sourceLength, axis, pixel);
        CompleteWeights(std::span(weights_).subspan(start), axis, pixel);
      }
      records_.push_back(
          {first, static_cast<int>(start), static_cast<int>(weights_.size() - start)});
    }
  }

  int Count() const { return static_cast<int>(records_.size()); }

  bool IsFlipped() const { return isFlipped_; }

  /// Rounding can make one negative, in a reduction by several hundred times.
  bool HasNegativeWeight() const {
    return std::any_of(weights_.begin(), weights_.end(), [](int weight) { return weight < 0; });
  }

  Run operator[](int index) const {
    const Record& record = records_[index];
    return {record.first, {weights_.data() + record.start, static_cast<size_t>(record.length)}};
  }

  /// The source pixels that any run uses, as first and count.
  std::pair<int, int> SourceRange() const {
    int begin = INT_MAX;
    int end = 0;
    for (const Record& record : records_) {
      begin = std::min(begin, record.first);
      end = std::max(end, record.first + record.length);
    }
    return {begin, end - begin};
  }

 private:
  struct Record {
    int first, start, length;
  };

  /// Returns the source pixel of the first weight.
  int AddWeights(int sourceLength, const XScaledAxis& axis, int pixel) {
    const double reduction = std::min(axis.length / sourceLength, 1.0);
    const double stretch = std::min(sourceLength / axis.length, 1.0);
    const double middle = pixel - axis.offset + 0.5;
    const double centre = middle * sourceLength / axis.length - 0.5;
    const int from = std::max(ClampToInt(std::ceil(centre - 1 / reduction)), 0);
    const int to = std::min(ClampToInt(std::floor(centre + 1 / reduction)), sourceLength - 1);

    const size_t start = weights_.size();
    std::optional<int> first;
    for (int i = from; i <= to; ++i) {
      const double distance = std::abs((middle - (i + 0.5) * axis.length / sourceLength) * stretch);
      const double share = ScaleFilterKernel(distance) * reduction;
      // However far the image is reduced, a pixel is not left without a weight.
      const int weight = std::max<int>(ClampToInt(kUnitWeight * share + 0.5), !first && share > 0);
      if (weight == 0) continue;
      if (!first) first = i;
      weights_.resize(start + (i - *first));
      weights_.push_back(static_cast<int16_t>(weight));
    }
    return first.value_or(0);
  }

  /// Makes the weights sum to one, except in a pixel at the edge that the image covers in part.
  static void CompleteWeights(std::span<int16_t> weights, const XScaledAxis& axis, int pixel) {
    if (weights.empty()) return;
    const int sum = std::accumulate(weights.begin(), weights.end(), 0);
    const bool isFirst = pixel == 0;
    const bool isLast = pixel == axis.pixelCount - 1;
    const bool isCovered = (!isFirst && !isLast) || (isFirst && axis.offset < 0.0001f) ||
                           (isLast && axis.pixelCount - axis.offset - axis.length < 0.0001f);
    if (isCovered || sum > kUnitWeight) {
      *std::max_element(weights.begin(), weights.end()) += static_cast<int16_t>(kUnitWeight - sum);
    }
  }

  bool isFlipped_;
  std::vector<Record> records_;
  std::vector<int16_t> weights_;
};

/// Adds K weighed source rows, from the `done`th of the run on, to `sums`.
template <int K, class Sum, class RowAt>
void AddRows(std::span<Sum> sums, XScaleWeights::Run run, int done, RowAt rowAt) {
  std::array<const uint8_t*, K> rows;
  std::array<Sum, K> weights;
  for (int k = 0; k < K; ++k) {
    rows[k] = rowAt(run.first + done + k);
    weights[k] = run.weights[done + k];
  }
  Sum* __restrict const out = sums.data();
  for (size_t i = 0; i < sums.size(); ++i) {
    Sum total = out[i];
    for (int k = 0; k < K; ++k) total += rows[k][i] * weights[k];
    out[i] = total;
  }
}

/// Weighs the source rows of one run into `sums`, four at a time and then the rest together.
/// `rowAt` gives a row's samples.
template <class Sum, class RowAt>
void SumRows(std::span<Sum> sums, XScaleWeights::Run run, RowAt rowAt) {
  std::fill(sums.begin(), sums.end(), 0);
  const int count = static_cast<int>(run.weights.size());
  int done = 0;
  for (; done + 4 <= count; done += 4) AddRows<4>(sums, run, done, rowAt);
  switch (count - done) {
    case 3:
      return AddRows<3>(sums, run, done, rowAt);
    case 2:
      return AddRows<2>(sums, run, done, rowAt);
    case 1:
      return AddRows<1>(sums, run, done, rowAt);
    default:
      return;
  }
}

/// The four components of a pixel from the sums of the source pixels from `sums` on, rounded. No
/// sum or weight is negative, and no total overflows 32 bits.
inline uint32_t WeighPixel(const uint16_t* sums, std::span<const int16_t> weights) {
  uint32_t pixel;
#if defined(__SSE2__)
  // Two source pixels at a time, each component's products in 32 bits from their low and high
  // halves.
  __m128i total = _mm_set1_epi32(1 << 15);
  const auto add = [&total](__m128i pixels, __m128i spread, bool isPair) {
    const __m128i low = _mm_mullo_epi16(pixels, spread);
    const __m128i high = _mm_mulhi_epu16(pixels, spread);
    total = _mm_add_epi32(total, _mm_unpacklo_epi16(low, high));
    if (isPair) total = _mm_add_epi32(total, _mm_unpackhi_epi16(low, high));
  };
  size_t i = 0;
  for (; i + 2 <= weights.size(); i += 2) {
    int32_t pair;
    std::memcpy(&pair, &weights[i], sizeof pair);
    const __m128i two = _mm_cvtsi32_si128(pair);
    // Four times the first weight, then four times the second.
    const __m128i spread = _mm_shuffle_epi32(_mm_unpacklo_epi16(two, two), 0x50);
    add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i * 4)), spread, true);
  }
  if (i < weights.size()) {
    add(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums + i * 4)), _mm_set1_epi16(weights[i]),
        false);
  }
  total = _mm_srli_epi32(total, 16);
  total = _mm_packs_epi32(total, total);
  pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(total, total)));
#else
  // One multiplication weighs two components.
  constexpr uint64_t kLanes = 0x0000FFFF0000FFFF;
  uint64_t even = 0x0000800000008000;
  uint64_t odd = even;
  for (const uint64_t weight : weights) {
    uint64_t four;
    std::memcpy(&four, sums, sizeof four);
    even += (four & kLanes) * weight;
    odd += (four >> 16 & kLanes) * weight;
    sums += 4;
  }
  const uint64_t pairs = (even >> 16 & kLanes) | (odd >> 16 & kLanes) << 8;
  pixel = static_cast<uint32_t>(pairs | pairs >> 16);
#endif
  return pixel;
}

/// `sums` begins at the source column `firstColumn`.
template <int N, class Sum>
void ScaleRow(uint8_t* __restrict row, const Sum* __restrict sums, int firstColumn,
              const XScaleWeights& columns) {
  const bool isFlipped = columns.IsFlipped();
  const int count = columns.Count();
  for (int x = 0; x < count; ++x) {
    const XScaleWeights::Run run = columns[isFlipped ? count - 1 - x : x];
    const Sum* source = sums + (run.first - firstColumn) * N;
    if constexpr (N == 4 && std::is_unsigned_v<Sum>) {
      const uint32_t pixel = WeighPixel(source, run.weights);
      std::memcpy(row + x * N, &pixel, N);
    } else {
      std::array<int32_t, N> pixel{};
      for (const int weight : run.weights) {
        for (int k = 0; k < N; ++k) pixel[k] += *source++ * weight;
      }
      for (int k = 0; k < N; ++k) row[x * N + k] = std::clamp((pixel[k] + 32768) >> 16, 0, 255);
    }
  }
}

/// Nothing is rounded between the two passes, so their order is free. Down the columns first, the
/// larger pass runs over whole rows at once, and one row of sums is all that is held.
template <class Sum>
void Resample(const XPixmap& source, const XScaleWeights& columns, const XScaleWeights& rows,
              XPixmap& scaled) {
  const int components = source.Components();
  const std::pair<int, int> used = columns.SourceRange();
  std::vector<Sum> sums;
  if (CatchError([&] { sums.resize(static_cast<size_t>(used.second) * components); })) {
    throw XErrScaleBufferAlloc;
  }
  const auto rowAt = [&](int row) {
    return source.Row(rows.IsFlipped() ? source.Height() - 1 - row : row) + used.first * components;
  };
  for (int y = 0; y < rows.Count(); ++y) {
    SumRows<Sum>(sums, rows[y], rowAt);
    WithComponents(components, [&](auto n) {
      ScaleRow<decltype(n)::value>(scaled.Row(y), sums.data(), used.first, columns);
    });
  }
}

XIntRect Transposed(const XIntRect& r) { return {r.y0, r.x0, r.y1, r.x1}; }

}  // namespace

struct XScaleCache::XTable {
  int sourceLength;
  XScaledAxis axis;
  XScaleWeights weights;
};

XScaleCache::XScaleCache() = default;
XScaleCache::~XScaleCache() = default;

namespace {

/// The weights for one axis, from `table` when it has them, and left there when there is one.
const XScaleWeights& FindWeights(std::unique_ptr<XScaleCache::XTable>* table, int sourceLength,
                                 const XScaledAxis& axis, std::optional<XScaleWeights>& uncached) {
  if (!table) return uncached.emplace(sourceLength, axis);
  if (!*table || (*table)->sourceLength != sourceLength || (*table)->axis != axis) {
    table->reset();
    *table = std::make_unique<XScaleCache::XTable>(
        XScaleCache::XTable{sourceLength, axis, XScaleWeights(sourceLength, axis)});
  }
  return (*table)->weights;
}

}  // namespace

std::optional<XPixmap> ScalePixmap(const XPixmap& source, XPoint position, XPoint size,
                                   const XIntRect& clip, XScaleCache* cache) {
  const XIntRect limit = clip.IsInfinite() ? XIntRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX} : clip;
  const auto across = PlaceAxis(position.x, size.x, limit.x0, limit.x1, true);
  const auto down = PlaceAxis(position.y, size.y, limit.y0, limit.y1, false);
  if (!across || !down) return std::nullopt;

  std::optional<XScaleWeights> uncachedColumns, uncachedRows;
  const XScaleWeights& columns =
      FindWeights(cache ? &cache->columns : nullptr, source.Width(), *across, uncachedColumns);
  const XScaleWeights& rows =
      FindWeights(cache ? &cache->rows : nullptr, source.Height(), *down, uncachedRows);
  XPixmap scaled(source.ColorSpace(), columns.Count(), rows.Count(), XInitialSamples::Undefined);
  scaled.SetPosition(across->position, down->position);

  if (columns.HasNegativeWeight() || rows.HasNegativeWeight()) {
    Resample<int32_t>(source, columns, rows, scaled);
  } else {
    Resample<uint16_t>(source, columns, rows, scaled);
  }
  return scaled;
}

std::optional<XPlacedPixmap> TransformPixmap(const XPixmap& source, const XMatrix& matrix,
                                             bool gridFit, const XIntRect& clip,
                                             XScaleCache* cache) {
  const bool isUpright = matrix.b == 0 && matrix.c == 0;
  const bool isQuarterTurned = matrix.a == 0 && matrix.d == 0;
  const XMatrix m = gridFit ? GridFitMatrix(matrix, 0.01f) : matrix;
  const XPoint wholeSize{std::floor(Length({matrix.a, matrix.b})),
                         std::floor(Length({matrix.c, matrix.d}))};
  std::optional<XPixmap> scaled =
      isUpright         ? ScalePixmap(source, {m.e, m.f}, {m.a, m.d}, clip, cache)
      : isQuarterTurned ? ScalePixmap(source, {m.f, m.e}, {m.b, m.c}, Transposed(clip), cache)
                        : ScalePixmap(source, {}, wholeSize, XIntRect::Infinite(), cache);
  if (!scaled) return std::nullopt;

  const XRect box = IntRectToRect(scaled->Bounds());
  const XMatrix placement = isUpright ? XMatrix{box.Width(), 0, 0, box.Height(), box.x0, box.y0}
                            : isQuarterTurned
                                ? XMatrix{0, box.Width(), box.Height(), 0, box.y0, box.x0}
                                : matrix;
  return XPlacedPixmap{std::move(*scaled), placement};
}

}  // namespace inkvale
