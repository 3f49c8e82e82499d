/*
 * Keeps a stack of drawing states, each with a scissor and a destination, and paints paths, text,
 * shades and images into the destination on top. A clip that is more than a box, a mask and a tile
 * each push a layer of their own, so later drawing lands there until the matching pop or end call
 * composites it below. Calls must therefore nest, and the closing methods check the top entry
 * before acting. Paths, clips and uncached glyphs all go through the one edge list, which is reset
 * for each shape, and painting work is charged to one shared budget.
 */
#include "raster/raster_device.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "base/error.h"
#include "graphics/colour/convert_pixmap.h"
#include "raster/flatten.h"
#include "raster/image_painter.h"
#include "raster/image_scaler.h"
#include "raster/paint_costs.h"
#include "raster/shade_painter.h"

namespace inkvale {
namespace {

// Each glyph has at most 25 cached positions, a fifth of a pixel apart.
constexpr double kSubPixelSteps = 5.0;

/// The most that a pixel of a layer takes, with its mask.
constexpr int kLayerPixelBytes = 5;

constexpr int kImageBandHeight = 128;
constexpr double kPixelsWorthSaving = 512 * 512;

// The resolution-grown limit is capped by a number of page sizes, but the result never falls below
// kMaxLayerBytesAt96Dpi, so a tiny page still gets that much.
int64_t MaxLayerBytes(const XPixmap& page) {
  const auto ofPages = static_cast<double>(kMaxLayerPages * std::ssize(page.Samples()));
  const double grown = std::min(ofPages, GrowLimit(kMaxLayerBytesAt96Dpi, page.Resolution().x));
  return std::max(kMaxLayerBytesAt96Dpi, static_cast<int64_t>(grown));
}

// Cuts rather than rounds: 0.5 gives 127, and only a full 1 gives 255.
int ToAlphaByte(double alpha) { return static_cast<int>(ClampToUnit(alpha) * 255); }

// Cuts down to a fifth of a pixel, so that nearby positions share one cached glyph: 0.37 becomes
// 1.85, then 1, then 0.2.
double QuantizeOffset(double offset) {
  return static_cast<int>(ClampToUnit(offset) * kSubPixelSteps) / kSubPixelSteps;
}

}  // namespace

XMDrawingContext::XMDrawingContext(XPixmap& target)
    : maxLayerBytes_(MaxLayerBytes(target)),
      budget_(GrowLimit(kMaxPaintWorkAt96Dpi, target.Resolution().x), XErrXmlSyntax),
      edges_(budget_, target.Resolution().x) {
  // The bottom entry paints straight into the target, which must outlive this context. PopClip
  // never removes it.
  stack_.push_back({target.Bounds(), &target});
}

void XMDrawingContext::FillPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                                const XColor& color) {
  edges_.Reset(Top().scissor);
  FlattenFillPath(path, ctm, edges_);
  PaintEdges(rule, color);
}

void XMDrawingContext::StrokePath(const XPathData& path, const XStrokeState& stroke,
                                  const XMatrix& ctm, const XColor& color) {
  edges_.Reset(Top().scissor);
  FlattenStrokePath(path, stroke, ctm, edges_);
  PaintEdges(XFillRule::NonZero, color);
}

void XMDrawingContext::PaintEdges(XFillRule rule, const XColor& color) {
  const XColorBytes bytes = ToColorBytes(color, *Top().destination);
  ScanEdges(rule, *Top().destination, &bytes);
}

void XMDrawingContext::ScanEdges(XFillRule rule, XPixmap& destination, const XColorBytes* color) {
  const int64_t painted = converter_.ScanConvertAA(edges_, rule, destination, color);
  budget_.Spend(paint_cost::kFilledPixel * static_cast<double>(painted));
}

void XMDrawingContext::FillText(const XText& text, const XMatrix& ctm, const XColor& color) {
  const XColorBytes bytes = ToColorBytes(color, *Top().destination);
  DrawText(text, ctm, *Top().destination, &bytes);
}

