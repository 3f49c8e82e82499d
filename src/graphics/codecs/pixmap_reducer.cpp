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

/// The pixel of a side of `reduced` pixels that stands for pixel `index` of the side of `whole`:
/// each stands for the same number of them, give or take one.
int64_t ReducedIndex(int64_t index, int64_t whole, int64_t reduced) {
  return index * reduced / whole;
}

/// The first pixel of the whole side for which pixel `index` of the reduced one stands.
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
  wholeRow_.resize(static_cast<size_t>(width) * components);
  sums_.resize(static_cast<size_t>(pixmap_.Width()) * components);
  columnOf_.resize(width);
  columnWidths_.resize(pixmap_.Width());
  for (int x = 0; x < width_; ++x) {
    const int64_t column = ReducedIndex(x, width_, pixmap_.Width());
    columnOf_[x] = static_cast<uint32_t>(column * components);
    ++columnWidths_[column];
  }
}

uint8_t* XPixmapReducer::NextRow() {
  return reduction_ == 1 ? pixmap_.Row(row_) : wholeRow_.data();
}

void XPixmapReducer::AddRow() {
  const int row = row_++;
  if (reduction_ == 1) return;
  const size_t components = pixmap_.Components();
  const uint8_t* pixel = wholeRow_.data();
  for (const uint32_t column : columnOf_) {
    for (size_t k = 0; k < components; ++k) sums_[column + k] += pixel[k];
    pixel += components;
  }
  const int64_t reducedRow = ReducedIndex(row, height_, pixmap_.Height());
  if (row_ < height_ && ReducedIndex(row_, height_, pixmap_.Height()) == reducedRow) return;

  const auto rows =
      static_cast<uint32_t>(row_ - FirstWholeIndex(reducedRow, height_, pixmap_.Height()));
  uint8_t* out = pixmap_.Row(static_cast<int>(reducedRow));
  for (size_t x = 0; x < columnWidths_.size(); ++x) {
    const uint32_t area = rows * columnWidths_[x];
    for (size_t k = 0; k < components; ++k) {
      uint32_t& sum = sums_[x * components + k];
      out[x * components + k] = static_cast<uint8_t>((sum + area / 2) / area);
      sum = 0;
    }
  }
}

}  // namespace inkvale
