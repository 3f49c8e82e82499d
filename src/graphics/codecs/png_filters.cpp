/*
 * Undoes the row filters of PNG and picks one for a row to be written, both from the same five
 * predictors. These are template arguments, so each filter gets a loop of its own. No state is
 * kept between rows: the caller passes the unfiltered row above each time.
 */
#include "graphics/codecs/png_filters.h"

#include <algorithm>
#include <array>

namespace inkvale {
namespace {

enum XFilter { kNone, kSub, kUp, kAverage, kPaeth };

// In 16 bits, so that the compiler can fit eight samples into a vector.
using XSample = int16_t;

XSample NonePredictor(XSample, XSample, XSample) { return 0; }

XSample SubPredictor(XSample left, XSample, XSample) { return left; }

XSample UpPredictor(XSample, XSample above, XSample) { return above; }

// The sum is formed in an int, so its ninth bit survives the halving.
XSample AveragePredictor(XSample left, XSample above, XSample) { return (left + above) >> 1; }

/// Whichever neighbour is nearest to left + above - corner, the earlier one in a tie. Stated as two
/// thresholds, it compiles without branches, which photographs would keep mispredicting.
XSample PaethPredictor(XSample left, XSample above, XSample corner) {
  // With left 10, above 20 and corner 12 the threshold is 6, not over low, so high, 20, wins; it
  // is nearest to 18. With corner 18 it is 24, at least high, so low, 10, wins. In between, as
  // with corner 15, the corner does. The threshold stays within -510 to 765.
  const XSample threshold = 3 * corner - (left + above);
  const XSample low = std::min(left, above);
  const XSample high = std::max(left, above);
  const XSample lowOrCorner = high <= threshold ? low : corner;
  return threshold <= low ? high : lowOrCorner;
}

/// The magnitudes of the bytes that the filter would store, taken as signed, summed.
template <auto Predict>
uint32_t SumDifferences(std::span<const uint8_t> row, const uint8_t* above) {
  // Differences wrap to a byte: -250 is stored as 6 and counts as 6.
  const auto magnitude = [](int difference) {
    return std::min(static_cast<uint8_t>(difference), static_cast<uint8_t>(-difference));
  };
  uint32_t sum = 0;
  // The first pixel has no left neighbour, so zeros stand in for left and corner. The row must
  // hold at least these four bytes.
  for (size_t i = 0; i < 4; ++i) sum += magnitude(row[i] - Predict(0, above[i], 0));
  for (size_t i = 4; i < row.size(); ++i) {
    sum += magnitude(row[i] - Predict(row[i - 4], above[i], above[i - 4]));
  }
  return sum;
}

/// With the pixel's size known, its neighbours stay in registers.
template <size_t PixelBytes, auto Predict>
void AddPrediction(std::span<uint8_t> row, const uint8_t* above) {
  std::array<int, PixelBytes> left{};
  std::array<int, PixelBytes> corner{};
  for (size_t i = 0; i < row.size(); i += PixelBytes) {
    for (size_t k = 0; k < PixelBytes; ++k) {
      const int up = above[i + k];
      // The sum wraps as in the filter, 200 + 100 giving 44. The restored byte, not the stored
      // one, is the next pixel's left.
      left[k] = (row[i + k] + Predict(left[k], up, corner[k])) & 255;
      corner[k] = up;
      row[i + k] = left[k];
    }
  }
}

template <auto Predict>
void AddPrediction(std::span<uint8_t> row, const uint8_t* above, int pixelBytes) {
  // Turns the run-time size into a template argument once per row, outside the loop.
  switch (pixelBytes) {
    case 1:
      return AddPrediction<1, Predict>(row, above);
    case 2:
      return AddPrediction<2, Predict>(row, above);
    case 3:
      return AddPrediction<3, Predict>(row, above);
    case 4:
      return AddPrediction<4, Predict>(row, above);
    case 6:
      return AddPrediction<6, Predict>(row, above);
    default:
      return AddPrediction<8, Predict>(row, above);
  }
}

}  // namespace

void UnfilterPngRow(int filter, std::span<uint8_t> row, const uint8_t* above, int pixelBytes) {
  switch (filter) {
    case kSub:
      return AddPrediction<SubPredictor>(row, above, pixelBytes);
    case kUp:
      // Needs no neighbour within the row, so the pixel size does not matter.
      for (size_t i = 0; i < row.size(); ++i) row[i] += above[i];
      return;
    case kAverage:
      return AddPrediction<AveragePredictor>(row, above, pixelBytes);
    case kPaeth:
      return AddPrediction<PaethPredictor>(row, above, pixelBytes);
    default:
      return;
  }
}

int ChoosePngFilter(std::span<const uint8_t> row, const uint8_t* above) {
  // In the order of XFilter, since the index is also the number returned.
  constexpr std::array kMeasures{SumDifferences<NonePredictor>, SumDifferences<SubPredictor>,
                                 SumDifferences<UpPredictor>, SumDifferences<AveragePredictor>,
                                 SumDifferences<PaethPredictor>};
  int best = kNone;
  uint32_t least = UINT32_MAX;
  // A sum of 0 cannot be beaten, so the search ends there. Otherwise only a strictly smaller sum
  // replaces the best, which leaves ties to the lower filter.
  for (int filter = kNone; filter <= kPaeth && least > 0; ++filter) {
    if (const uint32_t sum = kMeasures[filter](row, above); sum < least) {
      least = sum;
      best = filter;
    }
  }
  return best;
}

}  // namespace inkvale
