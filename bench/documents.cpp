/*
 * Builds the benchmark's packages in memory: page markup is put together as text, handed with any
 * image parts to an XTestPackage, and returned as the bytes of its ZIP. The makers that need
 * variety each start a std::minstd_rand with its default seed, so their output depends on the
 * count alone, but an added or moved draw changes everything drawn after it. MakeDrawing only
 * spells out in markup what MakeDrawingPaths returns, which lets another program draw the same
 * paths without a package. The documents that count things other than pages put them all on one
 * page through OnePage.
 */
#include "documents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "graphics/codecs/write_image.h"
#include "support/package_builder.h"

namespace inkvale::bench {
namespace {

using namespace test;

// Appends words until there are at least 95 characters and cuts there, so the length is exact and
// the last word may be broken: 94 characters and "the " make 98, cut to 95.
std::string MakeLine(std::minstd_rand& random) {
  constexpr const char* kWords[] = {"the",     "of",      "and",   "river",  "valley", "Ink",
                                    "morning", "quickly", "brown", "paper,", "jumps",  "over",
                                    "a",       "window.", "lazy",  "fox",    "in",     "Through"};
  std::string line;
  while (line.size() < 95) line.append(kWords[random() % std::size(kWords)]).append(" ");
  return line.substr(0, 95);
}

std::string DrawingPathMarkup(const XDrawingPath& path) {
  std::string data = "M ";
  char text[64];
  for (size_t i = 0; i < path.points.size(); ++i) {
    std::snprintf(text, sizeof text, "%.2f,%.2f ", path.points[i].x, path.points[i].y);
    // One "C " after the start is enough: the points that follow are read in threes as successive
    // curves, so ten points give "M", a start, "C" and three curves.
    data.append(text).append(i == 0 ? "C " : "");
  }
  // The buffer is free for the colour because the points have already been copied into `data`.
  std::snprintf(text, sizeof text, "'#%06X'", static_cast<unsigned>(path.color));
  return path.filled ? "<Path Data='" + data + "Z' Fill=" + text + "/>"
                     : "<Path Data='" + data + "' StrokeThickness='1.5' Stroke=" + text + "/>";
}

/// Lines of dark marks on tinted paper.
std::string MakeScan(std::minstd_rand& random) {
  // On a page of 816 by 1056 units of 1/96 inch this is a scan at 300 dots an inch: 816 / 96 = 8.5
  // inches, and 2550 / 8.5 = 300.
  XPixmap pixmap(&GetDeviceRgb(), 2550, 3300);
  for (int y = 0; y < pixmap.Height(); ++y) {
    for (int x = 0; x < pixmap.Width(); ++x) {
      // Darkens towards the lower right without wrapping: x + y is at most 5848, so the shade
      // falls from 240 to 218, and the blue to 198.
      const uint8_t shade = 240 - (x + y) / 256;
      std::copy_n(XRgba{shade, shade, static_cast<uint8_t>(shade - 20), 255}.data(), 4,
                  pixmap.PixelAt(x, y));
    }
  }
  for (int top = 300; top < 3000; top += 60) {
    for (int left = 300; left < 2250; left += 12 + static_cast<int>(random() % 30)) {
      // Drawn once a mark, so marks share a bottom edge and vary in height from 17 to 36 pixels.
      // Three bytes are filled below, which leaves the alpha at 255.
      for (int y = top + static_cast<int>(random() % 20); y < top + 36; ++y) {
        for (int x = left; x < left + 5; ++x) std::fill_n(pixmap.PixelAt(x, y), 3, 30);
      }
    }
  }
  return std::string(AsText(EncodeJpegToMemory({pixmap, 75})));
}

/// Smooth noise of values 0 to 1 that vary over `cells` a side.
class XValueNoise {
 public:
  // One more value than cells a side, so that the last cell has a right and a lower edge to blend
  // towards: 6 cells need 7 by 7 values.
  XValueNoise(int cells, std::minstd_rand& random)
      : cells_(cells), values_((cells + 1) * (cells + 1)) {
    for (float& value : values_) value = static_cast<float>(random() % 1000) / 1000;
  }

  /// At (u, v) of 0 to 1.
  float At(float u, float v) const {
    const float x = u * static_cast<float>(cells_);
    const float y = v * static_cast<float>(cells_);
    // Keeps the far edge in the last cell: with 6 cells, u = 1 gives x = 6, so i is 5 and the
    // fraction 1, which reads value 6, the last in its row.
    const int i = std::min(static_cast<int>(x), cells_ - 1);
    const int j = std::min(static_cast<int>(y), cells_ - 1);
    // The slope is zero at 0 and at 1, so neighbouring cells meet without a crease.
    const auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float fx = smooth(x - static_cast<float>(i));
    const float fy = smooth(y - static_cast<float>(j));
    const auto value = [&](int a, int b) { return values_[b * (cells_ + 1) + a]; };
    return (value(i, j) * (1 - fx) + value(i + 1, j) * fx) * (1 - fy) +
           (value(i, j + 1) * (1 - fx) + value(i + 1, j + 1) * fx) * fy;
  }

