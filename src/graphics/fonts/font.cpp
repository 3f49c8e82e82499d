#include "graphics/fonts/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H

#include "base/error.h"
#include "base/limits.h"
#include "base/numbers.h"

namespace inkvale {
namespace {

/// The face stays at this many pixels per em, and FreeType's transform scales it from there.
constexpr int kLoadSize = 1024;
/// FreeType's coordinates are in 64ths of a pixel.
constexpr double kSubPixels = 64;
/// Glyphs above this size in pixels are filled as paths.
constexpr double kLargestBitmapSize = 256;
/// Beyond this scale FreeType's 32-bit coordinates would overflow.
constexpr double kLargestLoadScale = 16384;

constexpr double kBitmapSlant = 0.3f;
constexpr double kOutlineSlant = 0.36397f;  // tan 20 degrees

struct XCharmapId {
  int platform, encoding;
};

/// Full Unicode, the Basic Multilingual Plane, four East Asian code pages, Symbol, Mac Roman.
constexpr XCharmapId kPreferredCharmaps[] = {{3, 10}, {3, 1}, {3, 5}, {3, 4},
                                             {3, 3},  {3, 2}, {3, 0}, {1, 0}};

/// What FreeType's face holds, beside the file. TrueType and CFF are read where they lie, CFF with
/// a table entry for each glyph; other formats, such as Type 1, are copied and decrypted first.
int64_t FaceBytes(const XFreeTypeFace& face) {
  const std::string_view format = FT_Get_Font_Format(face.Get());
  if (format == "TrueType") return kOpenFaceBytes;
  if (format == "CFF") return kOpenFaceBytes + kCffFaceBytesPerGlyph * face->num_glyphs;
  return kOpenFaceBytes + kCopiedFaceRatio * static_cast<int64_t>(face.FileBytes());
}

FT_Pos ToSubPixels(double value) { return ClampToInt(value * kSubPixels); }

XRect ControlBox(const FT_Outline& outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  return {static_cast<double>(box.xMin) / kSubPixels, static_cast<double>(box.yMin) / kSubPixels,
          static_cast<double>(box.xMax) / kSubPixels, static_cast<double>(box.yMax) / kSubPixels};
}

/// Collects a FreeType outline into a path.
class XOutlineReader {
 public:
  /// `placement` maps the outline's pixels to the path's space.
  static std::optional<XPathData> Read(FT_Outline& outline, const XMatrix& placement) {
    static constexpr FT_Outline_Funcs kCallbacks = {
        &Add<&XPathData::MoveTo>, &Add<&XPathData::LineTo>, &AddConic, &AddCubic, 0, 0};
    XOutlineReader reader(placement);
    const FT_Error failed = FT_Outline_Decompose(&outline, &kCallbacks, &reader);
    reader.error_.ThrowIfAny();
    if (failed) return std::nullopt;
    reader.path_.ClosePath();
    return std::move(reader.path_);
  }

 private:
  explicit XOutlineReader(const XMatrix& placement) : placement_(placement) {}

  template <auto Command, class... Points>
  static int Call(void* user, const Points*... points) {
    auto& self = *static_cast<XOutlineReader*>(user);
    return self.error_.Try([&] { (self.path_.*Command)(self.Place(*points)...); }) ? 0 : 1;
  }

  template <auto Command>
  static int Add(const FT_Vector* to, void* user) {
    return Call<Command>(user, to);
  }

  static int AddConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    return Call<&XPathData::QuadraticTo>(user, control, to);
  }

  static int AddCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    return Call<&XPathData::CurveTo>(user, c1, c2, to);
  }

  XPoint Place(const FT_Vector& v) const {
    const XPoint point{static_cast<double>(v.x), static_cast<double>(v.y)};
    return TransformPoint(placement_, point / kSubPixels);
  }

  XMatrix placement_;
  XPathData path_;
  XFirstError error_;
};

/// FreeType's y axis points up and the device's down, so the rows change places.
XPixmap NewPixmapFromFtBitmap(int left, int top, const FT_Bitmap& bitmap) {
  XPixmap pixmap(nullptr, bitmap.width, bitmap.rows, XInitialSamples::Undefined);
  pixmap.SetPosition(left, top - pixmap.Height());
  for (int row = 0; row < pixmap.Height(); ++row) {
    const ptrdiff_t sourceRow = pixmap.Height() - 1 - row;
    std::copy_n(bitmap.buffer + sourceRow * bitmap.pitch, bitmap.width, pixmap.Row(row));
  }
  return pixmap;
}

}  // namespace

