// Gouraud-shaded triangles of one value, from which gradients are put together.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/work_budget.h"
#include "graphics/geometry.h"

namespace inkvale {

struct XShadeVertex {
  XPoint point;
  /// 0 to 32767.
  double value;
};

/// A value for each pixel of a box on the device. Triangles overwrite it, without anti-aliasing.
class XValueRaster {
 public:
  XValueRaster(const XIntRect& area, uint16_t background, XWorkBudget& budget);

  /// Corners are rounded to whole pixels, so triangles that share a side leave no gap. One with a
  /// corner that is not finite paints nothing.
  void PaintTriangle(const XShadeVertex& a, const XShadeVertex& b, const XShadeVertex& c);

  /// The row at `y` on the device.
  std::span<uint16_t> Row(int y);

 private:
  XIntRect area_;
  std::vector<uint16_t> values_;
  XWorkBudget& budget_;
};

}  // namespace inkvale