/// Draws in `color`, or into the mask `destination` when that is null.
void XMDrawingContext::DrawText(const XText& text, const XMatrix& ctm, XPixmap& destination,
                                const XColorBytes* color) {
  const XIntRect scissor = Top().scissor;
  if (!scissor.HasPixels()) return;
  XMatrix matrix = ConcatMatrix(text.GetMatrix(), ctm);
  std::optional<XPixmap> uncached;
  for (const XTextItem& item : text.items) {
    if (!text.font->HasGlyph(item.glyphId)) continue;
    const XPoint origin = TransformPoint(ctm, item.origin);
    const int x = FloorToInt(origin.x, INT_MAX);
    const int y = FloorToInt(origin.y, INT_MAX);
    // The whole pixel goes to DrawGlyph and only the fraction into the matrix, so the cached glyph
    // does not depend on where on the page it stands.
    matrix.e = QuantizeOffset(origin.x - x);
    matrix.f = QuantizeOffset(origin.y - y);
    if (const XPixmap* glyph = text.font->RenderGlyphCached(item.glyphId, matrix, uncached)) {
      budget_.Spend(paint_cost::kGlyphPixel * glyph->Width() * glyph->Height());
      DrawGlyph(destination, scissor, *glyph, x, y, color);
      continue;
    }

    // Without a rendered glyph, the outline is placed at its exact origin. It is then already in
    // device space, which is why it is flattened with a default matrix.
    matrix.e = origin.x;
    matrix.f = origin.y;
    if (const std::optional<XPathData> outline = text.font->GlyphOutline(item.glyphId, matrix)) {
      const XColorBytes opaque = ToColorBytes({}, destination);
      edges_.Reset(scissor);
      FlattenFillPath(*outline, {}, edges_);
      ScanEdges(XFillRule::NonZero, destination, color ? color : &opaque);
    }
  }
}

void XMDrawingContext::FillShade(const XShade& shade, const XMatrix& ctm, double alpha,
                                 XBrushTarget) {
  PaintShade(shade, ctm, *Top().destination, Top().scissor, ToAlphaByte(alpha), budget_);
}

void XMDrawingContext::FillImage(const XImage& image, const XMatrix& ctm, double alpha) {
  XPixmap& destination = *Top().destination;
  const XIntRect scissor = Top().scissor;
  // The margin of a pixel serves the early exit and the cost estimate alone; painting is limited
  // by the scissor.
  const XRect bounds = ExpandRect(TransformRect(ctm, XRect::Unit()), 1);
  const XIntRect visible = IntersectIntRect(RectToIntRect(bounds), scissor);
  if (!visible.HasPixels()) return;
  budget_.Spend(paint_cost::kImagePixel * visible.Area());
  const double passCost =
      paint_cost::kImageByte * static_cast<double>(image.GetPixmap().Samples().size());

  // A gray image is painted onto any destination as it is.
  const XPixmap* source = &image.GetPixmap();
  // Owns the converted pixels that `source` may point to, so it has to live until the last band is
  // painted.
  std::optional<XPixmap> converted;
  if (source->ColorSpace() != destination.ColorSpace() &&
      source->ColorSpace() != &GetDeviceGray()) {
    budget_.Spend(passCost);
    source = &converted.emplace(ConvertPixmap(*source, *destination.ColorSpace()));
  }

  // Reaching the image's own size along one axis is enough to skip the reduction: 200 by 200
  // pixels drawn at 300 by 50 go straight to PaintImage.
  if (Length({ctm.a, ctm.b}) >= source->Width() || Length({ctm.c, ctm.d}) >= source->Height()) {
    return PaintImage(destination, scissor, *source, ctm, ToAlphaByte(alpha));
  }
  // Of an upright image only what shows is reduced, in bands that stay in the processor's cache.
  const bool isUpright = ctm.b == 0 && ctm.c == 0;
  budget_.Spend(isUpright ? passCost * std::min(visible.Area() / bounds.Area(), 1.0) : passCost);
  const int bandHeight = isUpright ? kImageBandHeight : scissor.Height();
  // A scissor of 1000 rows from 0 gives eight bands, the last of 104 rows. All have the same left
  // and right limits, so scaleCache_ can reuse the column weights. An image that is not upright
  // takes a single round.
  for (int top = scissor.y0; top < scissor.y1; top += bandHeight) {
    const XIntRect band =
        IntersectIntRect(scissor, {scissor.x0, top, scissor.x1, top + bandHeight});
    if (const auto scaled = TransformPixmap(*source, ctm, alpha == 1, band, &scaleCache_)) {
      PaintImage(destination, band, scaled->pixmap, scaled->matrix, ToAlphaByte(alpha));
    }
  }
}