XFont::XFont(XFreeTypeFace face, XFontStyle style) : face_(std::move(face)), style_(style) {
  const auto inEms = [&](FT_Pos units) { return static_cast<double>(units) / face_->units_per_EM; };
  ascender_ = inEms(face_->ascender);
  descender_ = inEms(face_->descender);
  const FT_BBox& box = face_->bbox;
  faceBox_ = AllowForStyle({inEms(box.xMin), inEms(box.yMin), inEms(box.xMax), inEms(box.yMax)});

  if (FT_Set_Char_Size(face_.Get(), kLoadSize * 64, kLoadSize * 64, 72, 72)) throw XErrFontFace;
  const auto glyphCount = static_cast<size_t>(face_->num_glyphs);
  heldBytes_ = FaceBytes(face_) +
               static_cast<int64_t>(glyphCount * (sizeof(float) + sizeof(int) + sizeof(XRect)));
  charge_.Grow(heldBytes_);
  SelectFontCharmap();
  for (char32_t c = 0; c < latinGlyphs_.size(); ++c) latinGlyphs_[c] = LookUpGlyph(c);
  advances_.assign(glyphCount, -1);
  pointCounts_.assign(glyphCount, kNotLoaded);
  glyphBoxes_.assign(glyphCount, XRect::Infinite());
}

void XFont::SelectFontCharmap() {
  for (const XCharmapId wanted : kPreferredCharmaps) {
    for (FT_CharMap charmap : std::span(face_->charmaps, face_->num_charmaps)) {
      if (charmap->platform_id == wanted.platform && charmap->encoding_id == wanted.encoding) {
        FT_Set_Charmap(face_.Get(), charmap);
        return;
      }
    }
  }
}

int XFont::LookUpGlyph(char32_t character) const {
  FT_UInt glyphId = FT_Get_Char_Index(face_.Get(), character);
  // A symbol font keeps its characters in the private use area.
  const FT_CharMapRec* charmap = face_->charmap;
  if (glyphId == 0 && charmap && charmap->platform_id == 3 && charmap->encoding_id == 0) {
    glyphId = FT_Get_Char_Index(face_.Get(), character | 0xF000);
  }
  return static_cast<int>(glyphId);
}

float XFont::LoadAdvance(int glyphId, FT_Int32 layout) const {
  FT_Fixed units = 0;
  if (FT_Get_Advance(face_.Get(), glyphId, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_TRANSFORM | layout,
                     &units)) {
    return 0;
  }
  // Rounded as FreeType would at one pixel per em, without setting the face to that size.
  const FT_Fixed scale = FT_DivFix(64, face_->units_per_EM);
  return static_cast<float>(FT_MulDiv(units, scale, 64)) / 65536;
}

int XFont::LoadPointCount(int glyphId) {
  const FT_Outline* outline = LoadOutline(glyphId, {}, {0, 0});
  if (!outline) return kDamaged;
  const XRect box = ControlBox(*outline);
  largestOutline_ = {std::max(largestOutline_.x, box.Width()),
                     std::max(largestOutline_.y, box.Height())};
  return outline->n_points;
}

/// FreeType's glyph slot keeps the last bitmap that it rendered until it loads another glyph.
void XFont::DropLargeGlyph() {
  FT_Bitmap& bitmap = face_->glyph->bitmap;
  const auto bytes = static_cast<int64_t>(bitmap.rows) * std::abs(bitmap.pitch);
  if (bytes > kMaxKeptGlyphBitmapBytes) FT_Bitmap_Done(face_->glyph->library, &bitmap);
}

