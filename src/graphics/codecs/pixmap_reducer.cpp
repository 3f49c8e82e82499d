#include "graphics/codecs/pixmap_reducer.h"

#include <algorithm>
#include <cmath>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "graphics/codecs/samples.h"

namespace inkvale {

int ChooseReduction(int64_t width, int64_t height, int pixelBytes, XResolution resolution,
                    const XImageRequest& request, int maxReduction) {
  int64_t maxBytes = request.maxBytes;
  if (const XMemoryBudget* budget = XMemoryScope::Current()) {
    maxBytes = std::min(maxBytes, budget->Left());
  }
  const auto bytesAt = [&](int reduction) {
    return ReducedLength(width, reduction) * ReducedLength(height, reduction) * pixelBytes;
  };
  if (!request.mayReduce) {
    if (bytesAt(1) > maxBytes) throw XErrPixmapAlloc;
    return 1;
  }

  // A resolution that is not a positive number stands for 96 dpi, as in XPixmap::SetResolution.
  const auto perPixel = [](double scale, double dpi) {
    return scale * kUnitsPerInch / (dpi > 0 && std::isfinite(dpi) ? dpi : kUnitsPerInch);
  };
  // Along both sides the device must still have a pixel for each that it shows.
  const double pixelsPerPixel =
      std::max(perPixel(request.scale.x, resolution.x), perPixel(request.scale.y, resolution.y));
  int reduction = 1;
  if (request.scale.x > 0 && request.scale.y > 0) {
    while (reduction < maxReduction && pixelsPerPixel * reduction * 2 <= 1) reduction *= 2;
  }
  while (reduction < maxReduction && bytesAt(reduction) > maxBytes) reduction *= 2;
  return reduction;
}

namespace {

/// The first pixel of a side of `whole` pixels for which pixel `index` of a side of `reduced`
/// stands. Each stands for the same number of them, give or take one.
int64_t FirstWholeIndex(int64_t index, int64_t whole, int64_t reduced) {
  return (index * whole + reduced - 1) / reduced;
}

}  // namespace

XPixmapReducer::XPixmapReducer(const XColorSpace& space, int64_t width, int64_t height,
                               XResolution resolution, int reduction, XErrorCode error)
    : pixmap_(NewImagePixmap(space, ReducedLength(width, reduction),
                             ReducedLength(height, reduction), error)),
      // The reduced image fits kMaxImageBytes, so the sides of the whole one fit an int.
      width_(static_cast<int>(width)),
      height_(static_cast<int>(height)),
      reduction_(reduction) {
  // The image keeps its size on the page.
  pixmap_.SetResolution(resolution);
  const XResolution whole = pixmap_.Resolution();
  pixmap_.SetResolution({whole.x * pixmap_.Width() / static_cast<double>(width),
                         whole.y * pixmap_.Height() / static_cast<double>(height)});
  if (reduction == 1) return;
  const size_t components = pixmap_.Components();
  charge_.Grow(static_cast<int64_t>((width + 4 * pixmap_.Width()) * components));
  wholeRow_.resize(static_cast<size_t>(width) * components);
  sums_.resize(static_cast<size_t>(pixmap_.Width()) * components);
}

uint8_t* XPixmapReducer::NextRow() {
  return reduction_ == 1 ? pixmap_.Row(row_) : wholeRow_.data();
}

void XPixmapReducer::AddRow() {
  ++row_;
  if (reduction_ == 1) return;
  const int components = pixmap_.Components();
  const int columns = pixmap_.Width();
  const uint8_t* sample = wholeRow_.data();
  uint32_t* sum = sums_.data();
  for (int x = 0; x < columns; ++x, sum += components) {
    const int64_t end = FirstWholeIndex(x + 1, width_, columns) * components;
    while (sample < wholeRow_.data() + end) {
      for (int k = 0; k < components; ++k) sum[k] += *sample++;
    }
  }
  const int rows = pixmap_.Height();
  if (row_ != FirstWholeIndex(reducedRow_ + 1, height_, rows)) return;

  const int64_t rowCount = row_ - FirstWholeIndex(reducedRow_, height_, rows);
  uint8_t* out = pixmap_.Row(reducedRow_++);
  sum = sums_.data();
  for (int x = 0; x < columns; ++x) {
    const int64_t columnCount =
        FirstWholeIndex(x + 1, width_, columns) - FirstWholeIndex(x, width_, columns);
    const auto area = static_cast<uint32_t>(rowCount * columnCount);
    for (int k = 0; k < components; ++k, ++sum) {
      *out++ = static_cast<uint8_t>((*sum + area / 2) / area);
      *sum = 0;
    }
  }
}

}  // namespace inkvale
