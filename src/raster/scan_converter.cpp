#include "raster/scan_converter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <utility>

#include "base/error.h"

namespace inkvale {
namespace {

constexpr int kCellsPerWord = 64;

unsigned ColumnOf(int64_t x) { return static_cast<unsigned>(x >> XEdge::kFractionBits); }

/// Each row of a small shape is a cache miss, which can pass while the row is scanned. Along a wide
/// one, the processor reads ahead by itself.
void Prefetch(const uint8_t* pixels, int byteCount) {
  constexpr int kCacheLine = 64;
  const int last = std::min(byteCount, 8 * kCacheLine) - 1;
  for (int i = 0; i < last; i += kCacheLine) __builtin_prefetch(pixels + i, /*for writing=*/1);
  __builtin_prefetch(pixels + last, /*for writing=*/1);
}

}  // namespace

int64_t XScanConverter::ScanConvertAA(XEdgeList& edges, XFillRule rule, XPixmap& destination,
                                      const XColorBytes* color) {
  const XIntRect area = edges.Bound();
  if (!area.HasPixels()) return 0;
  Prepare(area, rule);
  std::span<const XEdge> pending = edges.Sort();
  int64_t painted = 0;
  WithPainter(destination, color, [&](const auto painter) {
    for (int row = area.y0; row < area.y1; ++row) {
      uint8_t* const pixels = destination.PixelAt(area.x0, row);
      Prefetch(pixels, width_ * painter.kComponents);
      ScanPixelRow(row * kSampleRows, pending);
      painted += FlushPixelRow(pixels, painter);
    }
  });
  return painted;
}

void XScanConverter::Prepare(const XIntRect& area, XFillRule rule) {
  width_ = area.Width();
  left_ = int64_t{area.x0} * kSampleColumns * (int64_t{1} << XEdge::kFractionBits);
  windingMask_ = rule == XFillRule::EvenOdd ? 1 : ~0;
  active_.clear();
  if (std::ssize(cells_) > width_) return;
  try {
    usedCells_.resize(width_ / kCellsPerWord + 1);
    cells_.resize(width_ + 1);
  } catch (const std::bad_alloc&) {
    PrintDiagnostic("Memory allocation failed");
    throw XErrScanConverterAlloc;
  }
}

/// Takes the sample rows in runs over which no edge begins, ends or passes another.
void XScanConverter::ScanPixelRow(int y, std::span<const XEdge>& pending) {
  const int end = y + kSampleRows;
  while (y < end) {
    for (; !pending.empty() && pending.front().top == y; pending = pending.subspan(1)) {
      active_.emplace_back(pending.front()).x -= left_;
    }

    // With an edge for every few pixels, they would pass each other all the time.
    if (std::ssize(active_) > 128 + width_ / 2) {
      AccumulateCrowdedRow(y++);
      continue;
    }
    const int nextTop = pending.empty() ? INT_MAX : pending.front().top;
    const int rows = SortActiveEdges(y, std::min(end, nextTop) - y);
    AccumulateInOrder(y, rows);
    y += rows;
  }
}

/// An insertion sort, for edges that are nearly in order. Returns for how many of the `rows` from
/// `y` on they all last and keep that order.
inline int XScanConverter::SortActiveEdges(int y, int rows) {
  const std::span<XEdge> active = active_;
  for (size_t i = 0; i < active.size(); ++i) {
    rows = std::min(rows, active[i].bottom - y);
    if (i == 0 || active[i].x >= active[i - 1].x) continue;
    const XEdge edge = active[i];
    size_t place = i;
    for (; place > 0 && edge.x < active[place - 1].x; --place) active[place] = active[place - 1];
    active[place] = edge;
  }
  for (size_t i = 1; i < active.size(); ++i) {
    const int64_t gap = active[i].x - active[i - 1].x;
    const int64_t closing = active[i - 1].slope - active[i].slope;
    if (closing * (rows - 1) > gap) rows = static_cast<int>(gap / closing) + 1;
  }
  return rows;
}

/// Also moves the edges on, and drops those that end.
inline void XScanConverter::AccumulateInOrder(int y, int rows) {
  int winding = 0;
  auto kept = active_.begin();
  for (XEdge edge : active_) {
    const bool wasInside = winding & windingMask_;
    winding += edge.winding;
    const bool isInside = winding & windingMask_;
    if (isInside != wasInside) AddBorder(edge.x, edge.slope, rows, isInside - wasInside);
    edge.x += edge.slope * rows;
    *kept = edge;
    kept += edge.bottom > y + rows;
  }
  active_.erase(kept, active_.end());
}

/// One sample row without sorting: the winding numbers are summed column by column.
void XScanConverter::AccumulateCrowdedRow(int y) {
  const size_t columnCount = static_cast<size_t>(width_) * kSampleColumns + 1;
  if (windings_.size() < columnCount) windings_.resize(columnCount);
  for (XEdge& edge : active_) {
    windings_[ColumnOf(edge.x)] += edge.winding;
    edge.x += edge.slope;
  }
  std::erase_if(active_, [y](const XEdge& edge) { return edge.bottom == y + 1; });
  int winding = 0;
  for (size_t column = 0; column < columnCount; ++column) {
    const bool wasInside = winding & windingMask_;
    winding += std::exchange(windings_[column], 0);
    const int sign = ((winding & windingMask_) != 0) - wasInside;
    if (sign != 0) AddToCell(column, sign);
  }
}

/// A border where the shape begins (`sign` 1) or ends (-1), followed down `rows` sample rows.
inline void XScanConverter::AddBorder(int64_t x, int64_t slope, int rows, int sign) {
  if (slope == 0) return AddToCell(ColumnOf(x), sign * rows);
  for (; rows > 0; --rows, x += slope) AddToCell(ColumnOf(x), sign);
}

inline void XScanConverter::AddToCell(unsigned column, int rows) {
  const unsigned pixel = column / kSampleColumns;
  cells_[pixel].cover += rows;
  cells_[pixel].columns += rows * static_cast<int>(column);
  usedCells_[pixel / kCellsPerWord] |= uint64_t{1} << pixel % kCellsPerWord;
}

/// Between the pixels that hold a border, coverage is constant. Returns the length of those runs.
template <class Painter>
int XScanConverter::FlushPixelRow(uint8_t* pixels, Painter painter) {
  const int width = width_;
  Cell* const cells = cells_.data();
  int cover = 0;
  int next = 0;
  int painted = 0;
  for (int word = 0; word <= width / kCellsPerWord; ++word) {
    for (uint64_t used = std::exchange(usedCells_[word], 0); used != 0; used &= used - 1) {
      const int x = word * kCellsPerWord + std::countr_zero(used);
      if (cover != 0 && x > next) {
        painter.PaintRun(pixels + next * Painter::kComponents, x - next, cover * kSampleColumns);
        painted += x - next;
      }
      const Cell cell = std::exchange(cells[x], {});
      cover += cell.cover;
      const int samplesBeforeBorders = cell.columns - cell.cover * x * kSampleColumns;
      if (x < width) {
        painter.PaintPixel(pixels + x * Painter::kComponents,
                           cover * kSampleColumns - samplesBeforeBorders);
      }
      next = x + 1;
    }
  }
  return painted;
}

}  // namespace inkvale
