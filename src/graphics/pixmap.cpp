/*
 * Allocates pixmaps, and rewrites or examines their samples in place. The constructor fixes the
 * size and the bytes per pixel, on which the later pointer steps rest. The makers at the end go
 * through it and then add a position or fill the samples.
 */
#include "graphics/pixmap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "base/limits.h"
#include "platform/memory.h"

namespace inkvale {

XPixmap::XPixmap(const XColorSpace* colorSpace, int64_t width, int64_t height,
                 XInitialSamples initial)
    : colorSpace_(colorSpace), components_(colorSpace ? colorSpace->ComponentCount() + 1 : 1) {
  if (width < 0 || height < 0) throw XErrPixmapSize;
  // Dividing the limit, not multiplying the width, keeps a huge width from overflowing this test.
  // It also bounds the width before the next check multiplies by it.
  if (width - 1 > kMaxPixmapBytes / components_ - components_) {
    PrintDiagnostic("\noverly wide image");
    throw XErrPixmapTooWide;
  }
  if (height > kMaxPixmapBytes || width * components_ * height > kMaxPixmapBytes) {
    throw XErrPixmapAlloc;
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  try {
    samples_ = std::make_unique_for_overwrite<uint8_t[]>(Stride() * height_);
  } catch (const std::bad_alloc&) {
    throw XErrPixmapAlloc;
  }
  PreferHugePages(Samples());
  if (initial == XInitialSamples::Zero) std::fill_n(samples_.get(), Stride() * height_, uint8_t{0});
}

void XPixmap::SetResolution(XResolution resolution) {
  const auto usable = [](double dpi) {
    return dpi > 0 && std::isfinite(dpi) ? dpi : kUnitsPerInch;
  };
  resolution_ = {usable(resolution.x), usable(resolution.y)};
}

void XPixmap::Premultiply() {
  const int colors = components_ - 1;
  const uint8_t* const end = Row(height_);
  for (uint8_t* pixel = Row(0); pixel != end; pixel += colors + 1) {
    const int alpha = pixel[colors];
    // Full alpha leaves a colour as it is. Otherwise 200 under alpha 128 becomes 100, and a second
    // call would darken it again.
    if (alpha == 255) continue;
    for (int k = 0; k < colors; ++k) pixel[k] = Mul255(pixel[k], alpha);
  }
}

bool XPixmap::IsOpaque() const {
  // Whole rows, and not just their alphas, because that is done many bytes at a time.
  XBytes common(Stride(), 255);
  // A byte of the common row stays 255 only if it is 255 in each row. A pixmap without pixels
  // therefore counts as opaque.
  for (int y = 0; y < height_; ++y) {
    std::transform(common.begin(), common.end(), Row(y), common.begin(), std::bit_and<uint8_t>());
  }
  for (size_t i = components_ - 1; i < common.size(); i += components_) {
    if (common[i] != 255) return false;
  }
  return true;
}

void XPixmap::SwapRedAndBlue() {
  const bool isRgb = colorSpace_ == &GetDeviceRgb();
  if (!isRgb && colorSpace_ != &GetDeviceBgr()) return;
  for (uint8_t* pixel = Row(0); pixel != Row(height_); pixel += 4) std::swap(pixel[0], pixel[2]);
  colorSpace_ = isRgb ? &GetDeviceBgr() : &GetDeviceRgb();
}

XPixmap NewPixmapWithBbox(const XColorSpace* colorSpace, const XIntRect& box,
                          XInitialSamples initial) {
  try {
    // Widened before the subtraction, as a box from -2000000000 to 2000000000 has a width that no
    // 32-bit int holds. A reversed box gives a negative size and throws.
    XPixmap pixmap(colorSpace, int64_t{box.x1} - box.x0, int64_t{box.y1} - box.y0, initial);
    pixmap.SetPosition(box.x0, box.y0);
    return pixmap;
  } catch (XErrorCode code) {
    PrintDiagnostic("Error Code : %d", code);
    throw;
  }
}

XPixmap NewAlphaFromGray(const XPixmap& gray) {
  XPixmap alpha = NewPixmapWithBbox(nullptr, gray.Bounds(), XInitialSamples::Undefined);
  const uint8_t* source = gray.Row(0);
  for (uint8_t& sample : alpha.Samples()) {
    // Expects two bytes per pixel, gray and then alpha. The loop writes each sample of the result,
    // which is why that may start undefined.
    sample = source[1];
    source += 2;
  }
  return alpha;
}

}  // namespace inkvale
