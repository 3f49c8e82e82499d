#include "output/pdf/cairo_device.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/memory_budget.h"
#include "base/numbers.h"
#include "base/utf8.h"
#include "output/pdf/cairo_gradient.h"
#include "output/pdf/cairo_path.h"

namespace inkvale {
namespace {

/// The lean of simulated italic: the sine of 20 degrees.
constexpr double kItalicSlant = 0.342;
/// FreeType fails on sizes far outside of these, in points; such text is drawn as paths.
constexpr double kSmallestFontSize = 1e-4;
constexpr double kLargestFontSize = 8192;

void SetFillRule(cairo_t* cairo, XFillRule rule) {
  cairo_set_fill_rule(
      cairo, rule == XFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

/// In points. Its units, and what lies around it, have to fit cairo's coordinates.
constexpr double kLargestCell = 32768;

XRect ClipExtents(cairo_t* cairo) {
  XRect extents;
  cairo_clip_extents(cairo, &extents.x0, &extents.y0, &extents.x1, &extents.y1);
  return extents;
}

/// Two lines without area, beyond opposite corners of `box`: they add to a path nothing but size.
void EmitLinesAround(cairo_t* cairo, const XRect& box) {
  const XRect around = ExpandRect(box, 2);
  for (const XPoint corner : {around.TopLeft(), XPoint{around.x1, around.y1}}) {
    cairo_move_to(cairo, corner.x, corner.y);
    cairo_rel_line_to(cairo, 1, 1);
  }
}

size_t CountOutlinePoints(const XText& text) {
  size_t count = 0;
  for (const XTextItem& item : text.items) {
    count += text.font->CountPoints(item.glyphId).value_or(0);
  }
  return count;
}

/// cairo repeats a recording at a whole number of its units, so the cell is scaled to one. In
/// sixteenths of a point, most cells need no stretch that a reader would have to round.
XPoint ComputeTileScale(const XTile& tile) {
  const auto unitsFor = [&](XPoint side) {
    return std::max(std::round(16 * Length(TransformVector(tile.ctm, side))), 4.0);
  };
  return {unitsFor({tile.view.Width(), 0}), unitsFor({0, tile.view.Height()})};
}

/// From the units of a surface of that size to the device, when it shows the tile's first cell.
XMatrix PlaceCell(const XTile& tile, XPoint size) {
  return ConcatMatrix(ScaleMatrix(tile.view.Width() / size.x, tile.view.Height() / size.y),
                      TranslateMatrix(tile.view.x0, tile.view.y0), tile.ctm);
}

/// Writes a character in UTF-8 and returns the position after it. cairo refuses a text that holds
/// a surrogate or a noncharacter, so that becomes U+FFFD.
char* AppendCharacter(char* out, char32_t c) {
  if (c < 0x80) {
    *out = static_cast<char>(c);
    return out + 1;
  }
  return EncodeUtf8Rune(out, IsInterchangeable(c) ? c : kReplacementCharacter);
}

/// Where cairo is to draw the item's glyph on the surface: nowhere when the font lacks the glyph or
/// it lies beyond cairo's coordinates.
std::optional<XPoint> PlaceGlyph(const XText& text, const XTextItem& item, const XMatrix& matrix) {
  const XPoint origin = TransformPoint(matrix, item.origin);
  if (!text.font->CountPoints(item.glyphId).has_value() ||
      std::abs(origin.x) >= kLargestCairoCoordinate ||
      std::abs(origin.y) >= kLargestCairoCoordinate) {
    return std::nullopt;
  }
  return origin;
}

bool IsSameMatrix(const cairo_matrix_t& m, const cairo_matrix_t& n) {
  return m.xx == n.xx && m.yx == n.yx && m.xy == n.xy && m.yy == n.yy && m.x0 == n.x0 &&
         m.y0 == n.y0;
}

}  // namespace

XCairoDrawingContext::XCairoDrawingContext(cairo_surface_t* surface, XCairoFonts& fonts,
                                           XCairoImages& images, XPdfStructure& structure)
    : output_(surface), fonts_(fonts), images_(images), structure_(structure) {
  AddCanvas(surface, {});
}

/// A context that cairo has failed in has failed for the page alone. Once the output's surface
/// has failed, cairo draws nothing more into it.
void XCairoDrawingContext::CheckStatus(cairo_t* cairo) const {
  if (cairo_surface_status(output_) != CAIRO_STATUS_SUCCESS) throw XErrOutputOpen;
  const cairo_status_t status = cairo_status(cairo);
  if (status == CAIRO_STATUS_NO_MEMORY) throw XErrPixmapAlloc;
  if (status != CAIRO_STATUS_SUCCESS) throw XErrImageSurface;
}

void XCairoDrawingContext::AddCanvas(cairo_surface_t* surface, const XMatrix& fromDevice) {
  XCairoContext cairo(cairo_create(surface));
  const XRect bounds = ClipExtents(cairo.get());
  canvases_.push_back({std::move(cairo), fromDevice, bounds});
}

void XCairoDrawingContext::ShowPage() {
  FlushGlyphs();
  cairo_show_page(Cairo());
  CheckStatus(Cairo());
}

void XCairoDrawingContext::AddDestination(std::string_view name, int, XPoint point) {
  structure_.AddNamedDestination(name, point);
}

// --- Paths and clips

void XCairoDrawingContext::CountShape() {
  constexpr int kManyShapes = 997;
  budget_.Spend(pdf_cost::kShape);
  if (++shapeCount_ % kManyShapes == 0) CoverSurface();
}

/// cairo unites the boxes of all shapes on a page or in a group, in time quadratic in their number.
/// An invisible shape whose box covers them all keeps that union a single rectangle.
void XCairoDrawingContext::CoverSurface() {
  FlushGlyphs();
  const XCairoContext unclipped(cairo_create(cairo_get_group_target(Cairo())));
  EmitLinesAround(unclipped.get(), ClipExtents(unclipped.get()));
  cairo_fill(unclipped.get());
}

void XCairoDrawingContext::SpendOnPoints(const XPathData& path) {
  budget_.Spend(pdf_cost::kPathPoint * static_cast<double>(path.Points().size()));
}

void XCairoDrawingContext::SetSourceColor(const XColor& color) {
  CountShape();
  const XColorValues rgb = color.ConvertTo(GetDeviceRgb());
  cairo_set_source_rgba(Cairo(), rgb[0], rgb[1], rgb[2], color.alpha);
}

void XCairoDrawingContext::FillPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                                    const XColor& color) {
  FlushGlyphs();
  SetSourceColor(color);
  SpendOnPoints(path);
  SetFillRule(Cairo(), rule);
  EmitPath(Cairo(), path, ToSurface(ctm));
  cairo_fill(Cairo());
}

void XCairoDrawingContext::StrokePath(const XPathData& path, const XStrokeState& stroke,
                                      const XMatrix& ctm, const XColor& color) {
  FlushGlyphs();
  SetSourceColor(color);
  Stroke(path, stroke, ctm);
}

void XCairoDrawingContext::Stroke(const XPathData& path, const XStrokeState& stroke,
                                  const XMatrix& ctm) {
  SpendOnPoints(path);
  const double width = VisibleLineWidth(stroke, MatrixExpansion(ctm));
  StrokeWithSource(Cairo(), path, stroke, width, ToSurface(ctm));
}

void XCairoDrawingContext::PushClip(size_t pointCount) {
  CountShape();
  cairo_save(Cairo());
  clipPoints_.push_back(clipPoints_.back() + pointCount);
}

void XCairoDrawingContext::ClipToCurrentPath(XFillRule rule) {
  // In a cell, cairo 1.16 drops a rectangular clip that would cover the page, and aborts on one
  // that rounds to nothing in the page's units. So it must not take a clip for either.
  if (canvases_.size() > 1) EmitLinesAround(Cairo(), canvases_.back().bounds);
  SetFillRule(Cairo(), rule);
  cairo_clip(Cairo());
}

void XCairoDrawingContext::ClipPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                                    const XRect&) {
  FlushGlyphs();
  PushClip(path.Points().size());
  SpendOnPoints(path);
  EmitPath(Cairo(), path, ToSurface(ctm));
  ClipToCurrentPath(rule);
}

void XCairoDrawingContext::ClipStrokePath(const XPathData& path, const XStrokeState& stroke,
                                          const XMatrix& ctm) {
  FlushGlyphs();
  PushClip(0);
  strokes_.push_back({path, stroke, ctm, clipPoints_.size()});
}

void XCairoDrawingContext::PopClip() {
  FlushGlyphs();
  if (!strokes_.empty() && strokes_.back().clipDepth == clipPoints_.size()) strokes_.pop_back();
  clipPoints_.pop_back();
  budget_.Spend(pdf_cost::kRepeatedClipPoint * static_cast<double>(clipPoints_.back()));
  cairo_restore(Cairo());
  if (cairo_status(Cairo()) != CAIRO_STATUS_SUCCESS) PrintDiagnostic("Failed to restore\n");
  CheckStatus(Cairo());
}

// --- Text

/// Fills glyphs_ and chooses the font. Returns false when cairo cannot draw the run as text.
bool XCairoDrawingContext::PlaceGlyphs(const XText& text, const XMatrix& matrix, CairoFont& font) {
  // cairo's glyph space has y down.
  const XMatrix glyphSpace{1, 0, text.font->Style().italic ? -kItalicSlant : 0, -1};
  XMatrix fontMatrix = ConcatMatrix(glyphSpace, text.GetMatrix(), matrix);
  fontMatrix.e = fontMatrix.f = 0;
  const double size = MatrixMaxExpansion(fontMatrix);
  if (!IsWellConditioned(fontMatrix) || size < kSmallestFontSize || size > kLargestFontSize) {
    return false;
  }
  font.face = fonts_.GetFontFace(*text.font);
  if (!font.face) return false;
  budget_.Spend(pdf_cost::kScaledFont);
  emSize_ = MatrixExpansion(fontMatrix);
  font.matrix = ToCairo(fontMatrix);

  glyphs_.clear();
  // cairo writes a glyph's character where it first shows the glyph; where it shows the glyph
  // with another character later, it says so there. So a run needs no clusters where each glyph
  // shows the one character that cairo writes for it unasked. cairo writes the page's own
  // drawing in the order of the calls, but a group or a cell later.
  const std::span<int> guessed = fonts_.GetGuessedCharacters(*text.font);
  bool isGuessed = text.hasCharacters && canvases_.size() == 1 &&
                   cairo_get_group_target(Cairo()) == cairo_get_target(Cairo());
  for (const XTextItem& item : text.items) {
    const std::optional<XPoint> origin = PlaceGlyph(text, item, matrix);
    if (origin) glyphs_.push_back({static_cast<unsigned long>(item.glyphId), origin->x, origin->y});
    isGuessed = isGuessed && origin && static_cast<size_t>(item.glyphId) < guessed.size() &&
                guessed[item.glyphId] == item.unicode;
  }
  if (!fonts_.ChargeGlyphImages(text, fontMatrix)) return false;
  text_.clear();
  clusters_.clear();
  if (text.hasCharacters && !isGuessed) PlaceCharacters(text, matrix, guessed);
  return true;
}

/// Fills text_ and clusters_. Each glyph that shows other characters than cairo writes unasked is
/// forgotten in `guessed`, as cairo writes those for the glyph where it first shows it.
void XCairoDrawingContext::PlaceCharacters(const XText& text, const XMatrix& matrix,
                                           std::span<int> guessed) {
  // Unless the glyph shows the character that cairo writes for it unasked, cairo no longer does.
  const auto show = [&](int glyphId, int character) {
    if (static_cast<size_t>(glyphId) < guessed.size() && guessed[glyphId] != character) {
      guessed[glyphId] = kNoCharacter;
    }
  };
  // Room for the most that the characters can take, cut to what they take.
  text_.resize(kMaxUtf8RuneBytes * text.items.size());
  clusters_.resize(text.items.size());
  char* out = text_.data();
  cairo_text_cluster_t* cluster = nullptr;
  cairo_text_cluster_t* nextCluster = clusters_.data();
  int headGlyph = kNoGlyph;
  for (const XTextItem& item : text.items) {
    const bool isDrawn = PlaceGlyph(text, item, matrix).has_value();
    // A glyph with a character of its own begins a cluster; a further glyph of that character, or
    // a further character of that glyph, joins the cluster before it.
    const bool hasCharacter = item.unicode != kNoCharacter;
    if ((item.glyphId != kNoGlyph && hasCharacter) || !cluster) {
      *(cluster = nextCluster++) = {};
      headGlyph = item.glyphId;
      show(item.glyphId, item.unicode);
    } else {
      show(headGlyph, kNoCharacter);
      show(item.glyphId, kNoCharacter);
    }
    cluster->num_glyphs += isDrawn ? 1 : 0;
    if (hasCharacter) {
      char* end = AppendCharacter(out, static_cast<char32_t>(item.unicode));
      cluster->num_bytes += static_cast<int>(end - out);
      out = end;
    }
  }
  text_.resize(out - text_.data());
  clusters_.resize(nextCluster - clusters_.data());
  // cairo takes no cluster of neither glyphs nor characters, as only the first could be.
  if (!clusters_.empty() && clusters_.front().num_bytes == 0 && clusters_.front().num_glyphs == 0) {
    clusters_.erase(clusters_.begin());
  }
}

void XCairoDrawingContext::SetFont(cairo_t* cairo, const CairoFont& font) {
  cairo_set_font_face(cairo, font.face);
  cairo_set_font_matrix(cairo, &font.matrix);
}

/// With clusters, the PDF says which characters the glyphs show; without, cairo guesses them from
/// the font's character map.
void XCairoDrawingContext::ShowGlyphs(cairo_t* cairo, std::span<const cairo_glyph_t> glyphs,
                                      std::string_view text,
                                      std::span<const cairo_text_cluster_t> clusters) {
  const auto glyphCount = static_cast<int>(glyphs.size());
  if (clusters.empty()) return cairo_show_glyphs(cairo, glyphs.data(), glyphCount);
  cairo_show_text_glyphs(cairo, text.data(), static_cast<int>(text.size()), glyphs.data(),
                         glyphCount, clusters.data(), static_cast<int>(clusters.size()),
                         cairo_text_cluster_flags_t{});
}

void XCairoDrawingContext::EmitGlyphOutlines(const XText& text, const XMatrix& matrix) {
  for (const XTextItem& item : text.items) {
    if (!text.font->HasGlyph(item.glyphId)) continue;
    const XMatrix glyphMatrix = ConcatMatrix(text.GetMatrix(item.origin), matrix);
    if (const auto outline = text.font->GlyphOutline(item.glyphId, glyphMatrix)) {
      EmitPath(Cairo(), *outline, {});
    }
  }
}

/// The font's glyphs stay the text that a reader finds; the weight is a stroke around them, as
/// wide as a page image widens each glyph. cairo's own emboldening would make an outline font,
/// which cairo writes differently from one version to the next.
void XCairoDrawingContext::StrokeBold(const XText& text) {
  budget_.Spend(pdf_cost::kOutlinePoint * static_cast<double>(CountOutlinePoints(text)));
  cairo_save(Cairo());
  cairo_set_line_width(Cairo(), kBoldWeight * emSize_);
  cairo_set_line_join(Cairo(), CAIRO_LINE_JOIN_ROUND);
  cairo_glyph_path(Cairo(), glyphs_.data(), static_cast<int>(glyphs_.size()));
  cairo_stroke(Cairo());
  cairo_restore(Cairo());
}

void XCairoDrawingContext::FillText(const XText& text, const XMatrix& ctm, const XColor& color) {
  CountShape();
  const XColorValues rgb = color.ConvertTo(GetDeviceRgb());
  const std::array<double, 4> rgba{rgb[0], rgb[1], rgb[2], color.alpha};
  CairoFont font;
  const bool isText = PlaceGlyphs(text, ToSurface(ctm), font);
  // cairo gives each translucent call a text object of its own, so that overlapping runs darken
  // each other as they should; and a bold run is stroked too. Those go to cairo at once.
  if (isText && color.alpha == 1 && !text.font->Style().bold) return BatchGlyphs(font, rgba);

  FlushGlyphs();
  // Where the stroke of a bold run overlaps its glyphs, translucent ink would fall twice. Such a
  // run is drawn opaque in a group, which is shown at the run's opacity.
  const bool isGroup = isText && text.font->Style().bold && color.alpha < 1;
  if (isGroup) {
    budget_.Spend(pdf_cost::kGroup);
    cairo_push_group(Cairo());
    // cairo may write the group after what follows it, so the run names its characters.
    if (text.hasCharacters)
      PlaceCharacters(text, ToSurface(ctm), fonts_.GetGuessedCharacters(*text.font));
  }
  cairo_set_source_rgba(Cairo(), rgba[0], rgba[1], rgba[2], isGroup ? 1 : rgba[3]);
  if (isText) {
    SetFont(Cairo(), font);
    ShowGlyphs(Cairo(), glyphs_, text_, clusters_);
    if (text.font->Style().bold) StrokeBold(text);
  } else {
    budget_.Spend(pdf_cost::kOutlinePoint * static_cast<double>(CountOutlinePoints(text)));
    EmitGlyphOutlines(text, ToSurface(ctm));
    SetFillRule(Cairo(), XFillRule::NonZero);
    cairo_fill(Cairo());
  }
  if (isGroup) {
    cairo_pop_group_to_source(Cairo());
    cairo_paint_with_alpha(Cairo(), color.alpha);
  }
}

/// cairo writes runs that it is given together as it writes them one by one, but does much of its
/// work, such as uniting the boxes of what the page shows, once for each call.
void XCairoDrawingContext::BatchGlyphs(const CairoFont& font, const std::array<double, 4>& rgba) {
  const bool fits = batch_.cairo == Cairo() && batch_.font.face == font.face &&
                    IsSameMatrix(batch_.font.matrix, font.matrix) && batch_.rgba == rgba &&
                    batch_.clusters.empty() == clusters_.empty() &&
                    batch_.glyphs.size() < kBatchGlyphs;
  if (!fits) {
    FlushGlyphs();
    batch_.cairo = Cairo();
    batch_.font = font;
    batch_.rgba = rgba;
  }
  batch_.glyphs.insert(batch_.glyphs.end(), glyphs_.begin(), glyphs_.end());
  batch_.text += text_;
  batch_.clusters.insert(batch_.clusters.end(), clusters_.begin(), clusters_.end());
}

void XCairoDrawingContext::FlushGlyphs() {
  if (batch_.glyphs.empty() && batch_.clusters.empty()) return;
  cairo_t* cairo = batch_.cairo;
  cairo_set_source_rgba(cairo, batch_.rgba[0], batch_.rgba[1], batch_.rgba[2], batch_.rgba[3]);
  SetFont(cairo, batch_.font);
  ShowGlyphs(cairo, batch_.glyphs, batch_.text, batch_.clusters);
  batch_.glyphs.clear();
  batch_.text.clear();
  batch_.clusters.clear();
}

void XCairoDrawingContext::ClipText(const XText& text, const XMatrix& ctm) {
  FlushGlyphs();
  const size_t pointCount = CountOutlinePoints(text);
  budget_.Spend(pdf_cost::kOutlinePoint * static_cast<double>(pointCount));
  PushClip(pointCount);
  // cairo's glyph paths are not emboldened; the font's own outlines are, as in the page image.
  if (CairoFont font; !text.font->Style().bold && PlaceGlyphs(text, ToSurface(ctm), font)) {
    SetFont(Cairo(), font);
    cairo_glyph_path(Cairo(), glyphs_.data(), static_cast<int>(glyphs_.size()));
  } else {
    EmitGlyphOutlines(text, ToSurface(ctm));
  }
  ClipToCurrentPath(XFillRule::NonZero);
}

// --- Brushes

void XCairoDrawingContext::PaintPattern(cairo_pattern_t* pattern, XBrushTarget target) {
  CountShape();
  cairo_set_source(Cairo(), pattern);
  if (target == XBrushTarget::Fill) return cairo_paint(Cairo());
  const PendingStroke& pending = strokes_.back();
  Stroke(pending.path, pending.stroke, pending.ctm);
}

void XCairoDrawingContext::FillShade(const XShade& shade, const XMatrix& ctm, double alpha,
                                     XBrushTarget target) {
  FlushGlyphs();
  const XRect area = ClipExtents(Cairo());
  PaintPattern(MakeGradientPattern(shade, ToSurface(ctm), area, alpha, budget_).get(), target);
}

int64_t XCairoDrawingContext::MaxImageBytes() const {
  const XMemoryBudget* budget = XMemoryScope::Current();
  if (!budget) return kMaxImageBytes;
  return static_cast<int64_t>(static_cast<double>(budget->Left()) * kPdfImageShare);
}

void XCairoDrawingContext::FillImage(const XImage& image, const XMatrix& ctm, double alpha) {
  FlushGlyphs();
  const bool isCell = !tiles_.empty() && tiles_.back().isImage;
  // A pattern has no opacity of its own, so in a tile that goes into the pixels.
  const int pixelAlpha = isCell ? ClampToInt(alpha * 255) : 255;
  const bool isInMask = std::find(masks_.begin(), masks_.end(), nullptr) != masks_.end();
  cairo_surface_t* surface = images_.GetImageSurface(image, pixelAlpha, !isInMask && alpha == 1);

  // The surface may have fewer pixels than the image.
  const XMatrix placement = ConcatMatrix(ScaleMatrix(1.0 / cairo_image_surface_get_width(surface),
                                                     1.0 / cairo_image_surface_get_height(surface)),
                                         ctm);
  if (isCell) return PaintTile(surface, placement, tiles_.back());
  const XCairoPattern pattern(cairo_pattern_create_for_surface(surface));
  if (!PlacePattern(pattern.get(), ToSurface(placement))) return;
  CountShape();
  cairo_set_source(Cairo(), pattern.get());
  cairo_paint_with_alpha(Cairo(), alpha);
}

/// Some readers let a pattern that does not repeat spill out of a stroke, but not out of a mask.
void XCairoDrawingContext::PaintThroughStroke(cairo_pattern_t* pattern) {
  cairo_push_group(Cairo());
  PaintPattern(XCairoPattern(cairo_pattern_create_rgb(0, 0, 0)).get(), XBrushTarget::Stroke);
  const XCairoPattern stroke(cairo_pop_group(Cairo()));
  cairo_set_source(Cairo(), pattern);
  cairo_mask(Cairo(), stroke.get());
}

void XCairoDrawingContext::PaintTile(cairo_surface_t* cell, const XMatrix& placement,
                                     const XTile& tile) {
  const XCairoPattern pattern(cairo_pattern_create_for_surface(cell));
  if (!PlacePattern(pattern.get(), ToSurface(placement))) return;
  if (tile.mode != XTileMode::None) {
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  } else if (tile.target == XBrushTarget::Stroke) {
    return PaintThroughStroke(pattern.get());
  }
  PaintPattern(pattern.get(), tile.target);
}

// cairo looks through a cell at its place on the page before it writes it. It forgets masked
// content that lies off the page there, and needs each unit of the cell to be more than a sliver.
std::optional<XMatrix> XCairoDrawingContext::ChooseCell(const XTile& tile) const {
  const XPoint across = TransformVector(tile.ctm, {tile.view.Width(), 0});
  const XPoint down = TransformVector(tile.ctm, {0, tile.view.Height()});
  if (std::max(Length(across), Length(down)) > kLargestCell) return std::nullopt;
  if (tile.isImage) return tile.ctm;
  if (4 * std::abs(Cross(across, down)) < Length(across) * Length(down)) return std::nullopt;

  const XRect page = canvases_.front().bounds;
  const auto isOnPage = [&](const XMatrix& ctm) {
    return UnionRect(page, ExpandRect(TransformRect(ctm, tile.view), -1e-6)) == page;
  };
  if (isOnPage(tile.ctm)) return tile.ctm;
  const XPoint middle = tile.CellAt({page.x1 / 2, page.y1 / 2});
  for (const int row : {0, -1, 1}) {
    for (const int column : {0, -1, 1}) {
      const XMatrix ctm = tile.CellMatrix(middle.x + column, middle.y + row);
      if (isOnPage(ctm) && InvertMatrix(ctm)) return ctm;
    }
  }
  return std::nullopt;
}

void XCairoDrawingContext::BeginTile(const XTile& tile) {
  FlushGlyphs();
  if (!tile.isImage) CountGroup();
  tiles_.push_back(tile);
  if (tile.isImage) return;
  if (tile.mode == XTileMode::None) return cairo_push_group(Cairo());

  const XPoint size = ComputeTileScale(tile);
  const cairo_rectangle_t extents{0, 0, size.x, size.y};
  const XCairoSurface cell(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  AddCanvas(cell.get(), InvertMatrix(PlaceCell(tile, size)).value_or(XMatrix{}));
}

void XCairoDrawingContext::EndTile() {
  FlushGlyphs();
  if (tiles_.empty()) return;
  const XTile tile = tiles_.back();
  tiles_.pop_back();
  if (tile.isImage) return;
  if (tile.mode == XTileMode::None) {
    return PaintThroughStroke(XCairoPattern(cairo_pop_group(Cairo())).get());
  }
  const XCairoContext cell = std::move(canvases_.back().cairo);
  canvases_.pop_back();
  CheckStatus(cell.get());
  PaintTile(cairo_get_target(cell.get()), PlaceCell(tile, ComputeTileScale(tile)), tile);
}

// --- Opacity masks

void XCairoDrawingContext::CountGroup() {
  if (tiles_.size() + masks_.size() >= kMaxPdfGroupDepth) throw XErrXmlSyntax;
  budget_.Spend(pdf_cost::kGroup);
}

void XCairoDrawingContext::BeginMask(const XRect& area) {
  FlushGlyphs();
  CountGroup();
  // The groups take the size of the clip.
  ClipPath(XPathData::Rectangle(ExpandRect(area, 1)), XFillRule::NonZero, {}, area);
  masks_.emplace_back();
  cairo_push_group(Cairo());
}

void XCairoDrawingContext::EndMask() {
  FlushGlyphs();
  if (masks_.empty() || masks_.back()) return;
  masks_.back().reset(cairo_pop_group(Cairo()));
  cairo_push_group(Cairo());
}

void XCairoDrawingContext::EndOpacityMask() {
  FlushGlyphs();
  if (masks_.empty()) return;
  cairo_pop_group_to_source(Cairo());
  cairo_mask(Cairo(), masks_.back().get());
  masks_.pop_back();
  PopClip();
}

}  // namespace inkvale
