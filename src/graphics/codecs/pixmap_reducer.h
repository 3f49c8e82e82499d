// Decoding an image smaller than its file: choosing by how much, and averaging the rows of the
// whole image into the smaller one as they are decoded.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/memory_budget.h"
#include "graphics/codecs/decode_image.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// The largest of 1, 2, 4 and 8 by which the sides of an image of `width` by `height` pixels of
/// `pixelBytes` may be divided: one that still gives a pixel for each that the device shows, or the
/// least that brings the pixels within `request.maxBytes` and what the call has left. At most
/// `maxReduction`. Throws XErrPixmapAlloc when the request takes the image only whole and it does
/// not fit.
int ChooseReduction(int64_t width, int64_t height, int pixelBytes, XResolution resolution,
                    const XImageRequest& request, int maxReduction = kMaxImageReduction);

/// The length of a side of `length` pixels divided by `reduction`, a part pixel counting as one.
constexpr int64_t ReducedLength(int64_t length, int reduction) {
  return (length + reduction - 1) / reduction;
}

/// Takes the rows of a whole image, top to bottom, or its pixels in any order, and keeps only their
/// means over boxes of about `reduction` pixels a side: the sides of the image are divided by it, a
/// part pixel counting as one, and each pixel of the result stands for as many of the image as any
/// other, give or take one along each side, so that it keeps its place. With a reduction of 1 the
/// rows go straight into the pixmap.
class XPixmapReducer {
 public:
  /// The whole image is `width` by `height` at `resolution`. Throws `error` as NewImagePixmap does.
  /// `isScattered` says that its pixels come in any order, through AddPixels.
  XPixmapReducer(const XColorSpace& space, int64_t width, int64_t height, XResolution resolution,
                 int reduction, XErrorCode error, bool isScattered = false);

  /// Where the next row of the whole image is to be written; AddRow then takes it in.
  uint8_t* NextRow();
  void AddRow();
  /// Takes in `count` pixels of row `y` of the whole image, the first in column `x`, each `step`
  /// columns after the one before. Only for scattered pixels, and a reduction above 1.
  void AddPixels(int y, int x, int step, const uint8_t* pixels, int count);

  int Reduction() const { return reduction_; }
  /// The pixmap, whose rows may be written in any order when the reduction is 1.
  XPixmap& Whole() { return pixmap_; }
  const XPixmap& Whole() const { return pixmap_; }
  /// Pixels that were not added stay as they were made: undefined.
  XPixmap Finish() &&;

 private:
  XPixmap pixmap_;
  int width_, height_, reduction_;
  /// The next rows of the whole image and of the result.
  int row_ = 0;
  int reducedRow_ = 0;
  std::vector<uint8_t> wholeRow_;
  /// The sums of the samples of the row of boxes under way.
  std::vector<uint32_t> sums_;
  /// The sums of the samples of every box, for scattered pixels. A box has at most 8 by 8 pixels.
  std::vector<uint16_t> boxes_;
  XMemoryCharge charge_;
};

}  // namespace inkvale
