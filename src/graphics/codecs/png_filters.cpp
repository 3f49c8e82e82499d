#include "graphics/codecs/png_filters.h"

#include <algorithm>
#include <array>

namespace inkvale {
namespace {

enum XFilter { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

int SubPredictor(int left, int, int) { return left; }
int AveragePredictor(int left, int above, int) { return (left + above) / 2; }

/// Whichever neighbour is nearest to left + above - corner, the earlier one in a tie. Stated as two
/// thresholds, it compiles without branches, which photographs would keep mispredicting.
int PaethPredictor(int left, int above, int corner) {
  const int threshold = 3 * corner - (left + above);
  const int low = std::min(left, above);
  const int high = std::max(left, above);
  const int lowOrCorner = high <= threshold ? low : corner;
  return threshold <= low ? high : lowOrCorner;
}

/// With the pixel's size known, its neighbours stay in registers.
template <size_t PixelBytes, auto Predict>
void AddPrediction(std::span<uint8_t> row, const uint8_t* above) {
  std::array<int, PixelBytes> left{};
  std::array<int, PixelBytes> corner{};
  for (size_t i = 0; i < row.size(); i += PixelBytes) {
    for (size_t k = 0; k < PixelBytes; ++k) {
      const int up = above[i + k];
      left[k] = (row[i + k] + Predict(left[k], up, corner[k])) & 255;
      corner[k] = up;
      row[i + k] = left[k];
    }
  }
}

template <auto Predict>
void AddPrediction(std::span<uint8_t> row, const uint8_t* above, int pixelBytes) {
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

}  // namespace inkvale
