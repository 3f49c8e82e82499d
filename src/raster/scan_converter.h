// From edges to pixels: counts the samples of each pixel that lie inside a shape, and paints them.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/path.h"
#include "graphics/pixmap.h"
#include "raster/edge_list.h"
#include "raster/span_painter.h"

namespace inkvale {

/// Keeps its buffers from shape to shape.
class XScanConverter {
 public:
  /// Paints the shape in `color`, or unites it with the mask `destination` when that is null. The
  /// destination must contain the edges' bound. Returns about how many pixels it has painted.
  int64_t ScanConvertAA(XEdgeList& edges, XFillRule rule, XPixmap& destination,
                        const XColorBytes* color);

 private:
  /// The borders of the shape within one pixel, over the sample rows of the current pixel row.
  struct Cell {
    /// Rows in which the shape begins here, less those in which it ends.
    int cover;
    /// The sample columns of those borders, counted from the left of the area, summed likewise.
    int columns;
  };

  void Prepare(const XIntRect& area, XFillRule rule);
  void ScanPixelRow(int y, std::span<const XEdge>& pending);
  int SortActiveEdges(int y, int rows);
  void AccumulateInOrder(int y, int rows);
  void AccumulateCrowdedRow(int y);
  void AddBorder(int64_t x, int64_t slope, int rows, int sign);
  void AddToCell(unsigned column, int rows);
  template <class Painter>
  int FlushPixelRow(uint8_t* pixels, Painter painter);

  int width_ = 0;
  /// The area's left side, as an edge's x.
  int64_t left_ = 0;
  /// The bits of a winding number that decide whether it is inside.
  int windingMask_ = 0;
  /// The edges that cross the current sample row, with x counted from the left of the area.
  std::vector<XEdge> active_;
  /// One for each pixel and one beyond, with a bit for each that is in use; clear between rows.
  std::vector<Cell> cells_;
  std::vector<uint64_t> usedCells_;
  /// By sample column, for AccumulateCrowdedRow; clear between rows.
  std::vector<int> windings_;
};

}  // namespace inkvale
