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

/// How many pixels of the whole side pixel `index` of the reduced one stands for.
int64_t BoxLength(int64_t index, int64_t whole, int64_t reduced) {
  return FirstWholeIndex(index + 1, whole, reduced) - FirstWholeIndex(index, whole, reduced);
}

/// Writes row `y` of `pixmap` as the means of `sums` over the boxes of a whole image of `width` by
/// `height`.
template <class Sum>
void WriteMeans(XPixmap& pixmap, int y, int64_t width, int64_t height, const Sum* sums) {
  const int64_t rows = BoxLength(y, height, pixmap.Height());
  uint8_t* out = pixmap.Row(y);
  for (int x = 0; x < pixmap.Width(); ++x) {
    const auto area = static_cast<uint32_t>(rows * BoxLength(x, width, pixmap.Width()));
    for (int k = 0; k < pixmap.Components(); ++k) {
      *out++ = static_cast<uint8_t>((*sums++ + area / 2) / area);
    }
  }
}

}  // namespace

XPixmapReducer::XPixmapReducer(const XColorSpace& space, int64_t width, int64_t height,
                               XResolution resolution, int reduction, XErrorCode error,
                               bool isScattered)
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
  if (isScattered) {
    charge_.Grow(static_cast<int64_t>(pixmap_.Samples().size() * sizeof(uint16_t)));
    boxes_.resize(pixmap_.Samples().size());
    return;
  }
  charge_.Grow(static_cast<int64_t>((width + 4 * pixmap_.Width()) * components));
  wholeRow_.resize(static_cast<size_t>(width) * components);
  sums_.resize(static_cast<size_t>(pixmap_.Width()) * components);
}

void XPixmapReducer::AddPixels(int y, int x, int step, const uint8_t* pixels, int count) {
  const int components = pixmap_.Components();
  const int64_t boxRow = int64_t{y} * pixmap_.Height() / height_;
  uint16_t* const row = boxes_.data() + boxRow * pixmap_.Width() * components;
  for (int64_t column = x; count > 0; --count, column += step) {
    uint16_t* const sum = row + column * pixmap_.Width() / width_ * components;
    for (int k = 0; k < components; ++k) sum[k] = static_cast<uint16_t>(sum[k] + *pixels++);
  }
}

XPixmap XPixmapReducer::Finish() && {
  const size_t rowSize = static_cast<size_t>(pixmap_.Width()) * pixmap_.Components();
  for (int y = 0; !boxes_.empty() && y < pixmap_.Height(); ++y) {
    WriteMeans(pixmap_, y, width_, height_, boxes_.data() + y * rowSize);
  }
  return std::move(pixmap_);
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
  if (row_ != FirstWholeIndex(reducedRow_ + 1, height_, pixmap_.Height())) return;
  WriteMeans(pixmap_, reducedRow_++, width_, height_, sums_.data());
  std::fill(sums_.begin(), sums_.end(), 0);
}

}  // namespace inkvale
