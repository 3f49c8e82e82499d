#include "raster/image_scaler.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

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
};

/// A flipped row is written backwards, so its patch counts from the right. A flipped column is read
/// backwards instead.
std::optional<XScaledAxis> PlaceAxis(double start, double size, int clipLow, int clipHigh,
                                     bool isRow) {
  const bool isFlipped = size < 0;
  const double length = std::max(std::abs(size), 1.0);
  const double low = std::floor(isFlipped ? start - length : start);
  const double offset = isFlipped ? std::ceil(start) - start : start - low;
  const double count = isFlipped ? std::ceil(start) - low : std::ceil(offset + length);
  const double cutLow = std::max(clipLow - low, 0.0);
  const double cutHigh = std::max(low + count - clipHigh, 0.0);
  if (!(length <= kLargestSize && cutLow + cutHigh < count)) return std::nullopt;

  const bool backwards = isFlipped && isRow;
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

  XScaleWeights(int sourceLength, const XScaledAxis& axis) {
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
                           (isLast && axis.pixelCount - axis.length < 0.0001f);
    if (isCovered || sum > kUnitWeight) {
      *std::max_element(weights.begin(), weights.end()) += static_cast<int16_t>(kUnitWeight - sum);
    }
  }

  std::vector<Record> records_;
  std::vector<int16_t> weights_;
};

void AddWeightedRow(int32_t* __restrict sums, const uint8_t* __restrict row, int16_t weight,
                    size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] += row[i] * weight;
}

/// `sums` begins at the source column `firstColumn`.
template <int N>
void ScaleRow(uint8_t* __restrict row, const int32_t* __restrict sums, int firstColumn,
              const XScaleWeights& columns, bool isFlipped) {
  const int count = columns.Count();
  for (int x = 0; x < count; ++x) {
    const XScaleWeights::Run run = columns[isFlipped ? count - 1 - x : x];
    const int32_t* source = sums + (run.first - firstColumn) * N;
    std::array<int32_t, N> pixel{};
    for (const int weight : run.weights) {
      for (int k = 0; k < N; ++k) pixel[k] += source[k] * weight;
      source += N;
    }
    for (int k = 0; k < N; ++k) row[x * N + k] = std::clamp((pixel[k] + 32768) >> 16, 0, 255);
  }
}

XIntRect Transposed(const XIntRect& r) { return {r.y0, r.x0, r.y1, r.x1}; }

}  // namespace

// Nothing is rounded between the two passes, so their order is free. Down the columns first, the
// larger pass runs over whole rows at once, and one row of sums is all that is held.
std::optional<XPixmap> ScalePixmap(const XPixmap& source, XPoint position, XPoint size,
                                   const XIntRect& clip) {
  const XIntRect limit = clip.IsInfinite() ? XIntRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX} : clip;
  const auto across = PlaceAxis(position.x, size.x, limit.x0, limit.x1, true);
  const auto down = PlaceAxis(position.y, size.y, limit.y0, limit.y1, false);
  if (!across || !down) return std::nullopt;

  const XScaleWeights columns(source.Width(), *across);
  const XScaleWeights rows(source.Height(), *down);
  XPixmap scaled(source.ColorSpace(), columns.Count(), rows.Count(), XInitialSamples::Undefined);
  scaled.SetPosition(across->position, down->position);

  const int components = source.Components();
  const std::pair<int, int> used = columns.SourceRange();
  std::vector<int32_t> sums;
  if (CatchError([&] { sums.resize(static_cast<size_t>(used.second) * components); })) {
    throw XErrScaleBufferAlloc;
  }
  for (int y = 0; y < rows.Count(); ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    int row = rows[y].first;
    for (const int16_t weight : rows[y].weights) {
      const uint8_t* samples = source.Row(down->isFlipped ? source.Height() - 1 - row : row);
      if (weight != 0) {
        AddWeightedRow(sums.data(), samples + used.first * components, weight, sums.size());
      }
      ++row;
    }
    WithComponents(components, [&](auto n) {
      ScaleRow<decltype(n)::value>(scaled.Row(y), sums.data(), used.first, columns,
                                   across->isFlipped);
    });
  }
  return scaled;
}

std::optional<XPlacedPixmap> TransformPixmap(const XPixmap& source, const XMatrix& matrix,
                                             bool gridFit, const XIntRect& clip) {
  const bool isUpright = matrix.b == 0 && matrix.c == 0;
  const bool isQuarterTurned = matrix.a == 0 && matrix.d == 0;
  const XMatrix m = gridFit ? GridFitMatrix(matrix, 0.01f) : matrix;
  const XPoint wholeSize{std::floor(Length({matrix.a, matrix.b})),
                         std::floor(Length({matrix.c, matrix.d}))};
  std::optional<XPixmap> scaled =
      isUpright         ? ScalePixmap(source, {m.e, m.f}, {m.a, m.d}, clip)
      : isQuarterTurned ? ScalePixmap(source, {m.f, m.e}, {m.b, m.c}, Transposed(clip))
                        : ScalePixmap(source, {}, wholeSize);
  if (!scaled) return std::nullopt;

  const XRect box = IntRectToRect(scaled->Bounds());
  const XMatrix placement = isUpright ? XMatrix{box.Width(), 0, 0, box.Height(), box.x0, box.y0}
                            : isQuarterTurned
                                ? XMatrix{0, box.Width(), box.Height(), 0, box.y0, box.x0}
                                : matrix;
  return XPlacedPixmap{std::move(*scaled), placement};
}

}  // namespace inkvale
