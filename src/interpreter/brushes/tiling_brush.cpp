#include "interpreter/brushes/tiling_brush.h"

#include "interpreter/element.h"
#include "interpreter/property.h"

namespace inkvale {
namespace {

/// A Viewbox or Viewport thinner than this draws nothing.
constexpr double kSmallestSide = 0.01f;
/// A Viewbox this close to the size of its image shows the whole image.
constexpr double kImageFitTolerance = 0.1f;
/// From this magnification on, a page image draws each cell at its exact place.
constexpr double kLargestCopiedExpansion = 50;
/// The thinnest cell in device units: a pixel, or what no reader of a PDF can show.
constexpr double kThinnestRasterCell = 1;
constexpr double kThinnestVectorCell = 1.0 / 16;
/// Devices draw exactly only within this distance of their origin.
constexpr double kFarFromOrigin = 1 << 19;
/// Copies land on whole pixels, so one that is this far outside the area can still show.
constexpr double kCopyMargin = 2;

XTileMode ParseTileMode(std::optional<std::string_view> text) {
  if (text == "Tile") return XTileMode::Tile;
  if (text == "FlipX") return XTileMode::FlipX;
  if (text == "FlipY") return XTileMode::FlipY;
  return text == "FlipXY" ? XTileMode::FlipXY : XTileMode::None;
}

bool FlipsX(XTileMode mode) { return mode == XTileMode::FlipX || mode == XTileMode::FlipXY; }
bool FlipsY(XTileMode mode) { return mode == XTileMode::FlipY || mode == XTileMode::FlipXY; }

bool IsDrawable(const XRect& r) {
  return IsFinite(r) && std::abs(r.Width()) >= kSmallestSide &&
         std::abs(r.Height()) >= kSmallestSide;
}

XMatrix MapRectOnto(const XRect& from, const XRect& to) {
  return ConcatMatrix(TranslateMatrix(-from.x0, -from.y0),
                      ScaleMatrix(to.Width() / from.Width(), to.Height() / from.Height()),
                      TranslateMatrix(to.x0, to.y0));
}

/// Cells thinner than the device can show are made that thick. The area gets their mean colour
/// either way, and their number stays within that of its pixels.
XMatrix ThickenCell(const XRect& cell, const XMatrix& ctm, double thinnest) {
  XPoint across = TransformVector(ctm, {cell.Width(), 0});
  XPoint down = TransformVector(ctm, {0, cell.Height()});
  const double area = std::abs(Cross(across, down));
  const double width = area / Length(down);
  const double height = area / Length(across);
  if (width >= thinnest && height >= thinnest) return ctm;

  if (width < thinnest && height < thinnest) {
    across = {thinnest, 0};
    down = {0, thinnest};
  } else if (width < thinnest) {
    across = across * (thinnest / width);
  } else {
    down = down * (thinnest / height);
  }
  const XPoint corner = TransformPoint(ctm, cell.TopLeft());
  return ConcatMatrix(
      MapRectOnto(cell, XRect::Unit()),
      {across.x, across.y, down.x, down.y, std::round(corner.x), std::round(corner.y)});
}

/// Paints one use of a tiling brush. Tile space is the content's own, in which the Viewbox is
/// given.
class XTiler {
 public:
  XTiler(XParseContext& context, const XScope& scope, const XBrush& brush,
         const XTileContent& content, const XRect& viewbox, XTileMode mode)
      : context_(context),
        scope_(scope),
        brush_(brush),
        content_(content),
        viewbox_(TransformRect({}, viewbox)),  // Puts reversed sides in order.
        mode_(mode),
        visibleArea_(IntersectRect(brush.area, scope.visibleArea)) {
    cell_ = viewbox_;
    if (FlipsX(mode)) cell_.x1 += viewbox_.Width();
    if (FlipsY(mode)) cell_.y1 += viewbox_.Height();
  }

