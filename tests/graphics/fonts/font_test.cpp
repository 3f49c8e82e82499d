#include "graphics/fonts/font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/limits.h"
#include "graphics/text.h"
#include "support/files.h"
#include "support/host.h"
#include "support/package_builder.h"
#include "support/printing.h"

namespace inkvale::test {
namespace {

// In DejaVu Sans, of 2048 units to the em, "I" is a bar from (201, 0) to (403, 1493), 604 wide.
constexpr double kEm = 2048;

XFont OpenFont(XFontStyle style = {}, const std::string& file = TestFont(), int faceIndex = 0) {
  const auto bytes = std::make_shared<const XBytes>(file.begin(), file.end());
  return {XFreeTypeFace(std::make_shared<XFreeTypeLibrary>(), bytes, faceIndex), style};
}

double Ink(const XPixmap& glyph) {
  return std::accumulate(glyph.Samples().begin(), glyph.Samples().end(), 0.0) / 255;
}

TEST(Font, GivesMetricsInEms) {
  XFont font = OpenFont();
  EXPECT_EQ(font.HorizontalAdvance(font.FindGlyph('I')), 604 / kEm);
  EXPECT_EQ(font.Ascender(), 1901 / kEm);
  EXPECT_NE(font.FindGlyph(U'א'), 0);
  EXPECT_EQ(font.FindGlyph(U'漢'), 0);
  EXPECT_EQ(font.HorizontalAdvance(1'000'000), 0);
  EXPECT_FALSE(font.CountPoints(1'000'000));
}

TEST(Font, RefusesWhatHasNoOutlines) {
  const std::string bitmapFont =
      "STARTFONT 2.1\nFONT f\nSIZE 8 75 75\nFONTBOUNDINGBOX 1 1 0 0\nCHARS 1\nSTARTCHAR a\n"
      "ENCODING 97\nSWIDTH 1 0\nDWIDTH 1 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\nENDFONT\n";
  EXPECT_EQ(CatchError([&] { OpenFont({}, bitmapFont); }), XErrFontFace);
  EXPECT_EQ(CatchError([&] { OpenFont({}, "not a font"); }), XErrFontFace);
  EXPECT_EQ(CatchError([&] { OpenFont({}, TestFont(), -1); }), XErrFontFace);
}

TEST(Font, OutlinesHoldAtAnySizeAndLeanToTheRight) {
  for (const double scale : {1.0, 1e6}) {
    XFont font = OpenFont();
    const XPathData bar =
        font.GlyphOutline(font.FindGlyph('I'), ScaleMatrix(kEm * scale, kEm * scale)).value();
    const XRect box = BoundPath(bar, nullptr, ScaleMatrix(1 / scale, 1 / scale));
    EXPECT_EQ(Show(box), "201,0 403,1493") << scale;
  }
  XFont italic = OpenFont({.italic = true});
  const XRect box =
      BoundPath(*italic.GlyphOutline(italic.FindGlyph('I'), ScaleMatrix(kEm, kEm)), nullptr, {});
  EXPECT_NEAR(box.x1, 403 + 0.36397 * 1493, 0.1);
  EXPECT_NEAR(box.y1, 1493, 0.1);
}

TEST(Font, RendersCoverageAboveTheBaselineAndCachesIt) {
  XFont font = OpenFont();
  std::optional<XPixmap> uncached;
  const int bar = font.FindGlyph('I');
  const XMatrix matrix = ScaleMatrix(128, -128);
  const XPixmap* glyph = font.RenderGlyphCached(bar, matrix, uncached);
  EXPECT_EQ(glyph->Bounds(), (XIntRect{12, -94, 26, 0}));
  EXPECT_NEAR(Ink(*glyph), 202.0 / 16 * 1493 / 16, 5);
  EXPECT_NE(font.RenderGlyphCached(bar, {128, 0, 0, -128, 0.2, 0}, uncached), glyph);
  EXPECT_EQ(font.RenderGlyphCached(bar, matrix, uncached), glyph);
  EXPECT_EQ(font.RenderGlyphCached(bar, ScaleMatrix(300, -300), uncached), nullptr);

  const double weight = 0.04 * 128;
  EXPECT_NEAR(Ink(*OpenFont({.bold = true}).RenderGlyphCached(bar, matrix, uncached)),
              (202.0 / 16 + weight) * (1493.0 / 16 + weight), 10);
}

TEST(Font, EmboldensAnOutlineAsMuchAsARenderedGlyph) {
  // Large glyphs are drawn from their outlines: 0.04 em wider and higher too, half on each side.
  XFont font = OpenFont({.bold = true});
  const double half = 0.02 * kEm;
  const XRect box =
      BoundPath(*font.GlyphOutline(font.FindGlyph('I'), ScaleMatrix(kEm, kEm)), nullptr, {});
  // FreeType moves points in 64ths of a pixel.
  const XRect expected{201 - half, -half, 403 + half, 1493 + half};
  EXPECT_NEAR(box.x0, expected.x0, 1.0 / 64);
  EXPECT_NEAR(box.y0, expected.y0, 1.0 / 64);
  EXPECT_NEAR(box.x1, expected.x1, 1.0 / 64);
  EXPECT_NEAR(box.y1, expected.y1, 1.0 / 64);
}

TEST(Font, RendersTheSameWhenItsCacheOverflows) {
  // The widest of these do not go into the cache, and the others fill it several times.
  XFont font = OpenFont();
  std::optional<XPixmap> uncached;
  const XMatrix matrix = ScaleMatrix(256, -256);
  std::map<char, double> ink;
  for (int round = 0; round < 3; ++round) {
    for (char c = '!'; c <= '~'; ++c) {
      const double now = Ink(*font.RenderGlyphCached(font.FindGlyph(c), matrix, uncached));
      EXPECT_EQ(now, ink.try_emplace(c, now).first->second) << c;
    }
  }
}

TEST(Font, BoundsCoverEveryGlyphAsItIsDrawn) {
  // With the glyph count in the maxp table cut to 256, the font measures each glyph on its own.
  std::string small = TestFont();
  const XByteView entry = AsBytes(small).subspan(small.find("maxp"));
  small.replace((entry[9] << 16 | entry[10] << 8 | entry[11]) + 4, 2, {'\1', '\0'});

  // The whole font has 6,253 glyphs, and a face box 2.8 ems wide.
  for (const std::string& file : {small, TestFont()}) {
    XFont plain = OpenFont({}, file);
    const XText run{&plain, kEm, false, false, {{{1000, 2000}, plain.FindGlyph('I'), 'I'}}};
    EXPECT_EQ(Show(BoundText(run, {})), "1200,506 1404,2001");
  }

  XFont styled = OpenFont({true, true}, small);
  std::optional<XPixmap> uncached;
  const XMatrix matrix = ScaleMatrix(200, -200);
  for (const char c : std::string("Ifjg")) {
    const XIntRect drawn =
        styled.RenderGlyphCached(styled.FindGlyph(c), matrix, uncached)->Bounds();
    const XIntRect bounds =
        RectToIntRect(ExpandRect(styled.BoundGlyph(styled.FindGlyph(c), matrix), 1));
    EXPECT_EQ(IntersectIntRect(drawn, bounds), drawn) << c;
  }
}

TEST(Font, ChargesTheCallForWhatItHolds) {
  if (kSanitized) GTEST_SKIP() << "The sanitizers hold on to what is freed.";
  // The standard font's 6,253 glyphs, and a small font that claims 65,535.
  for (const std::string& file : {TestFont(), MakeTrueType(65535, 128)}) {
    XMemoryBudget budget(kMaxCallMemoryBytes);
    const XMemoryScope scope(budget);
    const auto bytes = std::make_shared<const XBytes>(file.begin(), file.end());
    const auto library = std::make_shared<XFreeTypeLibrary>();
    const int64_t heap = HeapInUse();
    std::vector<std::unique_ptr<XFont>> fonts;
    for (int i = 0; i < 8; ++i) {
      fonts.push_back(std::make_unique<XFont>(XFreeTypeFace(library, bytes, 0), XFontStyle{}));
    }
    const auto charged = [&] { return kMaxCallMemoryBytes - budget.Left(); };
    EXPECT_LE(HeapInUse() - heap, charged());
    // The charge bounds what is held, and not by much.
    EXPECT_GT(HeapInUse() - heap, charged() / 2);

    // Glyphs of every size that the cache keeps, and one past it for each font.
    std::optional<XPixmap> uncached;
    for (auto& font : fonts) {
      for (int size = 8; size <= 300; size += 4) {
        font->RenderGlyphCached(1, ScaleMatrix(size, -size), uncached);
        font->GlyphOutline(1, ScaleMatrix(size, size));
      }
    }
    uncached.reset();
    EXPECT_LE(HeapInUse() - heap, charged());
  }
}

}  // namespace
}  // namespace inkvale::test
