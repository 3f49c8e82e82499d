// The outline of one shape as straight edges on the anti-aliasing grid.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "base/numbers.h"
#include "base/work_budget.h"
#include "graphics/geometry.h"

namespace inkvale {

/// Each pixel is sampled 17 by 15 times, so that the count of covered samples is a byte.
inline constexpr int kSampleColumns = 17;
inline constexpr int kSampleRows = 15;

/// An edge that is not horizontal. In each sample row from `top` to before `bottom` it stands at
/// the first sample column that is not to the left of the true line.
struct XEdge {
  /// With this many, stepping is exact for edges of up to 17,000 pixels in height.
  static constexpr int kFractionBits = 36;

  /// In fixed point: the position in the current row, rounded up by truncation, and its step.
  int64_t x;
  int64_t slope;
  int top;
  int bottom;
  /// +1 for an edge that was given downwards, -1 for one given upwards.
  int winding;
};

/// Reused from shape to shape of one page. Its edges, and their sorted copy, are charged to the
/// call's memory; beyond it, Insert and Flush throw XErrPixmapAlloc.
class XEdgeList {
 public:
  /// A point on the sample grid.
  struct Sample {
    int x, y;
  };

  static Sample ToSample(XPoint devicePoint) {
    return {FloorToInt(kSampleColumns * devicePoint.x, kSampleColumns * kMaxPixelCoordinate),
            FloorToInt(kSampleRows * devicePoint.y, kSampleRows * kMaxPixelCoordinate)};
  }

  /// Segments and edges are charged to `budget`. Limits "at 96 dpi" grow with `resolution`.
  explicit XEdgeList(XWorkBudget& budget, double resolution = 96)
      : budget_(budget), resolution_(resolution) {}

  /// Empties the list. What lies outside `scissor` will be moved onto its border.
  void Reset(const XIntRect& scissor);

  /// Segments are taken in batches; those after the last Flush do not count yet.
  void Insert(Sample from, Sample to) {
    // Without a branch: whether one of a curve's tiny segments is level cannot be predicted.
    batch_[batchSize_] = {from, to};
    batchSize_ += from.y != to.y;
    ++segmentCount_;
    if (batchSize_ == batch_.size()) Flush();
  }

  void Flush();

  const XIntRect& Scissor() const { return scissor_; }
  /// The pixels that the edges touch within the scissor.
  XIntRect Bound() const;
  /// Whether the shape is an upright rectangle.
  bool IsRectangle() const;
  /// All that were inserted, visible or not.
  int64_t SegmentCount() const { return segmentCount_; }
  /// The sample rows that the edges cross, summed.
  int64_t EdgeRows() const { return edgeRows_; }
  /// Of the device, in pixels per inch.
  double Resolution() const { return resolution_; }

  /// The edges by their top, ready to be scanned; valid until the next Reset.
  std::span<const XEdge> Sort();

 private:
  bool IsInside(Sample p) const {
    return p.x >= clip_.x0 && p.x <= clip_.x1 && p.y >= clip_.y0 && p.y <= clip_.y1;
  }

  void InsertClipped(Sample from, Sample to);
  void ClipToSide(Sample& from, Sample& to, int side, bool isRight);
  void InsertEdge(Sample from, Sample to);
  void Grow();
  /// Spends on the budget what was inserted since the last charge.
  void Charge();

  XWorkBudget& budget_;
  const double resolution_;
  std::array<std::pair<Sample, Sample>, 256> batch_;
  size_t batchSize_ = 0;

  XIntRect scissor_;
  /// In samples.
  XIntRect clip_;
  XIntRect bounds_;
  int64_t segmentCount_ = 0;
  int64_t edgeRows_ = 0;
  int64_t chargedSegments_ = 0;
  std::vector<XEdge> edges_;
  std::vector<XEdge> sorted_;
  /// For the capacity of `edges_`, and as much again for `sorted_`.
  XMemoryCharge charge_;
  std::vector<uint32_t> rowStarts_;
};

/// Division that rounds towards minus infinity, by a positive divisor.
template <class Int>
constexpr Int FloorDivide(Int value, Int divisor) {
  return value / divisor - (value % divisor < 0);
}

/// Division that rounds towards plus infinity, by a positive divisor.
template <class Int>
constexpr Int CeilDivide(Int value, Int divisor) {
  return -FloorDivide(-value, divisor);
}

}  // namespace inkvale
