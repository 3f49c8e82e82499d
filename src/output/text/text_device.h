// The device that reads the text of a page, and finds its spaces and lines from where glyphs stand.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

#include "graphics/drawing_context.h"
#include "output/text/text_encoder.h"
#include "output/text/text_line.h"

namespace inkvale {

/// Text comes out in the order in which it is drawn. One device reads one page.
class XTextExtractionContext final : public XDrawingContext {
 public:
  void FillText(const XText& text, const XMatrix& ctm, const XColor&) override {
    ExtractText(text, ctm);
  }
  void ClipText(const XText& text, const XMatrix& ctm) override { ExtractText(text, ctm); }
  void IgnoreText(const XText& text, const XMatrix& ctm) override { ExtractText(text, ctm); }
  bool WantsImage(std::string_view) const override { return false; }

  /// Ends the last line.
  const XTextPage& Finish();

 private:
  /// What the glyphs of a run have in common.
  struct Run {
    Run(const XText& run, const XMatrix& ctm);

    /// The device box of a stretch of the line, in ems from `origin`: the glyph matrix's image of
    /// the stretch from the descender to the ascender. Its sums are those of TransformRect, in
    /// the same order, so that the boxes are the same to the last bit.
    XRect Box(XPoint origin, double from, double to) const {
      const XMatrix& m = glyphMatrix;
      return {std::min(m.a * from, m.a * to) + across.x0 + origin.x,
              std::min(m.b * from, m.b * to) + across.y0 + origin.y,
              std::max(m.a * from, m.a * to) + across.x1 + origin.x,
              std::max(m.b * from, m.b * to) + across.y1 + origin.y};
    }

    const XText& text;
    /// From em units, with y up, to the device, without a translation.
    XMatrix glyphMatrix;
    XTextStyle style;
    /// One em along the baseline, on the device.
    XPoint em;
    /// The baseline's direction on the device, of length 1.
    XPoint direction;
    /// A move no longer than this, squared, leaves no space.
    double adjacentSquared;
    /// The least and the most that the descender and the ascender add to a box's x and y, which
    /// are the same for every glyph.
    XRect across;
  };

  /// A glyph on the device: where it begins, and where one that followed it would.
  struct Place {
    XPoint start, end;
  };

  void ExtractText(const XText& text, const XMatrix& ctm);
  /// A run with a font, upright and from left to right, with a glyph for each character and a
  /// character for each glyph: what nearly every run is.
  static bool IsPlain(const XText& text);
  void ExtractPlainText(const Run& run, const XMatrix& ctm);
  /// Whether a glyph at `place` follows the one at `previous` without a gap, either way.
  static bool Adjoins(const Run& run, const Place& previous, const Place& place);
  void SeparateFromPrevious(const Run& run, const Place& place);
  void BreakOrSpace(const Run& run, const Place& place, XPoint move);
  // These two are inlined, so that a glyph's box goes to the line from registers: stored piece by
  // piece and read back whole, it would wait for every piece to reach the cache.
  [[gnu::always_inline]] inline void AddGlyph(const Run& run, std::span<const XTextItem> items,
                                              XRect box);
  [[gnu::always_inline]] inline void AddCharExpandingLigatures(const Run& run,
                                                               const XTextItem& item, XRect box,
                                                               bool continuesRightToLeft);
  /// Each letter takes an equal slice of the box, from the left.
  void AddLetters(const XTextStyle& style, std::string_view letters, const XRect& box);
  void StartNewLine();

  XTextPage page_;
  XTextLine line_;
  /// Of the last glyph; meaningless before the first.
  Place previous_;
  bool hasPrevious_ = false;
  int lastCharacter_ = ' ';
};

}  // namespace inkvale
