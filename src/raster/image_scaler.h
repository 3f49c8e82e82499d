// Resampling an image that is drawn smaller than its pixels, with a separable cubic filter.
#pragma once

#include <memory>
#include <optional>

#include "graphics/geometry.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// The weights of the last image scaled through it, one table for each axis, kept for the next
/// image of the same size and place: the bands of an image that is reduced band by band share
/// their columns.
class XScaleCache {
 public:
  XScaleCache();
  ~XScaleCache();
  XScaleCache(const XScaleCache&) = delete;
  XScaleCache& operator=(const XScaleCache&) = delete;

  struct XTable;
  std::unique_ptr<XTable> columns, rows;
};

/// Scales `source` so that its top left corner lands at `position` and it has the size `size`; a
/// negative size mirrors it. Pixels that it covers in part come out partly transparent. Only what
/// lies within `clip` is made. Gives none when that is nothing, or the size is beyond 2^24.
std::optional<XPixmap> ScalePixmap(const XPixmap& source, XPoint position, XPoint size,
                                   const XIntRect& clip = XIntRect::Infinite(),
                                   XScaleCache* cache = nullptr);

/// An image, and the matrix that maps its unit square to the device.
struct XPlacedPixmap {
  XPixmap pixmap;
  XMatrix matrix;
};

/// The image at the size that `matrix` gives it. An upright or quarter-turned one comes out on the
/// device's own pixels within `clip`, grown to whole ones when `gridFit` is set; any other keeps
/// its matrix. Gives none when nothing of it lies within `clip`.
std::optional<XPlacedPixmap> TransformPixmap(const XPixmap& source, const XMatrix& matrix,
                                             bool gridFit, const XIntRect& clip,
                                             XScaleCache* cache = nullptr);

}  // namespace inkvale
