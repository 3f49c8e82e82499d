// The device that draws one page onto a cairo PDF surface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.h"
#include "base/work_budget.h"
#include "graphics/drawing_context.h"
#include "output/pdf/cairo_fonts.h"
#include "output/pdf/cairo_images.h"
#include "output/pdf/cairo_support.h"
#include "output/pdf/structure/pdf_structure.h"

namespace inkvale {

/// Vector content stays vector: masks become groups, and the cell of a tile a recorded pattern.
/// Throws XErrXmlSyntax when they nest deeper than kMaxPdfGroupDepth, and XErrPixmapAlloc
/// beyond kMaxPdfPageOperations.
class XCairoDrawingContext final : public XDrawingContext {
 public:
  /// All of them belong to the export and outlive the page.
  XCairoDrawingContext(cairo_surface_t* surface, XCairoFonts& fonts, XCairoImages& images,
                       XPdfStructure& structure);

  /// Ends the page. Throws XErrOutputOpen if the output has failed, and if only the page's drawing
  /// has, XErrPixmapAlloc for want of memory or else XErrImageSurface.
  void ShowPage();

  void FillPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                const XColor& color) override;
  void StrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                  const XColor& color) override;
  void FillText(const XText& text, const XMatrix& ctm, const XColor& color) override;
  void FillShade(const XShade& shade, const XMatrix& ctm, double alpha,
                 XBrushTarget target) override;
  void FillImage(const XImage& image, const XMatrix& ctm, double alpha) override;
  int64_t MaxImageBytes() const override;
  bool WantsBgrImages() const override { return true; }
  double ImageEncodingCost() const override { return images_.EncodingCost(); }

  void ClipPath(const XPathData& path, XFillRule rule, const XMatrix& ctm,
                const XRect& content) override;
  void ClipStrokePath(const XPathData& path, const XStrokeState& stroke,
                      const XMatrix& ctm) override;
  void ClipText(const XText& text, const XMatrix& ctm) override;
  void PopClip() override;

  void BeginMask(const XRect& area) override;
  void EndMask() override;
  void EndOpacityMask() override;

  std::optional<XMatrix> ChooseCell(const XTile& tile) const override;
  void BeginTile(const XTile& tile) override;
  void EndTile() override;

  void AddDestination(std::string_view name, int pageIndex, XPoint point) override;
  bool WantsLinks() const override { return true; }

 private:
  /// What is drawn on: the page, or the cell of an open tile.
  struct Canvas {
    XCairoContext cairo;
    /// From the device to this surface.
    XMatrix fromDevice;
    XRect bounds;
  };

  /// cairo cannot clip to a stroke, so the brush that follows is stroked along it instead.
  struct PendingStroke {
    XPathData path;
    XStrokeState stroke;
    XMatrix ctm;
    size_t clipDepth;
  };

  cairo_t* Cairo() const { return canvases_.back().cairo.get(); }
  XMatrix ToSurface(const XMatrix& ctm) const {
    return ConcatMatrix(ctm, canvases_.back().fromDevice);
  }

  void AddCanvas(cairo_surface_t* surface, const XMatrix& fromDevice);
  void CheckStatus(cairo_t* cairo) const;
  void CountShape();
  void SpendOnPoints(const XPathData& path);
  void CoverSurface();
  void SetSourceColor(const XColor& color);
  void PushClip(size_t pointCount);
  void ClipToCurrentPath(XFillRule rule);
  void Stroke(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm);
  void PaintPattern(cairo_pattern_t* pattern, XBrushTarget target);
  void PaintThroughStroke(cairo_pattern_t* pattern);
  void PaintTile(cairo_surface_t* cell, const XMatrix& placement, const XTile& tile);
  struct CairoFont {
    cairo_font_face_t* face = nullptr;
    cairo_matrix_t matrix{};
  };

  bool PlaceGlyphs(const XText& text, const XMatrix& matrix, CairoFont& font);
  void PlaceCharacters(const XText& text, const XMatrix& matrix, std::span<int> guessed);
  static void SetFont(cairo_t* cairo, const CairoFont& font);
  static void ShowGlyphs(cairo_t* cairo, std::span<const cairo_glyph_t> glyphs,
                         std::string_view text, std::span<const cairo_text_cluster_t> clusters);
  void BatchGlyphs(const CairoFont& font, const std::array<double, 4>& rgba);
  /// Shows the glyphs held back. Everything that draws, or changes how later drawing falls, calls
  /// this first.
  void FlushGlyphs();
  void EmitGlyphOutlines(const XText& text, const XMatrix& matrix);
  void StrokeBold(const XText& text);
  void CountGroup();

  cairo_surface_t* output_;
  XCairoFonts& fonts_;
  XCairoImages& images_;
  XPdfStructure& structure_;
  std::vector<Canvas> canvases_;
  /// The open tiles, innermost last. Only one that repeats a drawing has a canvas.
  std::vector<XTile> tiles_;
  std::vector<PendingStroke> strokes_;
  /// For each open clip, its points and those of the clips around it.
  std::vector<size_t> clipPoints_{0};
  int shapeCount_ = 0;
  XWorkBudget budget_{kMaxPdfPageOperations, XErrPixmapAlloc};
  /// The open masks, innermost last; null while a mask itself is being drawn.
  std::vector<XCairoPattern> masks_;
  /// The run that PlaceGlyphs has prepared, and the size of its em on the surface.
  std::vector<cairo_glyph_t> glyphs_;
  double emSize_ = 0;
  /// The characters of the run's glyphs in UTF-8, and which of them each glyph shows: a cluster
  /// takes the next of its bytes and of the glyphs. Both are empty when the markup gives none, or
  /// when the glyphs show the characters that cairo writes for them unasked.
  std::string text_;
  std::vector<cairo_text_cluster_t> clusters_;
  /// Opaque runs in one font, size and colour on one canvas, held back to go to cairo together.
  /// Either all of them have their characters, or none.
  struct GlyphBatch {
    cairo_t* cairo = nullptr;
    CairoFont font;
    std::array<double, 4> rgba{};
    std::vector<cairo_glyph_t> glyphs;
    std::string text;
    std::vector<cairo_text_cluster_t> clusters;
  };
  /// A batch of this many glyphs is shown, which bounds what it holds beside cairo's own copy.
  static constexpr size_t kBatchGlyphs = 4096;
  GlyphBatch batch_;
};

}  // namespace inkvale