 private:
  int cells_;
  std::vector<float> values_;
};

/// Broad areas of light and colour, texture of a few pixels, and grain: nearly every pixel is a
/// colour of its own, as in a photograph. Rows of red, green and blue.
std::vector<uint8_t> MakePhotograph(int side, std::minstd_rand& random) {
  // These three draw from `random` in this order before any grain does. The texture's cells are
  // eight pixels wide, so `side` must be at least 8: At needs one cell or more.
  const XValueNoise light(6, random);
  const XValueNoise hue(4, random);
  const XValueNoise texture(side / 8, random);
  // A deviation of 3 levels out of 255. The standard does not fix how the distribution uses its
  // generator, so another standard library may give other grain.
  std::normal_distribution<float> grain(0, 3);
  std::vector<uint8_t> rgb(3 * side * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(side);
      const float v = static_cast<float>(y) / static_cast<float>(side);
      // The weights add up to 1, which keeps the brightness from 0.2 to 1.
      const float bright = 0.2F + 0.6F * light.At(u, v) + 0.2F * texture.At(u, v);
      const float tint = hue.At(u, v);
      const float channels[] = {bright * (0.7F + 0.3F * tint), bright * (0.9F - 0.1F * tint),
                                bright * (1.0F - 0.5F * tint)};
      for (int k = 0; k < 3; ++k) {
        // Grain can pass either end: 255 + 4 is 259, which a bare cast would wrap to 3.
        rgb[3 * (y * side + x) + k] = static_cast<uint8_t>(
            std::clamp(std::lround(channels[k] * 255 + grain(random)), 0L, 255L));
      }
    }
  }
  return rgb;
}

/// A JPEG of quality 85 of rows of red, green and blue, or of the inks of the same colours, with
/// every sample in full.
std::string EncodePhotograph(const std::vector<uint8_t>& rgb, int side, bool inInks) {
  // With inks, the four bytes of XRgba carry cyan, magenta, yellow and black. A pixel of 200, 150,
  // 100 has black 255 - 200 = 55 and inks 0, 50 and 100. No ink goes below zero, as black is taken
  // from the largest channel.
  const auto pixelAt = [&](int x, int y) {
    const uint8_t* const p = &rgb[3 * (static_cast<size_t>(y) * side + x)];
    if (!inInks) return XRgba{p[0], p[1], p[2], 255};
    // Black takes what the three colours share, as a simple separation does.
    const int black = 255 - std::max({p[0], p[1], p[2]});
    const auto ink = [&](int k) { return static_cast<uint8_t>(255 - p[k] - black); };
    return XRgba{ink(0), ink(1), ink(2), static_cast<uint8_t>(black)};
  };
  return MakeJpeg(side, side, pixelAt, {.quality = 85, .isCmyk = inInks, .isFullySampled = true});
}

// `inInks` affects the encoding but no draw, so both variants start from identical pixels. The
// generator runs on from page to page, which makes each photograph different.
std::string MakePhotographs(int pageCount, bool inInks) {
  constexpr int kSide = 4000;
  std::minstd_rand random;
  XTestPackage package;
  for (int page = 0; page < pageCount; ++page) {
    const std::string name = "Photograph" + std::to_string(page) + ".jpg";
    package.AddPart(name, EncodePhotograph(MakePhotograph(kSide, random), kSide, inInks));
    const std::string brush =
        ImageBrush("ImageSource='/" + name + "' Viewbox='0,0,4000,4000' Viewport='0,0,816,816'");
    package.AddPage(FilledWith(brush, "M0,0 H816 V816 H0 Z"), kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

/// Small marks that do not touch, in rows down the page.
std::string MarkData(int index) {
  // 200 marks a row, 4 apart, with rows 3 apart: mark 205 is "M20,3 h2 v2 z". 60,000 marks end at
  // 299 * 3 + 2 = 899, and about 70,000 fill the page's height.
  return "M" + std::to_string(index % 200 * 4) + "," + std::to_string(index / 200 * 3) + " h2 v2 z";
}

std::string Mark(int index, const std::string& attributes) {
  return "<Path Data='" + MarkData(index) + "' Fill='#000000' " + attributes + "/>";
}

// The package comes by value, so a caller must have added its parts before the call.
std::string OnePage(std::string_view content, XTestPackage package = {},
                    const std::vector<std::string>& targets = {}) {
  return package.AddPage(content, kPageWidth, kPageHeight, targets).Zip();
}

}  // namespace

std::string MakeBook(int pageCount) {
  std::minstd_rand random;
  XTestPackage package;
  package.AddStandardParts();
  for (int page = 0; page < pageCount; ++page) {
    const auto line = [&](int i) {
      return Glyphs(MakeLine(random), 72, 60 + 16 * i, "FontRenderingEmSize='12'");
    };
    package.AddPage(Series(60, line), kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

std::vector<std::vector<XDrawingPath>> MakeDrawingPaths(int pageCount) {
  std::minstd_rand random;
  // From 0 up to just below `limit` in steps of 0.01, the precision that DrawingPathMarkup prints:
  // uniform(10) ends at 9.99.
  const auto uniform = [&](int limit) {
    return static_cast<double>(random() % (100 * limit)) / 100;
  };
  // A start and three curves that return to it. The first seven points are the start and two
  // curves, which make the open line.
  constexpr XPoint kOutline[] = {{-5, 15}, {5, -10}, {35, -10}, {45, 15},  {50, 35},
                                 {35, 50}, {20, 45}, {5, 45},   {-10, 35}, {-5, 15}};
  std::vector<std::vector<XDrawingPath>> pages(pageCount);
  for (std::vector<XDrawingPath>& paths : pages) {
    for (int i = 0; i < kDrawingPathsAPage; ++i) {
      XDrawingPath& path = paths.emplace_back();
      path.filled = i % 2 == 0;
      // Braces fix the order of the two draws, x before y; as plain function arguments they could
      // come in either order. Points may lie slightly off the page: x reaches 765.99 + 50 + 9.99 =
      // 825.98.
      const XPoint corner{uniform(kPageWidth - 50), uniform(kPageHeight - 50)};
      for (const XPoint& at : std::span(kOutline).first(path.filled ? 10 : 7)) {
        // Every point moves by itself, so a blob's last point no longer meets its first, and
        // closing the path joins them.
        const XPoint jitter{uniform(10), uniform(10)};
        path.points.push_back({corner.x + at.x + jitter.x, corner.y + at.y + jitter.y});
      }
      path.color = random() & 0xFFFFFF;
    }
  }
  return pages;
}

std::string MakeDrawing(int pageCount) {
  XTestPackage package;
  for (const std::vector<XDrawingPath>& paths : MakeDrawingPaths(pageCount)) {
    std::string content;
    for (const XDrawingPath& path : paths) content += DrawingPathMarkup(path);
    package.AddPage(content, kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

std::string MakeScans(int pageCount) {
  std::minstd_rand random;
  XTestPackage package;
  for (int page = 0; page < pageCount; ++page) {
    const std::string name = "Scan" + std::to_string(page) + ".jpg";
    // The Viewbox repeats the pixel size set in MakeScan, so the two must change together.
    const std::string brush =
        ImageBrush("ImageSource='/" + name + "' Viewbox='0,0,2550,3300' Viewport='0,0,816,1056'");
    package.AddPart(name, MakeScan(random));
    package.AddPage(FilledWith(brush, "M0,0 H816 V1056 H0 Z"), kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

std::string MakeRgbPhotographs(int pageCount) { return MakePhotographs(pageCount, false); }
std::string MakeCmykPhotographs(int pageCount) { return MakePhotographs(pageCount, true); }

std::string MakeEmptyPages(int count) {
  XTestPackage package;
  for (int page = 0; page < count; ++page) package.AddPage("");
  return package.Zip();
}

std::string MakeElements(int count) {
  return OnePage(Series(count, [](int i) { return Mark(i, ""); }));
}

std::string MakeLinks(int count) {
  return OnePage(Series(count, [](int i) { return Mark(i, "FixedPage.NavigateUri='a:b'"); }));
}

std::string MakeLinkTargets(int count) {
  std::vector<std::string> names;
  const std::string marks = Series(count, [&](int i) {
    // The name goes into the list and the markup in one step, so both hold the same names in the
    // same order.
    return Mark(i, "Name='" + names.emplace_back("n" + std::to_string(i)) + "'");
  });
  return OnePage(marks, {}, names);
}

std::string MakeKeys(int count) {
  const auto entry = [](int i) {
    return "<SolidColorBrush x:Key='" + std::to_string(i) + "' Color='#000000'/>";
  };
  const auto use = [](int i) {
    return Mark(i, "Fill='{StaticResource " + std::to_string(i) + "}'");
  };
  return OnePage(PageResources(Series(count, entry)) + Series(count, use));
}

std::string MakeImages(int count) {
  // Encoded once and stored under a new name for each mark, so the number of parts grows while
  // each stays tiny.
  const std::string png = MakePng(2, 2, [](int, int) { return XRgba{0, 0, 0, 255}; });
  XTestPackage package;
  // Building the markup is also what adds the parts, so it must be finished before the package is
  // passed on.
  const std::string marks = Series(count, [&](int i) {
    const std::string name = std::to_string(i) + ".png";
    package.AddPart(name, png);
    return FilledWith(
        ImageBrush("ImageSource='/" + name + "' Viewbox='0,0,2,2' Viewport='0,0,816,1056'"),
        MarkData(i));
  });
  return OnePage(marks, package);
}

}  // namespace inkvale::bench
