// The device that reads the text of a page, and finds its spaces and lines from where glyphs stand.
#pragma once

#include <optional>
#include <span>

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
    const XText& text;
    XTextStyle style;
    /// From em units, with y up, to the device, without a translation.
    XMatrix glyphMatrix;
    /// The baseline's direction on the device, of length 1.
    XPoint direction;

    /// The device box of a stretch of the line, in ems from `origin`.
    XRect Box(XPoint origin, double from, double to) const;
  };

  /// A glyph on the device: where it begins, and where one that followed it would.
  struct Place {
    XPoint start, end;
  };

  void ExtractText(const XText& text, const XMatrix& ctm);
  void SeparateFromPrevious(const Run& run, const Place& place);
  void AddGlyph(const Run& run, std::span<const XTextItem> items, const XRect& box);
  void AddCharExpandingLigatures(const Run& run, const XTextItem& item, const XRect& box);
  void StartNewLine();

  XTextPage page_;
  XTextLine line_;
  std::optional<Place> previous_;
  int lastCharacter_ = ' ';
};

}  // namespace inkvale
