#include "documents.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "graphics/codecs/write_image.h"
#include "support/package_builder.h"

namespace inkvale::bench {
namespace {

using namespace test;

constexpr int kPageWidth = 816;
constexpr int kPageHeight = 1056;

std::string MakeLine(std::minstd_rand& random) {
  constexpr const char* kWords[] = {"the",     "of",      "and",   "river",  "valley", "Ink",
                                    "morning", "quickly", "brown", "paper,", "jumps",  "over",
                                    "a",       "window.", "lazy",  "fox",    "in",     "Through"};
  std::string line;
  while (line.size() < 95) line.append(kWords[random() % std::size(kWords)]).append(" ");
  return line.substr(0, 95);
}

/// A blob of three curves, filled, or a line of two, stroked.
std::string MakePath(std::minstd_rand& random, bool filled) {
  const auto uniform = [&](int limit) {
    return static_cast<double>(random() % (100 * limit)) / 100;
  };
  const XPoint corner{uniform(kPageWidth - 50), uniform(kPageHeight - 50)};
  char text[64];
  const auto point = [&](double x, double y) {
    const XPoint jitter{uniform(10), uniform(10)};
    std::snprintf(text, sizeof text, "%.2f,%.2f ", corner.x + x + jitter.x,
                  corner.y + y + jitter.y);
    return std::string(text);
  };
  constexpr XPoint kOutline[] = {{5, -10}, {35, -10}, {45, 15},  {50, 35}, {35, 50},
                                 {20, 45}, {5, 45},   {-10, 35}, {-5, 15}};
  std::string data = "M " + point(-5, 15) + "C ";
  for (int i = 0; i < (filled ? 9 : 6); ++i) data += point(kOutline[i].x, kOutline[i].y);
  std::snprintf(text, sizeof text, "'#%06lX'", random() & 0xFFFFFF);
  return filled ? "<Path Data='" + data + "Z' Fill=" + text + "/>"
                : "<Path Data='" + data + "' StrokeThickness='1.5' Stroke=" + text + "/>";
}

/// Lines of dark marks on tinted paper.
std::string MakeScan(std::minstd_rand& random) {
  XPixmap pixmap(&GetDeviceRgb(), 2550, 3300);
  for (int y = 0; y < pixmap.Height(); ++y) {
    for (int x = 0; x < pixmap.Width(); ++x) {
      const uint8_t shade = 240 - (x + y) / 256;
      std::copy_n(XRgba{shade, shade, static_cast<uint8_t>(shade - 20), 255}.data(), 4,
                  pixmap.PixelAt(x, y));
    }
  }
  for (int top = 300; top < 3000; top += 60) {
    for (int left = 300; left < 2250; left += 12 + static_cast<int>(random() % 30)) {
      for (int y = top + static_cast<int>(random() % 20); y < top + 36; ++y) {
        for (int x = left; x < left + 5; ++x) std::fill_n(pixmap.PixelAt(x, y), 3, 30);
      }
    }
  }
  return std::string(AsText(EncodeJpegToMemory({pixmap, 75})));
}

/// Small marks that do not touch, in rows down the page.
std::string MarkData(int index) {
  return "M" + std::to_string(index % 200 * 4) + "," + std::to_string(index / 200 * 3) + " h2 v2 z";
}

std::string Mark(int index, const std::string& attributes) {
  return "<Path Data='" + MarkData(index) + "' Fill='#000000' " + attributes + "/>";
}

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

std::string MakeDrawing(int pageCount) {
  std::minstd_rand random;
  XTestPackage package;
  for (int page = 0; page < pageCount; ++page) {
    const auto path = [&](int i) { return MakePath(random, i % 2 == 0); };
    package.AddPage(Series(10'000, path), kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

std::string MakeScans(int pageCount) {
  std::minstd_rand random;
  XTestPackage package;
  for (int page = 0; page < pageCount; ++page) {
    const std::string name = "Scan" + std::to_string(page) + ".jpg";
    const std::string brush =
        ImageBrush("ImageSource='/" + name + "' Viewbox='0,0,2550,3300' Viewport='0,0,816,1056'");
    package.AddPart(name, MakeScan(random));
    package.AddPage(FilledWith(brush, "M0,0 H816 V1056 H0 Z"), kPageWidth, kPageHeight);
  }
  return package.Zip({.deflate = true});
}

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
  const std::string png = MakePng(2, 2, [](int, int) { return XRgba{0, 0, 0, 255}; });
  XTestPackage package;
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