  /// `ctm` maps tile space to the device. `isWholeImage` says that the cell is just the image.
  void Paint(const XMatrix& ctm, bool isWholeImage) {
    XTile tile{cell_, ctm, {}, mode_, isWholeImage, brush_.target};
    if (mode_ != XTileMode::None) {
      tile.ctm = ThickenCell(cell_, ctm, IsRaster() ? kThinnestRasterCell : kThinnestVectorCell);
      if (Length(TransformPoint(tile.ctm, cell_.TopLeft())) > kFarFromOrigin) {
        const XPoint nearCell = tile.CellAt(visibleArea_.TopLeft());
        tile.ctm = tile.CellMatrix(nearCell.x, nearCell.y);
      }
    }
    const std::optional<XMatrix> inverse = InvertMatrix(tile.ctm);
    if (!inverse || !IsFinite(TransformRect(tile.ctm, cell_))) return;
    const XRect paintedArea = TransformRect(*inverse, brush_.area);
    tile.area = TransformRect(*inverse, ExpandRect(visibleArea_, kCopyMargin));
    if (!IsFinite(tile.area)) return;
    tile.area = IntersectRect(tile.area, paintedArea);

    if (mode_ == XTileMode::None) {
      isWholeImage ? PaintThroughDevice(tile) : PaintInPlace(tile, {0, 0, 1, 1});
    } else if (IsRaster()) {
      PaintRasterCells(tile, paintedArea);
    } else if (const std::optional<XMatrix> chosen = context_.device.ChooseCell(tile)) {
      tile.ctm = *chosen;
      PaintThroughDevice(tile);
    } else if (!visibleArea_.IsEmpty()) {
      PaintInPlace(tile, CellsCovering(cell_, tile.area));
    }
  }

 private:
  bool IsRaster() const { return context_.variant == XVariant::Raster; }

  /// Many small cells are drawn once and copied; few or large ones are each drawn in place.
  void PaintRasterCells(const XTile& tile, const XRect& paintedArea) {
    if (visibleArea_.IsEmpty()) return;
    const XIntRect cells = CellsCovering(cell_, tile.area);
    const XRect box = ExpandRect(TransformRect(tile.ctm, cell_), 1);
    const bool isOneCell = CellsCovering(cell_, paintedArea).Area() <= 1;
    const bool isLarge =
        box.Area() > context_.PagePixels() || std::max(box.Width(), box.Height()) > kFarFromOrigin;
    const bool isMagnified = MatrixExpansion(tile.ctm) >= kLargestCopiedExpansion;
    if (isOneCell || isLarge || (isMagnified && cells.Area() <= kMaxDrawnCells)) {
      return PaintInPlace(tile, cells);
    }
    constexpr double kCopiesPerPainting = 8;  // A copy is cheaper than a drawing by about this.
    context_.SpendOnPixels(cells.Area() * box.Area() / kCopiesPerPainting);
    PaintThroughDevice(tile);
  }

  void PaintThroughDevice(const XTile& tile) {
    context_.device.BeginTile(tile);
    PaintCell(tile.ctm, TransformRect(tile.ctm, cell_), tile.isImage);
    context_.device.EndTile();
  }

  void PaintInPlace(const XTile& tile, const XIntRect& cells) {
    if (!cells.HasPixels()) return;
    // Only pixels can be clipped to a stroke; a vector device has to be told what is to show in it.
    const bool confines = !IsRaster() && brush_.target == XBrushTarget::Stroke;
    if (confines) {
      context_.device.BeginTile({cell_, tile.ctm, tile.area, XTileMode::None, false, tile.target});
    }
    for (int row = cells.y0; row < cells.y1; ++row) {
      for (int column = cells.x0; column < cells.x1; ++column) {
        PaintCell(tile.CellMatrix(column, row), visibleArea_, false);
        scope_.repeated = true;
      }
    }
    if (confines) context_.device.EndTile();
  }

