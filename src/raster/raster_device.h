// The device that draws a page into a pixmap.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "base/work_budget.h"
#include "graphics/drawing_context.h"
#include "raster/edge_list.h"
#include "raster/image_scaler.h"
#include "raster/scan_converter.h"

namespace inkvale {

/// Clips, masks and tiles are a stack of layers, each painted into the one below when it is closed.
/// A clip to an upright rectangle needs no layer: it takes in every pixel that it touches.
/// Throws XErrXmlSyntax when a page asks for more painting than kMaxPaintWorkAt96Dpi allows.
class XMDrawingContext final : public XDrawingContext {
 public:
  /// `target` is DeviceRGB and outlives the device.
  explicit XMDrawingContext(XPixmap& target);

  void FillPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                const XColor& color) override;
  void StrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                  const XColor& color) override;
  void FillText(const XText& text, const XMatrix& ctm, const XColor& color) override;
  void FillShade(const XShade& shade, const XMatrix& ctm, double alpha, XBrushTarget) override;
  void FillImage(const XImage& image, const XMatrix& ctm, double alpha) override;
  /// Except an image shown through an opacity mask. A picture and the mask that fades out its
  /// shadow are often alike in size and place, and a decoder's reduction of the picture alone,
  /// such as a JPEG's, would move its edges against those of the mask.
  bool WantsImagesAtDrawnSize() const override;

  void ClipPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                const XRect& content) override;
  void ClipStrokePath(const XPathData& path, const XStrokeState& stroke,
                      const XMatrix& ctm) override;
  void ClipText(const XText& text, const XMatrix& ctm) override;
  void PopClip() override;

  void BeginMask(const XRect& area) override;
  void EndMask() override;
  void EndOpacityMask() override;

  void BeginTile(const XTile& tile) override;
  void EndTile() override;

 private:
  /// What opened a state, so that a closing call finds its own.
  enum class XRole { Clip, Mask, OpacityMask, Tile };

  struct XRasterState {
    /// Drawing goes into `destination`, within `scissor`, which lies inside it.
    XIntRect scissor;
    XPixmap* destination;
    /// The memory of the layers up to and including this one.
    int64_t layerBytes = 0;
    /// The destination, when it is not that of the state below.
    std::optional<XPixmap> layer;
    /// What the layer shows through; a tile has none.
    std::optional<XPixmap> mask;
    XTile tile;
    XRole role = XRole::Clip;
  };

  XRasterState& Top() { return stack_.back(); }
  void PushScissor(const XIntRect& box);
  XRasterState& PushLayer(const XColorSpace* colorSpace, const XIntRect& box);
  /// Pushes a layer with a blank mask, and returns the mask.
  XPixmap& PushMaskedLayer(const XIntRect& box);

  void PaintEdges(XFillRule rule, const XColor& color);
  void ScanEdges(XFillRule rule, XPixmap& destination, const XColorBytes* color);
  void DrawText(const XText& text, const XMatrix& ctm, XPixmap& destination,
                const XColorBytes* color);

  /// A deque, because states point into those below them.
  std::deque<XRasterState> stack_;
  int64_t maxLayerBytes_;
  XWorkBudget budget_;
  XEdgeList edges_;
  XScanConverter converter_;
  XScaleCache scaleCache_;
};

}  // namespace inkvale
