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

}  // namespace

void XScanConverter::ScanConvertAA(XEdgeList& edges, XFillRule rule, XPixmap& destination,
                                   const XColorBytes* color) {
  const XIntRect area = edges.Bound();
  if (!area.HasPixels()) return;
  Prepare(area, rule);
  std::span<const XEdge> pending = edges.Sort();
  WithPainter(destination, color, [&](const auto painter) {
    for (int row = area.y0; row < area.y1; ++row) {
      ScanPixelRow(row * kSampleRows, pending);
      FlushPixelRow(destination.PixelAt(area.x0, row), painter);
    }
  });
}

void XScanConverter::Prepare(const XIntRect& area, XFillRule rule) {
  width_ = area.Width();
  left_ = int64_t{area.x0} * kSampleColumns * (int64_t{1} << XEdge::kFractionBits);
  windingMask_ = rule == XFillRule::EvenOdd ? 1 : ~0;
  active_.clear();
  nextBottom_ = INT_MAX;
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
    if (y >= nextBottom_) {
      std::erase_if(active_, [y](const XEdge& edge) { return edge.bottom <= y; });
      nextBottom_ = INT_MAX;
      for (const XEdge& edge : active_) nextBottom_ = std::min(nextBottom_, edge.bottom);
    }
    for (; !pending.empty() && pending.front().top == y; pending = pending.subspan(1)) {
      active_.emplace_back(pending.front()).x -= left_;
      nextBottom_ = std::min(nextBottom_, pending.front().bottom);
    }

    // With an edge for every few pixels, they would pass each other all the time.
    if (std::ssize(active_) > 128 + width_ / 2) {
      AccumulateCrowdedRow();
      ++y;
      continue;
    }
    SortActiveEdges();
    const int nextTop = pending.empty() ? INT_MAX : pending.front().top;
    const int rows = RowsInOrder(std::min({end, nextTop, nextBottom_}) - y);
    AccumulateInOrder(rows);
    y += rows;
  }
}

/// An insertion sort, for edges that are nearly in order. Those that start together go by slope.
void XScanConverter::SortActiveEdges() {
  const auto isLeftOf = [](const XEdge& a, const XEdge& b) {
    return a.x < b.x || (a.x == b.x && a.slope < b.slope);
  };
  for (size_t i = 1; i < active_.size(); ++i) {
    if (!isLeftOf(active_[i], active_[i - 1])) continue;
    const XEdge edge = active_[i];
    size_t place = i;
    for (; place > 0 && isLeftOf(edge, active_[place - 1]); --place) {
      active_[place] = active_[place - 1];
    }
    active_[place] = edge;
  }
}

/// For how many of the next `rows` the active edges keep their order.
int XScanConverter::RowsInOrder(int rows) const {
  for (size_t i = 1; i < active_.size() && rows > 1; ++i) {
    const int64_t gap = active_[i].x - active_[i - 1].x;
    const int64_t closing = active_[i - 1].slope - active_[i].slope;
    if (closing * (rows - 1) > gap) rows = static_cast<int>(gap / closing) + 1;
  }
  return rows;
}

void XScanConverter::AccumulateInOrder(int rows) {
  int winding = 0;
  for (XEdge& edge : active_) {
    const bool wasInside = winding & windingMask_;
    winding += edge.winding;
    const bool isInside = winding & windingMask_;
    if (isInside != wasInside) AddBorder(edge.x, edge.slope, rows, isInside ? 1 : -1);
    edge.x += edge.slope * rows;
  }
}

/// One sample row without sorting: the winding numbers are summed column by column.
void XScanConverter::AccumulateCrowdedRow() {
  const size_t columnCount = static_cast<size_t>(width_) * kSampleColumns + 1;
  if (windings_.size() < columnCount) windings_.resize(columnCount);
  for (XEdge& edge : active_) {
    windings_[ColumnOf(edge.x)] += edge.winding;
    edge.x += edge.slope;
  }
  int winding = 0;
  for (size_t column = 0; column < columnCount; ++column) {
    const bool wasInside = winding & windingMask_;
    winding += std::exchange(windings_[column], 0);
    const int sign = ((winding & windingMask_) != 0) - wasInside;
    if (sign != 0) AddToCell(column / kSampleColumns, sign, sign * static_cast<int>(column));
  }
}

/// A border where the shape begins (`sign` 1) or ends (-1), followed down `rows` sample rows.
inline void XScanConverter::AddBorder(int64_t x, int64_t slope, int rows, int sign) {
  unsigned pixel = ColumnOf(x) / kSampleColumns;
  int cover = 0;
  int columns = 0;
  for (; rows > 0; --rows, x += slope) {
    const unsigned column = ColumnOf(x);
    if (column - pixel * kSampleColumns >= kSampleColumns) {
      AddToCell(pixel, sign * cover, sign * columns);
      pixel = column / kSampleColumns;
      cover = columns = 0;
    }
    ++cover;
    columns += static_cast<int>(column);
  }
  AddToCell(pixel, sign * cover, sign * columns);
}

inline void XScanConverter::AddToCell(unsigned pixel, int cover, int columns) {
  cells_[pixel].cover += cover;
  cells_[pixel].columns += columns;
  usedCells_[pixel / kCellsPerWord] |= uint64_t{1} << pixel % kCellsPerWord;
}

/// Between the pixels that hold a border, coverage is constant.
template <class Painter>
void XScanConverter::FlushPixelRow(uint8_t* pixels, Painter painter) {
  const int width = width_;
  Cell* const cells = cells_.data();
  int cover = 0;
  int next = 0;
  for (int word = 0; word <= width / kCellsPerWord; ++word) {
    for (uint64_t used = std::exchange(usedCells_[word], 0); used != 0; used &= used - 1) {
      const int x = word * kCellsPerWord + std::countr_zero(used);
      if (cover != 0 && x > next) {
        painter.PaintRun(pixels + next * Painter::kComponents, x - next, cover * kSampleColumns);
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
}

}  // namespace inkvale
