// The interface between the page interpreter and every output device.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/limits.h"
#include "graphics/colour/color_space.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/path.h"
#include "graphics/shade.h"
#include "graphics/text.h"

namespace inkvale {

enum class XTileMode { None, Tile, FlipX, FlipY, FlipXY };

/// What a brush paints: the clip in force, or the stroke of the ClipStrokePath just before it.
enum class XBrushTarget { Fill, Stroke };

/// One cell of a tiling brush, and where to repeat it.
struct XTile {
  /// The cell in tile space. Its width and height, both positive, are the steps of the repetition.
  XRect view;
  /// From tile space to the device.
  XMatrix ctm;
  /// What the cells must cover, in tile space.
  XRect area;
  /// None repeats nothing, and only confines the content to the target. The mirrored copies of the
  /// flip modes are part of the content.
  XTileMode mode = XTileMode::Tile;
  /// The content is one FillImage, which fills the cell.
  bool isImage = false;
  XBrushTarget target = XBrushTarget::Fill;

  /// `ctm` for the cell in that column and row.
  XMatrix CellMatrix(double column, double row) const {
    return ConcatMatrix(TranslateMatrix(column * view.Width(), row * view.Height()), ctm);
  }

  /// The column and row of the cell that holds a device point.
  XPoint CellAt(XPoint devicePoint) const {
    const XPoint p = TransformPoint(InvertMatrix(ctm).value_or(XMatrix{}), devicePoint);
    return {std::floor((p.x - view.x0) / view.Width()),
            std::floor((p.y - view.y0) / view.Height())};
  }
};

/// Receives a page in drawing order. A device overrides what it needs; the rest does nothing.
///
/// Every `ctm` maps the operation's user space all the way to the device, inside a tile too, and is
/// invertible. Every number is finite, but may be of any size. Arguments are valid for the call
/// only. Opening and closing operations nest strictly, unless an error ends the page: then nothing
/// is closed, and the page is given up.
class XDrawingContext {
 public:
  XDrawingContext() = default;
  XDrawingContext(const XDrawingContext&) = delete;
  XDrawingContext& operator=(const XDrawingContext&) = delete;
  virtual ~XDrawingContext() = default;

  virtual void FillPath(const XPathData&, XFillRule, const XMatrix& /*ctm*/, const XColor&) {}
  virtual void StrokePath(const XPathData&, const XStrokeState&, const XMatrix& /*ctm*/,
                          const XColor&) {}
  virtual void FillText(const XText&, const XMatrix& /*ctm*/, const XColor&) {}
  /// Paints a gradient all over its target.
  virtual void FillShade(const XShade&, const XMatrix& /*ctm*/, double /*alpha*/, XBrushTarget) {}
  /// Paints an image over the unit square, its first row at y = 0.
  virtual void FillImage(const XImage&, const XMatrix& /*ctm*/, double /*alpha*/) {}
  /// False spares the interpreter from decoding an image part that the device would ignore.
  virtual bool WantsImage(std::string_view /*partName*/) const { return true; }
  /// Whether an image may come with no more pixels than it covers on the device, where that is
  /// fewer than its file has.
  virtual bool WantsImagesAtDrawnSize() const { return false; }
  /// The bytes of one decoded image, beyond which an image that can be decoded smaller is.
  virtual int64_t MaxImageBytes() const { return kMaxImageBytes; }
  /// False when the device needs all the pixels of an image's file, or none.
  virtual bool TakesReducedImages() const { return true; }
  /// Whether images should come in DeviceBGR, gray ones included.
  virtual bool WantsBgrImages() const { return false; }
  /// What writing a pixel of an image costs the device, in the units of
  /// graphics/codecs/codec_costs.h.
  virtual double ImageEncodingCost() const { return 0; }

  // Each clip lasts until its PopClip. `content` is a device box around all that will be drawn in
  // it, and may be unbounded.
  virtual void ClipPath(const XPathData&, XFillRule, const XMatrix& /*ctm*/,
                        const XRect& /*content*/) {}
  virtual void ClipStrokePath(const XPathData&, const XStrokeState&, const XMatrix& /*ctm*/) {}
  virtual void ClipText(const XText&, const XMatrix& /*ctm*/) {}
  virtual void PopClip() {}

  // BeginMask, the mask, EndMask, the content that shows through the mask's alpha, EndOpacityMask.
  // `area` is a device box around all that content.
  virtual void BeginMask(const XRect& /*area*/) {}
  virtual void EndMask() {}
  virtual void EndOpacityMask() {}

  /// The tile's matrix, or one that puts another of its cells in the first one's place. None when
  /// the device cannot repeat this tile, and the cells must be drawn one by one.
  virtual std::optional<XMatrix> ChooseCell(const XTile& tile) const { return tile.ctm; }
  // What is drawn between the two is one cell, at its place on the device.
  virtual void BeginTile(const XTile&) {}
  virtual void EndTile() {}

  /// Names a point, in device space, on the page with that index in the document.
  virtual void AddDestination(std::string_view /*name*/, int /*pageIndex*/, XPoint) {}
  /// Whether the device makes links of those that the page gathers. A link can hold a URI of
  /// any length, which the others need not copy.
  virtual bool WantsLinks() const { return false; }

  // The rest of the imaging model. No XPS markup calls for it, and no device has state to save,
  // since each operation brings all that it needs.
  virtual void SaveState() {}
  virtual void RestoreState() {}
  virtual void StrokeText(const XText&, const XStrokeState&, const XMatrix&, const XColor&) {}
  virtual void ClipStrokeText(const XText&, const XStrokeState&, const XMatrix&) {}
  virtual void IgnoreText(const XText&, const XMatrix&) {}
  virtual void ClipImageMask(const XImage&, const XMatrix&) {}
  virtual void FillImageMask(const XImage&, const XMatrix&, const XColor&) {}
  virtual void BeginGroup(const XRect& /*area*/, double /*alpha*/) {}
  virtual void EndGroup() {}
  virtual void Transform(const XMatrix&) {}
  virtual void SetMatrix(const XMatrix&) {}
};

}  // namespace inkvale