FT_Outline* XFont::LoadOutline(int glyphId, XMatrix matrix, Simulation simulation) {
  if (style_.italic) matrix = ConcatMatrix(ShearMatrix(simulation.slant, 0), matrix);
  // Dividing by kLoadSize and going to 16.16 fixed point is one multiplication by 64.
  FT_Matrix linear{ToSubPixels(matrix.a), ToSubPixels(matrix.c), ToSubPixels(matrix.b),
                   ToSubPixels(matrix.d)};
  FT_Vector offset{ToSubPixels(matrix.e), ToSubPixels(matrix.f)};
  FT_Set_Transform(face_.Get(), &linear, &offset);
  if (FT_Load_Glyph(face_.Get(), glyphId, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) ||
      face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    return nullptr;
  }
  FT_Outline* outline = &face_->glyph->outline;
  if (outline->n_points > chargedPoints_) {
    charge_.Grow(kGlyphLoaderBytesPerPoint * (outline->n_points - chargedPoints_));
    chargedPoints_ = outline->n_points;
  }
  if (style_.bold && simulation.weight > 0) {
    const double strength = MatrixExpansion(matrix) * simulation.weight;
    FT_Outline_Embolden(outline, ToSubPixels(strength));
    FT_Outline_Translate(outline, ToSubPixels(-strength / 2), ToSubPixels(-strength / 2));
  }
  return outline;
}

XRect XFont::BoundGlyph(int glyphId, const XMatrix& matrix) {
  return TransformRect(matrix, GlyphBox(glyphId));
}

const XRect& XFont::GlyphBox(int glyphId) {
  if (glyphId < 0 || static_cast<size_t>(glyphId) >= glyphBoxes_.size()) return faceBox_;
  XRect& box = glyphBoxes_[glyphId];
  if (box.IsInfinite()) box = MeasureGlyph(glyphId);
  return box;
}

XRect XFont::MeasureGlyph(int glyphId) {
  const FT_Outline* outline = LoadOutline(glyphId, ScaleMatrix(kLoadSize, kLoadSize), {0, 0});
  if (!outline || outline->n_points == 0) return {};
  const XMatrix toEms = ScaleMatrix(1.0 / kLoadSize, 1.0 / kLoadSize);
  return AllowForStyle(TransformRect(toEms, ControlBox(*outline)));
}

/// Widens an undistorted box by the most that the simulated styles can add to it.
XRect XFont::AllowForStyle(XRect box) const {
  if (style_.italic) box = UnionRect(box, TransformRect(ShearMatrix(kOutlineSlant, 0), box));
  return style_.bold ? ExpandRect(box, kBoldWeight / 2) : box;
}

std::optional<XPathData> XFont::GlyphOutline(int glyphId, const XMatrix& matrix) {
  const double excess = std::max(1.0, MatrixMaxExpansion(matrix) / kLargestLoadScale);
  const XMatrix loaded{matrix.a / excess, matrix.b / excess, matrix.c / excess, matrix.d / excess};
  FT_Outline* outline = LoadOutline(glyphId, loaded, {kOutlineSlant, kBoldWeight});
  if (!outline) return std::nullopt;
  return XOutlineReader::Read(*outline, {excess, 0, 0, excess, matrix.e, matrix.f});
}

std::optional<XPixmap> XFont::RenderGlyph(int glyphId, const XMatrix& matrix) {
  const FT_Outline* outline = LoadOutline(glyphId, matrix, {kBitmapSlant, kBoldWeight});
  if (!outline) return std::nullopt;
  const XRect box = ControlBox(*outline);
  if (std::max(box.Width(), box.Height()) > kMaxGlyphBitmapSide) return std::nullopt;
  FT_GlyphSlot slot = face_->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) ||
      slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
    return std::nullopt;
  }
  XPixmap glyph = NewPixmapFromFtBitmap(slot->bitmap_left, slot->bitmap_top, slot->bitmap);
  DropLargeGlyph();
  return glyph;
}

const XPixmap* XFont::RenderGlyphCached(int glyphId, XMatrix matrix,
                                        std::optional<XPixmap>& uncached) {
  if (std::abs(Determinant(matrix)) > kLargestBitmapSize * kLargestBitmapSize ||
      MatrixMaxExpansion(matrix) > kMaxGlyphBitmapSide) {
    return nullptr;
  }
  const XGlyphCacheKey key(glyphId, matrix);
  if (const XPixmap* cached = glyphCache_.Find(key)) return cached;

  // Render at exactly the offset that the key stands for.
  matrix.e = key.subPixelX / 256.0;
  matrix.f = key.subPixelY / 256.0;
  std::optional<XPixmap> glyph = RenderGlyph(glyphId, matrix);
  return glyph ? &glyphCache_.Insert(key, std::move(*glyph), uncached) : nullptr;
}

}  // namespace inkvale
