#include "raster/edge_list.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "base/error.h"
#include "raster/paint_costs.h"

namespace inkvale {
namespace {

/// Where the line from (u0, v0) to (u1, v1) has u = `at`, which lies between the two.
int Interpolate(int u0, int v0, int u1, int v1, int at) {
  const float v = static_cast<float>(v0) + static_cast<float>(v1 - v0) *
                                               static_cast<float>(at - u0) /
                                               static_cast<float>(u1 - u0);
  return std::clamp(static_cast<int>(v), std::min(v0, v1), std::max(v0, v1));
}

}  // namespace

void XEdgeList::Reset(const XIntRect& scissor) {
  constexpr int kLimit = kMaxPixelCoordinate;
  scissor_ = IntersectIntRect(scissor, {-kLimit, -kLimit, kLimit, kLimit});
  clip_ = {scissor_.x0 * kSampleColumns, scissor_.y0 * kSampleRows, scissor_.x1 * kSampleColumns,
           scissor_.y1 * kSampleRows};
  bounds_ = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  Charge();
  edgeRows_ = segmentCount_ = chargedSegments_ = 0;
  edges_.clear();
  batchSize_ = 0;
}

void XEdgeList::Flush() {
  for (const auto& [from, to] : std::span(batch_).first(std::exchange(batchSize_, 0))) {
    IsInside(from) && IsInside(to) ? InsertEdge(from, to) : InsertClipped(from, to);
  }
  Charge();
}

/// As the edges come, so that a shape with too many stops before it is complete. The rows that
/// they cross are charged when they are scanned: a dashed stroke that turns out too dense to draw
/// dash by dash drops its edges unscanned.
void XEdgeList::Charge() {
  budget_.Spend(paint_cost::kSegment * static_cast<double>(segmentCount_ - chargedSegments_));
  chargedSegments_ = segmentCount_;
}

void XEdgeList::InsertClipped(Sample from, Sample to) {
  if (std::max(from.y, to.y) <= clip_.y0 || std::min(from.y, to.y) >= clip_.y1) return;
  Sample& upper = from.y < to.y ? from : to;
  Sample& lower = from.y < to.y ? to : from;
  if (upper.y < clip_.y0) {
    upper = {Interpolate(lower.y, lower.x, upper.y, upper.x, clip_.y0), clip_.y0};
  }
  if (lower.y > clip_.y1) {
    lower = {Interpolate(upper.y, upper.x, lower.y, lower.x, clip_.y1), clip_.y1};
  }
  ClipToSide(from, to, clip_.x0, false);
  ClipToSide(from, to, clip_.x1, true);
  InsertEdge(from, to);
}

/// The part beyond the side becomes a vertical edge on it, which keeps the winding inside.
void XEdgeList::ClipToSide(Sample& from, Sample& to, int side, bool isRight) {
  const auto isOutside = [&](Sample p) { return isRight ? p.x > side : p.x < side; };
  if (isOutside(from) && isOutside(to)) {
    from.x = to.x = side;
  } else if (isOutside(to)) {
    const Sample crossing{side, Interpolate(from.x, from.y, to.x, to.y, side)};
    InsertEdge(crossing, {side, to.y});
    to = crossing;
  } else if (isOutside(from)) {
    const Sample crossing{side, Interpolate(to.x, to.y, from.x, from.y, side)};
    InsertEdge({side, from.y}, crossing);
    from = crossing;
  }
}

inline void XEdgeList::InsertEdge(Sample from, Sample to) {
  if (from.y == to.y) return;
  // Arithmetic in place of branches, since the direction changes from one edge to the next.
  const int top = std::min(from.y, to.y);
  const int bottom = std::max(from.y, to.y);
  const int downwards = from.y < to.y;
  const int winding = 2 * downwards - 1;
  const int topX = to.x + (from.x - to.x) * downwards;
  bounds_ = {std::min(bounds_.x0, std::min(from.x, to.x)), std::min(bounds_.y0, top),
             std::max(bounds_.x1, std::max(from.x, to.x)), std::max(bounds_.y1, bottom)};

  const int64_t height = bottom - top;
  edgeRows_ += height;
  if (edges_.size() == edges_.capacity()) Grow();
  constexpr int64_t kOne = int64_t{1} << XEdge::kFractionBits;
  const int64_t slope = FloorDivide((to.x - from.x) * winding * kOne, height);
  edges_.push_back({topX * kOne + (kOne - 1), slope, top, bottom, winding});
}

void XEdgeList::Grow() {
  constexpr size_t kFirstCapacity = 512;
  const size_t capacity = std::max(kFirstCapacity, 2 * edges_.capacity());
  charge_.Grow(static_cast<int64_t>(2 * sizeof(XEdge) * (capacity - edges_.capacity())));
  edges_.reserve(capacity);
}

XIntRect XEdgeList::Bound() const {
  if (edges_.empty()) return {};
  // An edge covers the samples to its left and the rows above its bottom, so a right or bottom side
  // on a pixel boundary takes no further pixel.
  return IntersectIntRect(
      {FloorDivide(bounds_.x0, kSampleColumns), FloorDivide(bounds_.y0, kSampleRows),
       CeilDivide(bounds_.x1, kSampleColumns), CeilDivide(bounds_.y1, kSampleRows)},
      scissor_);
}

bool XEdgeList::IsRectangle() const {
  return edges_.size() == 2 && edges_[0].slope == 0 && edges_[1].slope == 0 &&
         edges_[0].top == edges_[1].top && edges_[0].bottom == edges_[1].bottom;
}

std::span<const XEdge> XEdgeList::Sort() {
  Charge();
  budget_.Spend(paint_cost::OfEdgeRows(static_cast<double>(edgeRows_)));

  constexpr size_t kFewEdges = 16;
  if (edges_.size() <= kFewEdges) {
    std::sort(edges_.begin(), edges_.end(), [](auto& a, auto& b) { return a.top < b.top; });
    return edges_;
  }
  // A counting sort: there are about as many rows to count as there are to scan.
  rowStarts_.assign(bounds_.Height() + 1, 0);
  for (const XEdge& edge : edges_) ++rowStarts_[edge.top - bounds_.y0 + 1];
  std::partial_sum(rowStarts_.begin(), rowStarts_.end(), rowStarts_.begin());
  if (sorted_.size() < edges_.size()) sorted_.resize(edges_.size());
  for (const XEdge& edge : edges_) sorted_[rowStarts_[edge.top - bounds_.y0]++] = edge;
  return std::span(sorted_).first(edges_.size());
}

}  // namespace inkvale
