// Documents made to crash, hang or exhaust the host. Each goes through all four devices on a stack
// of 1 MiB, and has to end soon, within bounded memory and with valid output.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "base/limits.h"
#include "support/host.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using std::to_string;

/// Generous, for a busy machine; the slowest case takes a few seconds on an idle one.
constexpr std::chrono::seconds kPatience{kSanitized ? 240 : 40};
constexpr int64_t kMemoryLimit = int64_t{1} << 30;

struct XAttack {
  const char* name;
  std::function<XTestPackage()> make;
  /// None where the devices may differ.
  std::optional<int> result = 0;
};

void PrintTo(const XAttack& attack, std::ostream* out) { *out << attack.name; }

XTestPackage Letter(const string& content) { return PackageOf(content, 816, 1056); }

const string kSheet = "M0,0 H816 V1056 H0 Z";
const string kDot = "<Path Data='M1,1 h2 v2 z' Fill='#000000'/>";

string Nested(const string& open, const string& inner, const string& close, int depth) {
  return Repeat(open, depth) + inner + Repeat(close, depth);
}

/// Brush `b0` paints `leaf`; each further one paints the one before it `fanOut` times.
XTestPackage BrushPyramid(int levels, int fanOut, const string& tileMode, const string& leaf) {
  const auto use = [](int level) {
    return "<Path Data='" + kSheet + "' Fill='{StaticResource b" + to_string(level) + "}'/>";
  };
  const auto brush = [&](int level) {
    return VisualBrush(
        "x:Key='b" + to_string(level) + "' Viewbox='0,0,816,1056' TileMode='" + tileMode +
            "' Viewport='0,0," + (tileMode == "None" ? "816,1056'" : "700,900'"),
        level == 0 ? leaf : "<Canvas>" + Repeat(use(level - 1), fanOut) + "</Canvas>");
  };
  return Letter(PageResources(Series(levels + 1, brush)) + use(levels));
}

XTestPackage NestedMasks(int depth) {
  const string mask = "<Canvas><Canvas.OpacityMask>" + LinearBrush("") + "</Canvas.OpacityMask>";
  return Letter(Nested(mask, kDot, "</Canvas>", depth));
}

XTestPackage LongPath(const string& segments, const string& attributes) {
  return Letter("<Path Data='M100,100 " + Repeat(segments, 100'000) +
                "' Fill='#FF0000' Stroke='#000000' " + attributes + "/>");
}

XTestPackage Outline(const std::function<int(int)>& level) {
  return Letter(kDot).SetOutline(Series(100'000, [&](int i) {
    return "<OutlineEntry Description='A' OutlineTarget='#1' OutlineLevel='" + to_string(level(i)) +
           "'/>";
  }));
}