// Searches the whole stack, since clips and layers may lie above the opacity mask.
bool XMDrawingContext::WantsImagesAtDrawnSize() const {
  return std::none_of(stack_.begin(), stack_.end(),
                      [](const XRasterState& state) { return state.role == XRole::OpacityMask; });
}

// Shares the destination below and has no mask, so PopClip merely drops it. The box replaces the
// current scissor without being intersected with it here.
void XMDrawingContext::PushScissor(const XIntRect& box) {
  stack_.push_back({box, Top().destination, Top().layerBytes});
}

// `layerBytes` is a running total over the open layers: a box of 1000 by 1000 adds 5,000,000 to
// what lies below. The limit is checked before anything is allocated.
XMDrawingContext::XRasterState& XMDrawingContext::PushLayer(const XColorSpace* colorSpace,
                                                            const XIntRect& box) {
  const double layerBytes = static_cast<double>(Top().layerBytes) + kLayerPixelBytes * box.Area();
  if (layerBytes > static_cast<double>(maxLayerBytes_)) throw XErrPixmapAlloc;
  budget_.Spend(paint_cost::kLayerPixel * box.Area());
  stack_.push_back(
      {box, nullptr, static_cast<int64_t>(layerBytes), NewPixmapWithBbox(colorSpace, box)});
  // The layer lives inside the stack entry, so its address can be taken only after the push.
  Top().destination = &*Top().layer;
  return Top();
}

// The mask is allocated before the push, so that a failure there leaves the stack unchanged.
XPixmap& XMDrawingContext::PushMaskedLayer(const XIntRect& box) {
  XPixmap mask = NewPixmapWithBbox(nullptr, box);
  return PushLayer(Top().destination->ColorSpace(), box).mask.emplace(std::move(mask));
}

void XMDrawingContext::ClipPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                                const XRect& content) {
  edges_.Reset(Top().scissor);
  FlattenFillPath(path, ctm, edges_);
  const XIntRect box = edges_.Bound();
  // Even an empty box is pushed, so that the caller's PopClip has an entry to remove.
  if (!box.HasPixels() || edges_.IsRectangle()) return PushScissor(box);

  // Print drivers give a small shape a clip the size of the page, with a hole or two in it.
  if (!content.IsInfinite()) {
    const XIntRect needed = IntersectIntRect(box, RectToIntRect(ExpandRect(content, 2)));
    // With a box of 1000 by 1000 and 500 by 500 needed, 750,000 pixels are saved, more than
    // 262,144, so the path is flattened again within the smaller box.
    if (box.Area() - needed.Area() > kPixelsWorthSaving) {
      edges_.Reset(needed);
      FlattenFillPath(path, ctm, edges_);
    }
  }
  ScanEdges(rule, PushMaskedLayer(edges_.Bound()), nullptr);
}

