#include "raster/triangle_painter.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "raster/paint_costs.h"

namespace inkvale {
namespace {

constexpr int kFractionBits = 16;

/// A triangle, less what four cuts have taken. Each cut can add a corner, or more by rounding.
template <class Vertex>
struct XPolygon {
  std::array<Vertex, 16> corners;
  int count = 0;

  void Add(const Vertex& corner) {
    if (count < std::ssize(corners)) corners[count++] = corner;
  }
};

/// Where the side from `a` to `b` has `axis` = `at`. It is measured from the nearer end, which is
/// the more exact and gives the same for both triangles that share the side.
XShadeVertex Crossing(const XShadeVertex& a, const XShadeVertex& b, double XPoint::*axis,
                      double at) {
  const bool fromA = std::abs(a.point.*axis - at) <= std::abs(b.point.*axis - at);
  const XShadeVertex& from = fromA ? a : b;
  const XShadeVertex& to = fromA ? b : a;
  const double t = (at - from.point.*axis) / (to.point.*axis - from.point.*axis);
  XShadeVertex crossing{from.point + (to.point - from.point) * t,
                        from.value + (to.value - from.value) * t};
  crossing.point.*axis = at;
  return crossing;
}

/// One step of Sutherland-Hodgman: keeps what lies on the side of `at` that `sign` points to.
void ClipPolygon(XPolygon<XShadeVertex>& polygon, double XPoint::*axis, double at, int sign) {
  const auto isInside = [&](const XShadeVertex& v) { return (v.point.*axis - at) * sign >= 0; };
  const XPolygon<XShadeVertex> whole = polygon;
  polygon.count = 0;
  for (int i = 0; i < whole.count; ++i) {
    const XShadeVertex& from = whole.corners[i == 0 ? whole.count - 1 : i - 1];
    const XShadeVertex& to = whole.corners[i];
    if (isInside(from) != isInside(to)) polygon.Add(Crossing(from, to, axis, at));
    if (isInside(to)) polygon.Add(to);
  }
}

/// x and the value are in fixed point.
struct XFixedVertex {
  int64_t x;
  int y;
  int64_t value;
};

/// One side of a polygon, walked down from its top a row at a time.
class XPolygonSide {
 public:
  XPolygonSide(const XPolygon<XFixedVertex>& polygon, int top, int direction)
      : polygon_(polygon), corner_(top), direction_(direction), bottom_(polygon.corners[top].y) {}

  /// Moves on to the next edge where one ends at row `y`. Returns false at the polygon's bottom.
  bool Reach(int y) {
    for (int tried = 0; bottom_ == y && tried < polygon_.count; ++tried) {
      const XFixedVertex& from = polygon_.corners[corner_];
      corner_ = (corner_ + direction_ + polygon_.count) % polygon_.count;
      const XFixedVertex& to = polygon_.corners[corner_];
      bottom_ = to.y;
      if (to.y <= y) continue;
      x = from.x;
      value = from.value;
      xStep_ = (to.x - from.x) / (to.y - y);
      valueStep_ = (to.value - from.value) / (to.y - y);
    }
    return bottom_ > y;
  }

  void Step() {
    x += xStep_;
    value += valueStep_;
  }

  int64_t x = 0;
  int64_t value = 0;

 private:
  const XPolygon<XFixedVertex>& polygon_;
  int corner_;
  int direction_;
  int bottom_;
  int64_t xStep_ = 0;
  int64_t valueStep_ = 0;
};

/// `row` begins at x = 0.
void PaintShadeScanline(uint16_t* row, const XPolygonSide& left, const XPolygonSide& right) {
  const int64_t begin = left.x >> kFractionBits;
  const int64_t end = right.x >> kFractionBits;
  if (begin == end) return;
  const auto step = static_cast<uint32_t>((right.value - left.value) / (end - begin));
  auto value = static_cast<uint32_t>(left.value);
  for (int64_t x = begin; x < end; ++x, value += step) row[x] = value >> kFractionBits;
}

}  // namespace

XValueRaster::XValueRaster(const XIntRect& area, uint16_t background, XWorkBudget& budget)
    : area_(area),
      values_(static_cast<size_t>(area.Width()) * area.Height(), background),
      budget_(budget) {}

std::span<uint16_t> XValueRaster::Row(int y) {
  const size_t width = area_.Width();
  return std::span(values_).subspan((y - area_.y0) * width, width);
}

void XValueRaster::PaintTriangle(const XShadeVertex& a, const XShadeVertex& b,
                                 const XShadeVertex& c) {
  if (!IsFinite(a.point - b.point) || !IsFinite(b.point - c.point) ||
      !IsFinite(c.point - a.point)) {
    return;
  }
  budget_.Spend(paint_cost::kTriangle);
  XPolygon<XShadeVertex> clipped{{a, b, c}, 3};
  ClipPolygon(clipped, &XPoint::x, area_.x0, 1);
  ClipPolygon(clipped, &XPoint::x, area_.x1, -1);
  ClipPolygon(clipped, &XPoint::y, area_.y0, 1);
  ClipPolygon(clipped, &XPoint::y, area_.y1, -1);
  if (clipped.count < 3) return;

  XPolygon<XFixedVertex> polygon;
  int top = 0;
  for (const XShadeVertex& corner : std::span(clipped.corners).first(clipped.count)) {
    const auto round = [](double v, int low, int high) {
      return std::clamp(ClampToInt(std::floor(v + 0.5)), low, high);
    };
    const int64_t column = round(corner.point.x, area_.x0, area_.x1) - area_.x0;
    const int row = round(corner.point.y, area_.y0, area_.y1);
    polygon.Add({column << kFractionBits, row, ClampToInt(corner.value * (1 << kFractionBits))});
    if (row < polygon.corners[top].y) top = polygon.count - 1;
  }

  XPolygonSide one(polygon, top, 1);
  XPolygonSide other(polygon, top, -1);
  for (int y = polygon.corners[top].y; one.Reach(y) && other.Reach(y); ++y) {
    const bool inOrder = one.x <= other.x;
    PaintShadeScanline(Row(y).data(), inOrder ? one : other, inOrder ? other : one);
    const auto width = static_cast<double>(std::abs(one.x - other.x) >> kFractionBits);
    budget_.Spend(paint_cost::kTriangleRow + paint_cost::kFilledPixel * width);
    one.Step();
    other.Step();
  }
}

}  // namespace inkvale