  /// The content, and its mirror images to the right and below.
  void PaintCell(const XMatrix& ctm, const XRect& visibleArea, bool isWholeImage) {
    XScope scope = scope_;
    scope.ctm = ctm;
    scope.visibleArea = IntersectRect(visibleArea, TransformRect(ctm, cell_));
    if (isWholeImage) return PaintContent(scope);

    const double mirrorX = 2 * viewbox_.x1;
    const double mirrorY = 2 * viewbox_.y1;
    PaintCopy(scope, {});
    if (FlipsX(mode_)) PaintCopy(scope, {-1, 0, 0, 1, mirrorX, 0});
    if (FlipsY(mode_)) PaintCopy(scope, {1, 0, 0, -1, 0, mirrorY});
    if (mode_ == XTileMode::FlipXY) PaintCopy(scope, {-1, 0, 0, -1, mirrorX, mirrorY});
  }

  void PaintCopy(XScope scope, const XMatrix& mirror) {
    scope.ctm = ConcatMatrix(mirror, scope.ctm);
    context_.SpendOnRepetition(scope, scope.visibleArea);
    if (!InvertMatrix(scope.ctm)) return;
    // Pixels at the edge of the area are painted whole.
    scope.visibleArea = ExpandRect(scope.visibleArea, 1);
    context_.device.ClipPath(XPathData::Rectangle(viewbox_), XFillRule::NonZero, scope.ctm,
                             scope.visibleArea);
    PaintContent(scope);
    context_.device.PopClip();
  }

  void PaintContent(XScope scope) {
    if (content_.image) return PaintImageTile(scope);
    if (!context_.drawnVisuals.insert(content_.visual).second) scope.repeated = true;
    if (scope.repeated) context_.budget.Spend(static_cast<double>(content_.visual->markupSize));
    ParseElement(context_, scope, *content_.visual);
  }

  void PaintImageTile(const XScope& scope) {
    const XImage& image = *content_.image;
    const std::optional<XScope> placed =
        scope.Transformed(ScaleMatrix(image.Size().x, image.Size().y));
    if (!placed) return;
    if (scope.repeated && IsRaster()) {
      const size_t byteCount = image.GetPixmap().Samples().size();
      context_.budget.Spend(work::kResourceByte * static_cast<double>(byteCount));
    }
    context_.device.FillImage(image, placed->ctm, scope.opacity.Value());
  }

  XParseContext& context_;
  XScope scope_;
  const XBrush& brush_;
  const XTileContent& content_;
  XRect viewbox_;
  XTileMode mode_;
  /// The part of the device that the brush can show on.
  XRect visibleArea_;
  /// The Viewbox together with its mirror images.
  XRect cell_;
};

bool ShowsWholeImage(const XRect& viewbox, XTileMode mode, const XImage& image) {
  return (mode == XTileMode::None || mode == XTileMode::Tile) && viewbox.TopLeft() == XPoint{} &&
         std::abs(image.Size().x - viewbox.x1) <= kImageFitTolerance &&
         std::abs(image.Size().y - viewbox.y1) <= kImageFitTolerance;
}

}  // namespace

void ParseTilingBrush(XParseContext& context, const XScope& scope, const XBrush& brush,
                      const XTileContent& content) {
  const XTileMode mode = ParseTileMode(brush.element.FindAttribute("TileMode"));
  const XRect viewport = ParseRectangle(brush.element.FindAttribute("Viewport").value_or(""));
  XRect viewbox = ParseRectangle(brush.element.FindAttribute("Viewbox").value_or(""));
  if (!IsDrawable(viewport) || !IsDrawable(viewbox)) return;
  XMatrix placement = MapRectOnto(viewbox, viewport);

  // A vector device can use a whole image as the cell, with nothing drawn around it.
  const bool isWholeImage = context.variant == XVariant::Vector && content.image &&
                            ShowsWholeImage(viewbox, mode, *content.image);
  if (isWholeImage) {
    viewbox = {0, 0, content.image->Size().x, content.image->Size().y};
    // The period is the Viewport's, however little the image differs from the Viewbox.
    if (mode == XTileMode::Tile) placement = MapRectOnto(viewbox, viewport);
  }
  XTiler(context, scope, brush, content, viewbox, mode)
      .Paint(ConcatMatrix(placement, scope.ctm), isWholeImage);
}

}  // namespace inkvale