void XMDrawingContext::ClipStrokePath(const XPathData& path, const XStrokeState& stroke,
                                      const XMatrix& ctm) {
  edges_.Reset(Top().scissor);
  FlattenStrokePath(path, stroke, ctm, edges_);
  ScanEdges(XFillRule::NonZero, PushMaskedLayer(edges_.Bound()), nullptr);
}

void XMDrawingContext::ClipText(const XText& text, const XMatrix& ctm) {
  const XIntRect box = IntersectIntRect(RectToIntRect(BoundText(text, ctm)), Top().scissor);
  // The layer is pushed while the arguments are evaluated, so DrawText already sees `box` as the
  // scissor.
  DrawText(text, ctm, PushMaskedLayer(box), nullptr);
}

void XMDrawingContext::PopClip() {
  if (stack_.size() == 1) return;
  const XRasterState& clip = Top();
  XPixmap& below = *stack_[stack_.size() - 2].destination;
  // Must come before the pop, which destroys both the layer and its mask.
  if (clip.mask) PaintPixmapWithMask(below, *clip.layer, *clip.mask);
  stack_.pop_back();
}

void XMDrawingContext::BeginMask(const XRect& area) {
  PushLayer(&GetDeviceGray(), IntersectIntRect(RectToIntRect(area), Top().scissor)).role =
      XRole::Mask;
}

/// From here on the mask is a clip like any other.
void XMDrawingContext::EndMask() {
  if (Top().role != XRole::Mask) return;
  // Taken from the gray layer before the pop frees it. The next layer then gets its colour space
  // from the entry below.
  XPixmap mask = NewAlphaFromGray(*Top().destination);
  stack_.pop_back();
  const XIntRect box = mask.Bounds();
  XRasterState& shown = PushLayer(Top().destination->ColorSpace(), box);
  shown.mask = std::move(mask);
  shown.role = XRole::OpacityMask;
}

void XMDrawingContext::EndOpacityMask() {
  if (Top().role == XRole::OpacityMask) PopClip();
}

void XMDrawingContext::BeginTile(const XTile& tile) {
  // Not cut to the scissor, because a cell that lies outside it can still have copies that show.
  const XIntRect box = RectToIntRect(TransformRect(tile.ctm, tile.view));
  XRasterState& state = PushLayer(Top().destination->ColorSpace(), box);
  state.tile = tile;
  state.role = XRole::Tile;
}

/// The copies land on whole pixels.
void XMDrawingContext::EndTile() {
  if (Top().role != XRole::Tile) return;
  const XTile tile = Top().tile;
  XPixmap cell = std::move(*Top().layer);
  stack_.pop_back();

  // Keeps the scale and turn of the tile but starts from the cell's whole-pixel position, so the
  // copy at column 0, row 0 lands where the cell was drawn.
  XMatrix placement = tile.ctm;
  placement.e = cell.X();
  placement.f = cell.Y();
  const XIntRect cells = CellsCovering(tile.view, tile.area);
  const double cellPixels = std::min(cell.Bounds().Area(), Top().scissor.Area());
  // A hundred cells of 50 by 50 pixels cost 100 * (20 + 2 * 2500) = 502,000, charged before the
  // first copy.
  budget_.Spend(cells.Area() * (paint_cost::kCell + paint_cost::kCellPixel * cellPixels));
  // The test on the columns spares a long run of empty rows when there are none.
  for (int row = cells.y0; row < cells.y1 && cells.x0 < cells.x1; ++row) {
    for (int column = cells.x0; column < cells.x1; ++column) {
      // Worked out afresh from column and row, so rounding does not add up: at steps of 12.5
      // pixels, column 2 lies exactly 25 from the first.
      const XPoint place =
          TransformPoint(placement, {column * tile.view.Width(), row * tile.view.Height()});
      cell.SetPosition(ClampToInt(place.x), ClampToInt(place.y));
      PaintPixmapInRect(*Top().destination, cell, Top().scissor);
    }
  }
}

}  // namespace inkvale