const XAttack kAttacks[] = {
    {"DeepElements", [] { return Letter(Nested("<Canvas>", kDot, "</Canvas>", 200'000)); },
     XErrXmlSyntax},
    {"DeepestAllowedElements",
     [] {
       return Letter(
           Nested("<Canvas Opacity='0.99' Clip='M0,0 L90,5 5,90'>", kDot, "</Canvas>", 254));
     }},
    {"DeepElementsThroughBrushes",
     [] {
       const auto brush = [](int i) {
         const string use =
             "<Path Data='M0,0 H1 V1' Fill='{StaticResource " + to_string(i + 1) + "}'/>";
         return VisualBrush("x:Key='" + to_string(i) + "'",
                            Nested("<Canvas>", use, "</Canvas>", 240));
       };
       return Letter(PageResources(Series(15, brush)) +
                     "<Path Data='M0,0 H1 V1' Fill='{StaticResource 0}'/>");
     },
     XErrXmlSyntax},
    {"DeepMasks", [] { return NestedMasks(250); }, std::nullopt},
    {"DeepestAllowedMasks", [] { return NestedMasks(kMaxPdfGroupDepth); }},
    {"DeepestAllowedTiles", [] { return BrushPyramid(kMaxBrushDepth - 1, 1, "Tile", kDot); }},
    {"MillionPaths", [] { return Letter(Repeat(kDot, 1'000'000)); }, std::nullopt},
    {"PagePaintedOverAndOver",
     [] { return Letter(Repeat("<Path Data='" + kSheet + "' Fill='#000000'/>", 1'000'000)); },
     std::nullopt},
    {"MillionCanvases", [] { return Letter(Repeat("<Canvas/>", 1'000'000)); }},
    {"BrushPaintsItself",
     [] {
       const string use = "<Path Data='M0,0 H1 V1' Fill='{StaticResource b}'/>";
       return Letter(PageResources(VisualBrush("x:Key='b'", use)) + use);
     },
     XErrXmlSyntax},
    {"BrushesMultiply", [] { return BrushPyramid(12, 10, "None", kDot); }, XErrXmlSyntax},
    {"TilesMultiply", [] { return BrushPyramid(12, 10, "FlipXY", kDot); }, XErrXmlSyntax},
    {"BrushesMultiplyGradients",
     [] { return BrushPyramid(12, 10, "None", FilledWith(RadialBrush(""), kSheet)); },
     XErrXmlSyntax},
    {"BrushesMultiplyText", [] { return BrushPyramid(12, 10, "None", Glyphs(Repeat("ink ", 50))); },
     XErrXmlSyntax},
    {"ResourceUsedOverAndOver",
     [] {
       return Letter(
           PageResources("<PathGeometry x:Key='g' Figures='M0,0" + Repeat(" ", 1'000'000) + "'/>") +
           Repeat("<Path Data='{StaticResource g}'/>", 100'000));
     },
     XErrXmlSyntax},
    {"DictionariesNameEachOther",
     [] {
       return Letter(
                  "<FixedPage.Resources><ResourceDictionary Source='/a'/></FixedPage.Resources>" +
                  kDot)
           .AddPart("a", "<ResourceDictionary Source='b'/>")
           .AddPart("b", "<ResourceDictionary Source='A'/>");
     }},
    {"LargeDictionary",
     [] {
       const auto entry = [](int i) {
         return "<SolidColorBrush x:Key='" + to_string(i) + "' Color='#000000'/>";
       };
       const auto use = [](int i) {
         return "<Path Data='M0,0 h1 v1' Fill='{StaticResource " + to_string(i) + "}'/>";
       };
       return Letter(PageResources(Series(100'000, entry)) + Series(100'000, use));
     }},
    {"LongPath", [] { return LongPath("l1,1 h-1 v-0.995 ", ""); }},
    {"LongTallPath",
     [] { return LongPath("l3,100 l2,-50 l-4.995,-50 ", "StrokeLineJoin='Round'"); }},
    {"LongPathOfCurves", [] { return LongPath("c1,1 2,1 3,0 s1,-1 2,0 q-2,2 -4.995,0.001 ", ""); }},
    {"LongPathWithGiantPen",
     [] { return LongPath("l1,1 h-1 v-0.995 ", "StrokeThickness='1e9' StrokeLineJoin='Round'"); },
     std::nullopt},
    {"LongPathOfArcs", [] { return LongPath("a9,9 0 1 1 0.001,0 ", ""); }, XErrXmlSyntax},
    {"HugeCluster",
     [] { return Letter(Glyphs("ab", 9, 9, "Indices='(2000000000:2000000000)1;x;(;2'")); }},
    {"LongLineOfOneLetter", [] { return Letter(Glyphs(Repeat("a", 300'000)) + Glyphs("a")); }},
    {"OverprintedLine",
     [] {
       return Letter(
           Glyphs(Repeat("a", 100'000), 9, 50, "Indices='" + Repeat(",19;", 100'000) + "'"));
     }},
    {"ManyColorValues",
     [] {
       return Letter("<Path Data='M0,0 h9 v9' Fill='ContextColor /p " + Repeat("0.5,", 900) +
                     "1'/>")
           .AddPart("p", "no profile");
     }},
    {"LongNames",
     [] {
       const string name = Repeat("n", 10'000);
       return XTestPackage()
           .AddPart(name, TestFont())
           .AddPage(Glyphs("a", 9, 9,
                           "FontUri='/" + name + "' Name='" + name + "' FixedPage.NavigateUri='#" +
                               name + "'"),
                    100, 100, {name});
     }},
    {"ManyLinks",
     [] {
       std::vector<string> names;
       const string links = Series(60'000, [&](int i) {
         const string& name = names.emplace_back("n" + to_string(i));
         return "<Path Data='M0,0 h1' Name='" + name + "' FixedPage.NavigateUri='#" + name + "'/>";
       });
       return XTestPackage().AddPage(links, 100, 100, names);
     }},
    {"FlatOutline", [] { return Outline([](int) { return 1; }); }},
    {"DeepOutline", [] { return Outline([](int i) { return i + 1; }); }},
    {"ImageClaimsGigabytes",
     [] {
       string png = MakePng(1, 1, [](int, int) { return XRgba{}; });
       png.replace(16, 8, Repeat(LittleEndian(0x00800000, 4), 2));  // 32768 by 32768
       return Letter(FilledWith(ImageBrush())).AddPart("Quad.png", png);
     }},
    {"ManyImagesThatFailLate",
     [] {
       // Each decodes whole, and then proves to have more rows than its header says.
       string png = MakePng(4096, 4096, [](int, int) { return XRgba{}; });
       png.replace(20, 4, string("\0\0\x0F\xFF", 4));  // 4095
       XTestPackage package = Letter(Series(200, [](int i) {
         return FilledWith(ImageBrush("ImageSource='/" + to_string(i) + ".png'"));
       }));
       for (int i = 0; i < 200; ++i) package.AddPart(to_string(i) + ".png", png);
       return package;
     }},
    // Found by the fuzzers: cairo aborted on the first, and ran out of memory on the second.
    {"ClipsInATallCell",
     [] {
       return Letter(FilledWith(VisualBrush("Viewport='5,5,40,1e13' TileMode='FlipX'",
                                            "<Path Data='M9,.1 L.9,.5' Stroke='#000000'/>")));
     }},
    {"FlatPen",
     [] {
       return Letter(
           Repeat("<Path Data='M3e9,0 L0,0' RenderTransform='0.5,0,0,1e9,0,0' Stroke='#000000' "
                  "StrokeDashArray='77'/>",
                  9));
     }},
    {"DashesOverAndOver",
     [] {
       return Letter(
           Repeat("<Path Data='M0,0 L900,900' Stroke='#000000' StrokeThickness='5e4' "
                  "StrokeDashCap='Round' StrokeDashArray='1e-5'/>",
                  200));
     },
     std::nullopt},
    {"HugePage", [] { return PackageOf(kDot, 2'000'000'000, 2'000'000'000); }, std::nullopt},
    {"NegativePage", [] { return PackageOf(kDot, -5, 0); }, std::nullopt},
};

/// Runs one device, and returns the result.
int Endure(XConversion& conversion, XExportMode mode) {
  conversion.args.flags = XFlagOverwrite;
  conversion.args.imageFormat = XFormatBmp;
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  int result = 0;
  RunOnSmallStack([&] { result = conversion.Run(mode); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience) << "mode " << mode;
  EXPECT_TRUE(kSanitized || PeakMemory() < kMemoryLimit) << "mode " << mode;
  EXPECT_NE(result, XErrOutputOpen) << "mode " << mode;
  return result;
}

class Attack : public testing::TestWithParam<XAttack> {};

TEST_P(Attack, EndsInGoodOrder) {
  // The attack costs only its own page: the one after it still comes out.
  XConversion conversion(GetParam().make().AddPage(Glyphs("after")));
  for (const XExportMode mode : kDeviceModes) {
    const int result = Endure(conversion, mode);
    EXPECT_EQ(result, GetParam().result.value_or(result)) << "mode " << mode;
  }
  EXPECT_TRUE(conversion.Text().ends_with("after\r\n"));
  // qpdf itself recurses along an outline.
  if (std::filesystem::exists(conversion.Pdf()) && GetParam().name != string("DeepOutline")) {
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  }
}

INSTANTIATE_TEST_SUITE_P(, Attack, testing::ValuesIn(kAttacks),
                         [](const auto& attack) { return attack.param.name; });

/// Pages with "$" in the place of one number, or of a few that belong together.
std::vector<string> NumberTemplates() {
  const string line = "<Path Data='M10,10 L800,500 C0,900 900,900 20,1000' Stroke='#000000' ";
  const string round = "StrokeLineJoin='Round' StrokeDashCap='Round' StrokeEndLineCap='Round' ";
  std::vector<string> pages = {
      "<Path Data='M0,0 L$,$ 5,-$ C$,1 1,$ 9,9 A$,9 $ 1 1 50,50 a$,$ 0 0 0 $,1' Fill='sc#$,$,0,1' "
      "Stroke='#000000' StrokeDashArray='2 1' Opacity='$' FixedPage.NavigateUri='a:b'/>",
      line + round + "StrokeThickness='$'/>",
      line +
          "StrokeThickness='9' StrokeMiterLimit='$' StrokeDashArray='1 2' StrokeDashOffset='$'/>",
      line + round + "StrokeDashArray='$ $'/>",
      line + round + "StrokeDashArray='$ 1' StrokeThickness='900'/>",
      line + round + "StrokeDashArray='1e-9 1e-9' StrokeThickness='$'/>",
      Glyphs("ink", 9, 500, "FontRenderingEmSize='$' StyleSimulations='BoldItalicSimulation'"),
      Glyphs("ink", 9, 500, "OriginX='$' BidiLevel='$' Indices='$,$,$,$'"),
      Glyphs("ink", 9, 500, "FontRenderingEmSize='$'",
             "<Glyphs.Fill>" + LinearBrush("") + "</Glyphs.Fill>"),
      FilledWith(
          LinearBrush("", Stop(0.5, "#00FF00") + "<GradientStop Offset='$' Color='#000000'/>"))};
  for (const string spread : {"SpreadMethod='Pad' ", "SpreadMethod='Reflect' "}) {
    for (const string& brush :
         {LinearBrush(spread + "EndPoint='$,$'"), LinearBrush(spread + "StartPoint='$,0'"),
          RadialBrush(spread + "RadiusX='$' RadiusY='$' Center='0,0'"),
          RadialBrush(spread + "RadiusX='$' GradientOrigin='$,1'")}) {
      pages.push_back(FilledWith(brush, kSheet));
    }
  }
  for (const string size : {"Viewport='0,0,$,$'", "Viewport='$,0,9,9'", "Viewport='0,0,0.02,$'",
                            "Viewbox='0,0,$,$'", "Transform='$,0,0,$,0,0'"}) {
    pages.push_back(FilledWith(ImageBrush("TileMode='Tile' " + size), kSheet));
    pages.push_back(
        FilledWith(VisualBrush("TileMode='FlipXY' Viewbox='0,0,4,4' " + size, kDot), kSheet));
  }
  for (const string matrix : {"$,0,0,$,0,0", "1,$,0,1,0,0", "$,0,0,1,$,0"}) {
    pages.push_back("<Canvas RenderTransform='" + matrix + "' Clip='M0,0 L90,5 5,90'>" + line +
                    "/>" + Glyphs("ink") + FilledWith(ImageBrush()) + FilledWith(RadialBrush("")) +
                    "</Canvas>");
  }
  return pages;
}

class Number : public testing::TestWithParam<const char*> {};

TEST_P(Number, InAnyAttributeCostsAtMostItsElement) {
  for (const string& page : NumberTemplates()) {
    const string markup = ReplaceAll(page, "$", GetParam());
    SCOPED_TRACE(markup);
    XConversion conversion(Letter(markup + Glyphs("after")));
    for (const XExportMode mode : kDeviceModes) EXPECT_EQ(Endure(conversion, mode), 0) << mode;
    EXPECT_NE(conversion.Text().find("after"), string::npos);
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  }
}

INSTANTIATE_TEST_SUITE_P(, Number,
                         testing::Values("0", "1e-300", "1e-9", "0.011", "-7", "5e4", "3e9",
                                         "-1e18", "1e18", "1e308", "1e999", "NaN"));

}  // namespace
}  // namespace inkvale::test
