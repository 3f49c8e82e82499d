/*
 * Checks an image's size before its pixmap is made, charges the work of decoding it, and brings
 * packed rows to one byte a sample. The size check must stay ahead of the budget check, whose
 * product could otherwise overflow. Unpacking picks a loop made for the depth, which is thus a
 * constant inside it.
 */
#include "graphics/codecs/samples.h"

#include <algorithm>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "base/work_budget.h"

namespace inkvale {
namespace {

template <int Depth>
void UnpackBits(std::span<uint8_t> samples, const uint8_t* row, int scale) {
  constexpr size_t kPerByte = 8 / Depth;
  size_t i = 0;
  // Whole bytes come first, then the samples of a last partial byte. Ten samples of 2 bits take
  // eight from two bytes and two from the third; at a scale of 85, a sample of 3 becomes 255.
  for (; i + kPerByte <= samples.size(); i += kPerByte) {
    const uint8_t packed = row[i / kPerByte];
    for (size_t k = 0; k < kPerByte; ++k) samples[i + k] = GetSample(&packed, k, Depth) * scale;
  }
  for (; i < samples.size(); ++i) samples[i] = GetSample(row, i, Depth) * scale;
}

}  // namespace

XPixmap NewImagePixmap(const XColorSpace& space, int64_t width, int64_t height, XErrorCode error) {
  const int64_t maxPixels = kMaxImageBytes / (space.ComponentCount() + 1);
  // Dividing instead of multiplying avoids overflow for huge sides, and `height` is at least 1 by
  // the time it divides.
  if (width < 1 || height < 1 || width > maxPixels / height) throw XErrorCode{error};
  // The caller charges the pixels to the call once it has them; they must fit what is left.
  const XMemoryBudget* budget = XMemoryScope::Current();
  if (budget && width * height * (space.ComponentCount() + 1) > budget->Left()) {
    throw XErrorCode{XErrPixmapAlloc};
  }
  try {
    return {&space, width, height, XInitialSamples::Undefined};
  } catch (XErrorCode) {
    throw XErrorCode{error};
  }
}

void ChargeDecoding(int64_t width, int64_t height, double cost) {
  XImageWorkScope::SpendOnDecoding(static_cast<double>(width) * static_cast<double>(height), cost);
}

void UnpackSamples(std::span<uint8_t> samples, const uint8_t* row, int depth, int scale) {
  switch (depth) {
    case 1:
      return UnpackBits<1>(samples, row, scale);
    case 2:
      return UnpackBits<2>(samples, row, scale);
    case 4:
      return UnpackBits<4>(samples, row, scale);
    default:
      // Steps two bytes a sample, so a row of 8 bits must not come here.
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = row[2 * i];
  }
}

void ClampColorsToAlpha(XPixmap& pixmap) {
  const uint8_t* const end = pixmap.Row(pixmap.Height());
  for (uint8_t* pixel = pixmap.Row(0); pixel != end; pixel += 4) {
    if (pixel[3] == 255) continue;
    // With an alpha of 100, the colours 200, 90, 10 become 100, 90, 10.
    for (int k = 0; k < 3; ++k) pixel[k] = std::min(pixel[k], pixel[3]);
  }
}

}  // namespace inkvale
