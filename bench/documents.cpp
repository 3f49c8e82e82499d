#include "documents.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <string_view>

#include "graphics/codecs/write_image.h"
#include "support/package_builder.h"

namespace inkvale::bench {
namespace {

using namespace test;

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
    data.append(text).append(i == 0 ? "C " : "");
  }
  std::snprintf(text, sizeof text, "'#%06X'", static_cast<unsigned>(path.color));
  return path.filled ? "<Path Data='" + data + "Z' Fill=" + text + "/>"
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

std::vector<std::vector<XDrawingPath>> MakeDrawingPaths(int pageCount) {
  std::minstd_rand random;
  const auto uniform = [&](int limit) {
    return static_cast<double>(random() % (100 * limit)) / 100;
  };
  constexpr XPoint kOutline[] = {{-5, 15}, {5, -10}, {35, -10}, {45, 15},  {50, 35},
                                 {35, 50}, {20, 45}, {5, 45},   {-10, 35}, {-5, 15}};
  std::vector<std::vector<XDrawingPath>> pages(pageCount);
  for (std::vector<XDrawingPath>& paths : pages) {
    for (int i = 0; i < kDrawingPathsAPage; ++i) {
      XDrawingPath& path = paths.emplace_back();
      path.filled = i % 2 == 0;
      const XPoint corner{uniform(kPageWidth - 50), uniform(kPageHeight - 50)};
      for (const XPoint& at : std::span(kOutline).first(path.filled ? 10 : 7)) {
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
