// A document font: its character map, metrics, outlines and rendered glyphs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/memory_budget.h"
#include "graphics/fonts/freetype_face.h"
#include "graphics/fonts/glyph_cache.h"
#include "graphics/path.h"
#include "graphics/pixmap.h"

namespace inkvale {

/// Styles that are simulated by distorting the outlines.
struct XFontStyle {
  bool bold = false;
  bool italic = false;
};

/// How much simulated bold widens a glyph at any size, in ems: its outline moves out by half of
/// that all round.
inline constexpr double kBoldWeight = 0.04f;

/// Metrics are in em units. A glyph's matrix maps em units, with y up, to the device. What FreeType
/// cannot load has no size and no shape; nothing here throws for that. Loading a glyph throws
/// XErrPixmapAlloc when the call has no memory left for the room that FreeType keeps for it.
class XFont {
 public:
  /// Charges what the font holds beside its file to the call's memory budget, and throws
  /// XErrPixmapAlloc when that is not left.
  XFont(XFreeTypeFace face, XFontStyle style);

  /// What the open face and the font's tables hold, beside the file and the glyph cache.
  int64_t HeldBytes() const { return heldBytes_; }

  XFontStyle Style() const { return style_; }
  double Ascender() const { return ascender_; }
  double Descender() const { return descender_; }
  /// There is an advance for each of the face's glyphs, kept at hand where the face's count is not.
  bool HasGlyph(int glyphId) const { return static_cast<size_t>(glyphId) < advances_.size(); }

  /// The points of the glyph's outline; none when it does not exist or is damaged.
  std::optional<int> CountPoints(int glyphId) {
    if (!HasGlyph(glyphId)) return std::nullopt;
    int& count = pointCounts_[glyphId];
    if (count == kNotLoaded) count = LoadPointCount(glyphId);
    return count == kDamaged ? std::nullopt : std::optional(count);
  }
  /// 0, the missing glyph, when the character map has no such character.
  int FindGlyph(char32_t character) const {
    return character < latinGlyphs_.size() ? latinGlyphs_[character] : LookUpGlyph(character);
  }

  double HorizontalAdvance(int glyphId) {
    if (!HasGlyph(glyphId)) return 0;
    float& advance = advances_[glyphId];
    if (advance < 0) advance = LoadAdvance(glyphId, FT_LOAD_DEFAULT);
    return advance;
  }

  double VerticalAdvance(int glyphId) const {
    return LoadAdvance(glyphId, FT_LOAD_VERTICAL_LAYOUT);
  }

  /// A device box around the glyph, however it is drawn.
  XRect BoundGlyph(int glyphId, const XMatrix& matrix);
  /// The same in ems, measured once.
  const XRect& GlyphBox(int glyphId);
  /// In ems, at least the width and the height of any glyph whose points were counted, in any
  /// style.
  XPoint LargestGlyphSize() const {
    return {largestOutline_.x + kItalicLean * largestOutline_.y + kBoldGrowth,
            largestOutline_.y + kBoldGrowth};
  }

  /// The outline in device space, to be filled by the non-zero rule.
  std::optional<XPathData> GlyphOutline(int glyphId, const XMatrix& matrix);

  /// The glyph's coverage, placed relative to the pixel that holds its origin; the translation of
  /// `matrix` is the offset within that pixel. Valid until the next call. Null when the glyph is
  /// too large for a bitmap or cannot be rendered: fill its outline then.
  /// A glyph too large to be worth keeping goes to `uncached`, which the caller keeps while it uses
  /// it.
  const XPixmap* RenderGlyphCached(int glyphId, XMatrix matrix, std::optional<XPixmap>& uncached);

  /// The face anew, undistorted, for a library that draws text itself.
  XFreeTypeFace NewFtFace() const { return face_.Reopen(); }

 private:
  /// How far the simulated styles go, in ems.
  struct Simulation {
    double slant;
    double weight;
  };

  static constexpr int kNotLoaded = -1;
  static constexpr int kDamaged = -2;

  void SelectFontCharmap();
  int LookUpGlyph(char32_t character) const;
  float LoadAdvance(int glyphId, FT_Int32 layout) const;
  int LoadPointCount(int glyphId);
  FT_Outline* LoadOutline(int glyphId, XMatrix matrix, Simulation simulation);
  XRect MeasureGlyph(int glyphId);
  XRect AllowForStyle(XRect box) const;
  void DropLargeGlyph();
  std::optional<XPixmap> RenderGlyph(int glyphId, const XMatrix& matrix);

  XFreeTypeFace face_;
  int64_t heldBytes_;
  /// What the face holds, and the room that FreeType keeps for the largest outline it has loaded.
  XMemoryCharge charge_;
  int chargedPoints_ = 0;
  XFontStyle style_;
  double ascender_;
  double descender_;
  XRect faceBox_;
  std::array<int, 128> latinGlyphs_{};
  /// By glyph; negative until it is loaded.
  std::vector<float> advances_;
  /// By glyph; a count, kNotLoaded or kDamaged.
  std::vector<int> pointCounts_;
  /// The widest and the tallest outline whose points were counted, in ems.
  XPoint largestOutline_{};
  static constexpr double kItalicLean = 0.4;
  static constexpr double kBoldGrowth = 0.1;
  /// By glyph; unbounded until a run first uses the glyph.
  std::vector<XRect> glyphBoxes_;
  XGlyphCache glyphCache_;
};

}  // namespace inkvale
