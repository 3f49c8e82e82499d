// Documents made to crash, hang or exhaust the host. Each goes through all four devices on a stack
// of 1 MiB, and has to end soon, within bounded memory and with valid output.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/limits.h"
#include "support/host.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using std::to_string;

/// The processor time that one mode may take on the thread that runs it, in a release build. The
/// slowest case takes some 4 s: a PDF of pages of long links, whose 100 MB of markup a page is
/// inflated and parsed. Other work on the machine barely changes this time.
constexpr std::chrono::seconds kPatience{kSanitized ? 240 : 10};
/// The wall clock only tells a hang apart, with room for a machine busy many times over.
constexpr std::chrono::seconds kHangGuard = 12 * kPatience;
constexpr int64_t kMemoryLimit = int64_t{1} << 30;

/// The bytes of a package: a test package, stored, or a file put together by hand.
struct XInput {
  XInput(XTestPackage made, XZipOptions options = {})
      : package(std::move(made)), zipOptions(options) {}
  XInput(std::string bytes) : zip(std::move(bytes)) {}
  /// A test package, or none for bytes put together by hand.
  std::optional<XTestPackage> package;
  XZipOptions zipOptions;
  std::string zip;
};

/// What each device ends with: one result for all, or one each in the order of kDeviceModes.
struct XResults {
  XResults(int all = 0) : byMode{all, all, all, all} {}
  XResults(int pdf, int text, int extraction, int pageImages)
      : byMode{pdf, text, extraction, pageImages} {}
  int For(XExportMode mode) const {
    return byMode[std::find(std::begin(kDeviceModes), std::end(kDeviceModes), mode) -
                  std::begin(kDeviceModes)];
  }
  std::array<int, std::size(kDeviceModes)> byMode;
};

struct XAttack {
  const char* name;
  std::function<XInput()> make;
  XResults result;
  /// What a page image may take of the thread's time in a release build, where the general
  /// patience is too long.
  std::optional<std::chrono::seconds> pageImagePatience = std::nullopt;
};

void PrintTo(const XAttack& attack, std::ostream* out) { *out << attack.name; }

XTestPackage Letter(const string& content) { return PackageOf(content, 816, 1056); }

/// The font and images of PackageOf, without a page.
XTestPackage StandardParts() {
  XTestPackage package;
  package.AddStandardParts();
  return package;
}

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

/// The 16 by 12 pixels of a JPEG fixture, in a frame that claims `width` by `height`, as the image
/// of a page of 816 by 1056 with the brush attributes `placement`, drawn under as many spellings of
/// its name as are asked for. The pixels past the data are all of the colour of the last block.
XTestPackage FramedJpeg(int width, int height, const string& placement,
                        const string& fixture = "rgb.jpg", XTestPackage package = StandardParts(),
                        int spellings = 1) {
  string jpeg = ReadFile(FixturePath("images/" + fixture));
  const size_t frame = jpeg.find("\xFF\xC0") + 5;
  const auto bigEndian = [](int value) { return string{char(value >> 8), char(value & 0xFF)}; };
  jpeg.replace(frame, 4, bigEndian(height) + bigEndian(width));
  const auto brush = [&](int i) {
    const string name = i == 0 ? "Scan.jpg" : Spelling("Scan.jpg", i);
    return FilledWith("<ImageBrush ImageSource='/" + name + "' " + placement + "/>", kSheet);
  };
  return package.AddPage(Series(spellings, brush), 816, 1056).AddPart("Scan.jpg", jpeg);
}

/// A page filled with each of `images`, parts of their own.
XTestPackage FilledWithEach(const std::vector<string>& images, const string& extension) {
  XTestPackage package = StandardParts();
  string page;
  for (size_t i = 0; i < images.size(); ++i) {
    const string name = to_string(i) + extension;
    package.AddPart(name, images[i]);
    page += FilledWith(ImageBrush("ImageSource='/" + name + "'"), kSheet);
  }
  return package.AddPage(page, 816, 1056);
}

/// An RGB image of one colour, `side` pixels square, that libtiff compresses with ZSTD to a few
/// kilobytes.
string FlatZstdTiff(int side) {
  const XScratchFolder folder;
  const string path = folder / "flat.tiff";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 256);
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 96.0);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 96.0);
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ZSTD);
  const string row = Repeat("\xC8\xB4\xA0", side);
  for (int y = 0; y < side; ++y) {
    TIFFWriteScanline(tiff, const_cast<char*>(row.data()), y, 0);
  }
  TIFFClose(tiff);
  return ReadFile(path);
}

/// A JPEG XR image of one colour, `side` pixels square, by jxrlib's encoder.
string FlatJpegXr(int side) {
  const XScratchFolder folder;
  {
    std::FILE* netpbm = std::fopen((folder / "flat.pnm").c_str(), "wb");
    std::fprintf(netpbm, "P6\n%d %d\n255\n", side, side);
    const string row = Repeat("\xC8\xB4\xA0", side);
    for (int y = 0; y < side; ++y) std::fwrite(row.data(), 1, row.size(), netpbm);
    std::fclose(netpbm);
  }
  const XCommandResult result =
      RunCommand("JxrEncApp -q 50 -i " + folder / "flat.pnm" + " -o " + folder / "flat.jxr");
  EXPECT_EQ(result.status, 0) << result.output;
  return ReadFile(folder / "flat.jxr");
}

/// The first page listed again under `count` other spellings of its name.
XTestPackage ListedAgain(XTestPackage package, int count) {
  for (int i = 1; i <= count; ++i) package.ListPage(Spelling("Pages/1.fpage", i));
  return package;
}

const string kSheetFill = "<Path Data='" + kSheet + "' Fill='#000000'/>";

XTestPackage NestedMasks(int depth) {
  const string mask = "<Canvas><Canvas.OpacityMask>" + LinearBrush("") + "</Canvas.OpacityMask>";
  return Letter(Nested(mask, kDot, "</Canvas>", depth));
}

string LongPathElement(const string& segments, const string& attributes) {
  return "<Path Data='M100,100 " + Repeat(segments, 100'000) +
         "' Fill='#FF0000' Stroke='#000000' " + attributes + "/>";
}

XTestPackage LongPath(const string& segments, const string& attributes) {
  return Letter(LongPathElement(segments, attributes));
}

/// A page that fills itself with each of `count` images, whose entries all point at the data of the
/// last one: each local header's extra field reaches over the headers after it, up to that data.
string ImagesOfSharedData(int count) {
  const auto name = [](int i) { return "Shared/" + to_string(1000 + i); };
  XTestPackage package = Letter(Series(count, [&](int i) {
    return FilledWith(ImageBrush("ImageSource='/" + name(i) + "'"), kSheet);
  }));
  // Zero bytes, which no decoder takes, so that each image costs only its inflation.
  for (int i = 0; i < count; ++i)
    package.AddPart(name(i), i + 1 < count ? "" : string(64 << 20, 0));
  string zip = package.Zip({.deflate = true});

  const auto number = [&](size_t at, int size) {
    uint32_t value = 0;
    for (int i = size; i-- > 0;) value = value << 8 | static_cast<uint8_t>(zip[at + i]);
    return value;
  };
  // Where each name's local header and directory entry start.
  std::map<string, std::pair<size_t, size_t>> records;
  size_t at = 0;
  for (; zip.compare(at, 4, "PK\3\4") == 0;
       at += 30 + number(at + 26, 2) + number(at + 28, 2) + number(at + 18, 4)) {
    records[zip.substr(at + 30, number(at + 26, 2))].first = at;
  }
  for (; zip.compare(at, 4, "PK\1\2") == 0;
       at += 46 + number(at + 28, 2) + number(at + 30, 2) + number(at + 32, 2)) {
    records[zip.substr(at + 46, number(at + 28, 2))].second = at;
  }
  const auto [lastHeader, lastEntry] = records[name(count - 1)];
  const size_t data = lastHeader + 30 + name(count - 1).size();
  for (int i = 0; i + 1 < count; ++i) {
    const auto [header, entry] = records[name(i)];
    zip.replace(header + 28, 2, LittleEndian(data - header - 30 - name(i).size(), 2));
    zip.replace(entry + 20, 8, zip.substr(lastEntry + 20, 8));  // the sizes
  }
  return zip;
}

/// Pages of `paths` paths each, whose links, of 1 MiB each, tell apart what `distinct` gives for
/// the page and the path. Deflated, a page takes a few hundred bytes of the package.
XInput LinkedPages(int pages, const string& address,
                   const std::function<string(int page, int path)>& distinct, int paths = 100) {
  const string padding = Repeat("a", 1 << 20);
  XTestPackage package;
  for (int page = 0; page < pages; ++page) {
    package.AddPage(Series(paths, [&](int path) {
      return "<Path Data='M0,0 h1' FixedPage.NavigateUri='" + address + distinct(page, path) +
             padding + "'/>";
    }));
  }
  return {std::move(package), {.deflate = true}};
}

XTestPackage Outline(const std::function<int(int)>& level) {
  return Letter(kDot).SetOutline(Series(100'000, [&](int i) {
    return "<OutlineEntry Description='A' OutlineTarget='#1' OutlineLevel='" + to_string(level(i)) +
           "'/>";
  }));
}

/// A page that draws glyph 1 of each of `faces` faces of the collection `font`, in each of the four
/// simulations, at `emSize`, with further `attributes`.
XInput FacesInEachStyle(int faces, const string& font, int emSize, const string& attributes = "") {
  const string styles[] = {"None", "BoldSimulation", "ItalicSimulation", "BoldItalicSimulation"};
  XTestPackage package = Letter(Series(4 * faces, [&](int i) {
    return "<Glyphs FontUri='/Faces.ttc#" + to_string(i / 4) + "' StyleSimulations='" +
           styles[i % 4] + "' FontRenderingEmSize='" + to_string(emSize) +
           "' OriginX='10' OriginY='1000' Indices='1' Fill='#000000' " + attributes + "/>";
  }));
  return {std::move(package.AddPart("Faces.ttc", font)), {.deflate = true}};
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
    // A PDF nests only so many groups, and a page image runs out of room for the layer of each
    // mask; the text and the images drawn need no masks.
    {"DeepMasks", [] { return NestedMasks(250); }, {XErrXmlSyntax, 0, 0, XErrPixmapAlloc}},
    {"DeepestAllowedMasks", [] { return NestedMasks(kMaxPdfGroupDepth); }},
    {"DeepestAllowedTiles", [] { return BrushPyramid(kMaxBrushDepth - 1, 1, "Tile", kDot); }},
    // A page of a PDF holds only so many shapes; a page image painted over and over stops at the
    // limit of its painting.
    {"MillionPaths", [] { return Letter(Repeat(kDot, 1'000'000)); }, {XErrPixmapAlloc, 0, 0, 0}},
    {"PagePaintedOverAndOver",
     [] { return Letter(Repeat("<Path Data='" + kSheet + "' Fill='#000000'/>", 1'000'000)); },
     {XErrPixmapAlloc, 0, 0, XErrXmlSyntax}},
    // A page listed again under another spelling of its name is the same page, and comes out once:
    // nearly as much painting as a page may have, far too large a part, a page that fails at the
    // bound of its painting (more often than a call lets pages fail).
    {"PaintedPageUnderManyNames",
     [] { return ListedAgain(Letter(Repeat(kSheetFill, 18'000)), 29); }},
    {"LargePageUnderManyNames",
     [] { return XInput(ListedAgain(Letter(string(500 << 20, ' ')), 39), {.deflate = true}); }},
    {"FailingPageUnderManyNames",
     [] { return ListedAgain(Letter(Repeat(kSheetFill, 30'000)), 69); },
     {0, 0, 0, XErrXmlSyntax}},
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
    // Each join is a thousand segments, each across the page: the painting of a page image stops
    // some hundred joins in, not once the outline of all 300,000 is made.
    {"LongPathWithGiantPen",
     [] { return LongPath("l1,1 h-1 v-0.995 ", "StrokeThickness='1e9' StrokeLineJoin='Round'"); },
     {0, 0, 0, XErrXmlSyntax},
     std::chrono::seconds{5}},
    // Arcs are curves of up to 45 degrees: a page image fills the call's memory with the edges of
    // the outline around 100,000 circles, and ends that page; twice as many are too many points.
    {"LongPathOfArcs",
     [] { return LongPath("a9,9 0 1 1 0.001,0 ", ""); },
     {0, 0, 0, XErrPixmapAlloc}},
    // cairo writes the points of a PDF's paths out as text, at some two million a second: in a PDF
    // they count against what a page may hold, and four such paths are more than it holds.
    {"FourLongPathsOfArcs",
     [] { return Letter(Repeat(LongPathElement("a9,9 0 1 1 0.001,0 ", ""), 4)); },
     {XErrPixmapAlloc, 0, 0, XErrPixmapAlloc}},
    {"PathOfTooManyArcs", [] { return LongPath("a9,9 0 1 1 0.001,0 a9,9 0 1 1 -0.001,0 ", ""); },
     XErrXmlSyntax},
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
    // Each of 480 fonts charges the tables that its claim of 65,535 glyphs makes; those past the
    // fonts' share of the call's memory are left out, and the rest of the page is drawn.
    {"FontsClaimingEveryGlyph",
     [] { return FacesInEachStyle(120, MakeTrueType(65535, 128, 120), 10); }, XErrPixmapAlloc},
    // Glyphs of 2,000 pixels square from 400 fonts: none keeps its bitmap once it is drawn, and a
    // PDF draws as outlines those whose images cairo would hold beyond their allowance.
    {"GiantGlyphsOfManyFonts",
     [] { return FacesInEachStyle(100, MakeTrueType(2, 2048, 100), 250); }},
    // Glyphs of 32,000 points, for each of which FreeType keeps room in each of 800 fonts. Each is
    // a link, and so measured in every mode.
    {"GlyphsOfManyPointsInManyFonts",
     [] {
       return FacesInEachStyle(200, MakeTrueType(2, 128, 200, 32'000), 10,
                               "FixedPage.NavigateUri='http://example.com/'");
     },
     XErrPixmapAlloc},
    // A colour table of 123 MB of zeros, deflated to 120 KB, that LittleCMS would take nine times:
    // the colour converts as through a profile that cannot be opened.
    {"ProfileOfAHundredMegabytes",
     [] {
       return XInput(
           Letter("<Path Data='M0,0 h9 v9' Fill='ContextColor /p.icc 1,0.5,0.5,0.5,0.5'/>")
               .AddPart("p.icc", MakeCmykProfile(80)),
           {.deflate = true});
     },
     XErrPixmapAlloc},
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
    // Names that a brush bears on each of its 120 uses, 100 to a brush: the PDF holds each once.
    {"NamedElementsInABrushUsedOverAndOver",
     [] {
       XTestPackage package;
       for (int page = 0; page < 10; ++page) {
         const string name = Repeat("n", 10'000) + to_string(page);
         const string named = "<Path Data='M0,0 h1 v1' Fill='#000000' Name='" + name + "'/>";
         const string use = "<Path Data='M0,0 h9 v9' Fill='{StaticResource b}'/>";
         package.AddPage(PageResources(VisualBrush("x:Key='b' Viewbox='0,0,1,1' Viewport='0,0,1,1'",
                                                   "<Canvas>" + Repeat(named, 100) + "</Canvas>")) +
                             Repeat(use, 120),
                         816, 1056, {name});
       }
       return XInput(std::move(package), {.deflate = true});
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
    // Links of 1 MiB: the PDF holds each URI once, and what the links hold is drawn from the call's
    // memory, so that the pages past it fail and those after them do not.
    {"LinksWithDistinctLongUris",
     [] {
       return LinkedPages(10, "http://example.com/",
                          [](int page, int path) { return to_string(page * 100 + path); });
     },
     {XErrPixmapAlloc, 0, 0, 0}},
    // A page's copies of its links count against the call, beside its markup and, in a PDF, the
    // PDF's own copy of each URI: 300 MiB of each, which a PDF cannot hold with the rest.
    {"LinksOfOnePageOutgrowTheCall",
     [] {
       return LinkedPages(
           1, "http://example.com/", [](int, int path) { return to_string(path); }, 300);
     },
     {XErrPixmapAlloc, 0, 0, 0}},
    // Only a PDF copies the links: 400 MiB of them leave the rest of the page to the other devices.
    {"LinksOfOnePageOutgrowOnlyThePdf",
     [] {
       return LinkedPages(
           1, "http://example.com/", [](int, int path) { return to_string(path); }, 400);
     },
     {XErrPixmapAlloc, 0, 0, 0}},
    {"LinksWithOneLongUri",
     [] { return LinkedPages(10, "http://example.com/", [](int, int) { return ""; }); }},
    // A link to a page part leads to its top, and keeps nothing of its fragment.
    {"LinksToPagePartsWithLongFragments",
     [] {
       return LinkedPages(10, "1.fpage#",
                          [](int page, int path) { return to_string(page * 100 + path); });
     }},
    {"FlatOutline", [] { return Outline([](int) { return 1; }); }},
    {"DeepOutline", [] { return Outline([](int i) { return i + 1; }); }},
    {"ImageClaimsGigabytes",
     [] {
       string png = MakePng(1, 1, [](int, int) { return XRgba{}; });
       png.replace(16, 8, Repeat(LittleEndian(0x00800000, 4), 2));  // 32768 by 32768
       return Letter(FilledWith(ImageBrush())).AddPart("Quad.png", png);
     }},
    // A colour scan of A0 at 300 dpi, shown whole: pages decode only the pixels that they show, a
    // PDF takes half its size, beyond which it would not fit beside cairo's copy, and extraction
    // takes it whole.
    {"ScanOfA0",
     [] { return FramedJpeg(9933, 14043, "Viewbox='0,0,9933,14043' Viewport='0,0,747,1056'"); }},
    // One image under many names is decoded once: the scan above, which a PDF decodes smaller,
    // under 16 spellings of its name. Decoded again for each, it would take more time than a mode
    // may have, and more work than a package of its size allows.
    {"ScanUnderManyNames",
     [] {
       return FramedJpeg(9933, 14043, "Viewbox='0,0,9933,14043' Viewport='0,0,747,1056'", "rgb.jpg",
                         StandardParts(), 16);
     }},
    // A frame that claims 65,500 pixels square, under as many, is left out at once each time.
    {"HugeJpegUnderManyNames",
     [] {
       return FramedJpeg(65500, 65500, "Viewbox='0,0,65500,65500' Viewport='0,0,816,1056'",
                         "rgb.jpg", StandardParts(), 16);
     },
     {XErrXmlSyntax, 0, XErrXmlSyntax, XErrXmlSyntax}},
    // A corner of a frame that claims 11,000 pixels square: a page image needs all its pixels.
    {"JpegClaimsElevenThousandSquare",
     [] { return FramedJpeg(11000, 11000, "Viewbox='0,0,20,20' Viewport='0,0,100,100'"); }},
    // A flat CMYK scan of 9,000 pixels square, every pixel of which is converted to RGB.
    {"FlatCmykScan",
     [] {
       return FramedJpeg(9000, 9000, "Viewbox='0,0,9000,9000' Viewport='0,0,816,816'", "cmyk.jpg");
     }},
    // Bombs of pixels: each image claims more work than the file pays for, and is left out before
    // it is decoded, or at least before it is written, with -111. Text decodes no image, and page
    // images leave JPEG XR out unread.
    {"CmykJpegClaimsGigapixels",
     [] {
       return FramedJpeg(22899, 28744, "Viewbox='0,0,22899,28744' Viewport='0,0,816,1056'",
                         "cmyk.jpg");
     },
     {-111, 0, -111, -111}},
    {"TwelveFlatZstdTiffs",
     [] { return FilledWithEach(std::vector<string>(12, FlatZstdTiff(9000)), ".tiff"); },
     {-111, 0, -111, -111}},
    {"FourFlatJpegXrImages",
     [] { return FilledWithEach(std::vector<string>(4, FlatJpegXr(10'000)), ".jxr"); },
     {-111, 0, -111, 0}},
    {"EmptyPngOfElevenThousandSquare",
     [] {
       const string png = MakePng(11580, 11580, [](int, int) { return XRgba{}; });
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
    // Dashes too dense to draw one by one, which are drawn as a line. Finding that out costs only
    // the dashes that were made, not the rows that they would have covered.
    {"FlatPen",
     [] {
       return Letter(
           Repeat("<Path Data='M3e9,0 L0,0' RenderTransform='0.5,0,0,1e9,0,0' Stroke='#000000' "
                  "StrokeDashArray='77'/>",
                  20));
     }},
    {"DashesOverAndOver",
     [] {
       return Letter(
           Repeat("<Path Data='M0,0 L900,900' Stroke='#000000' StrokeThickness='5e4' "
                  "StrokeDashCap='Round' StrokeDashArray='1e-5'/>",
                  200));
     }},
    {"DenseRoundDashesInATile",
     [] {
       return Letter(
           FilledWith(VisualBrush("Viewbox='0,0,1,1' Viewport='0,0,50,50' TileMode='FlipX'",
                                  "<Path Data='M0,0 L1,1' Stroke='#000000' StrokeThickness='1' "
                                  "StrokeDashCap='Round' StrokeDashArray='0.005 0.005'/>"),
                      kSheet));
     },
     0, std::chrono::seconds{2}},
    // Dashes of no length, each a dot of a thousand points around a giant pen, in each cell of a
    // tile so magnified that every cell is drawn in its place: the page image stops at the limit
    // of a page's painting, in about a second, and a PDF at the work of the page, which the dashes
    // of each cell add to.
    {"GiantDotsInEachCell",
     [] {
       return Letter(FilledWith(
           VisualBrush("Viewbox='3,77,10,10' Viewport='0,0,25,25' TileMode='Tile' "
                       "Transform='0,3e7,0.7,50,0,0'",
                       "<Path Data='M15,80 L3,0 C0,0 0,0 5,3.1e151 L5,0 5,75 C5,150 90,78 5,75' "
                       "Stroke='#000000' StrokeThickness='5' StrokeDashArray='1e-308 1 0 0 0'/>"),
           kSheet));
     },
     {XErrXmlSyntax, 0, 0, XErrXmlSyntax},
     std::chrono::seconds{2}},
    // Too many pixels for a page image, and none at all.
    {"HugePage",
     [] { return PackageOf(kDot, 2'000'000'000, 2'000'000'000); },
     {0, 0, 0, XErrPixmapAlloc}},
    // A few megabytes of ZIP for a thousand parts of 64 MiB.
    {"PartsShareTheirData", [] { return ImagesOfSharedData(1000); }},
    // Six megabytes of package for 2.5 million pages, of which none can be read. Their list
    // outgrows the call's memory.
    {"MillionsOfPages",
     [] {
       XTestPackage package = Letter(kDot);
       package.AddPart(
           "Document.fdoc",
           "<FixedDocument><PageContent Source='Pages/1.fpage'/>" + Series(2'500'000, [](int i) {
             return "<PageContent Source='" + to_string(i) + "'/>";
           }) + "</FixedDocument>");
       return package.Zip({.deflate = true});
     },
     XErrPixmapAlloc},
    {"NegativePage", [] { return PackageOf(kDot, -5, 0); }, {0, 0, 0, XErrPixmapSize}},
};

/// Runs one device, and returns the result.
int Endure(XConversion& conversion, XExportMode mode,
           std::optional<std::chrono::seconds> patience = std::nullopt) {
  conversion.args.flags = XFlagOverwrite;
  conversion.args.imageFormat = XFormatBmp;
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  int result = 0;
  const std::chrono::nanoseconds taken = RunOnSmallStack([&] { result = conversion.Run(mode); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(taken, kPatience) << "mode " << mode;
  if (patience && !kSanitized) {
    EXPECT_LT(taken, *patience) << "mode " << mode;
  }
  EXPECT_LT(waited, kHangGuard) << "mode " << mode;
  EXPECT_TRUE(kSanitized || PeakMemory() < kMemoryLimit) << "mode " << mode;
  // For the report of a run with --gtest_output.
  const string key = "mode" + to_string(mode);
  testing::Test::RecordProperty(key + "_ms",
                                static_cast<int>(taken / std::chrono::milliseconds(1)));
  testing::Test::RecordProperty(key + "_wall_ms",
                                static_cast<int>(waited / std::chrono::milliseconds(1)));
  testing::Test::RecordProperty(key + "_peak_mib", static_cast<int>(PeakMemory() >> 20));
  EXPECT_NE(result, XErrOutputOpen) << "mode " << mode;
  return result;
}

class Attack : public testing::TestWithParam<XAttack> {};

TEST_P(Attack, EndsInGoodOrder) {
  // The attack costs only its own page: the one after it still comes out.
  XInput input = GetParam().make();
  const bool hasPageAfter = input.package.has_value();
  if (hasPageAfter) {
    input.zip = input.package->AddPage(Glyphs("after")).Zip(input.zipOptions);
    // What the package holds would count against the call.
    input.package.reset();
  }
  XConversion conversion(input.zip);
  for (const XExportMode mode : kDeviceModes) {
    const int result = Endure(
        conversion, mode, mode == XModePageImages ? GetParam().pageImagePatience : std::nullopt);
    EXPECT_EQ(result, GetParam().result.For(mode)) << "mode " << mode;
  }
  if (hasPageAfter) {
    EXPECT_TRUE(conversion.Text().ends_with("after\r\n"));
  }
  // qpdf itself recurses along an outline.
  if (std::filesystem::exists(conversion.Pdf()) && GetParam().name != string("DeepOutline")) {
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  }
}

INSTANTIATE_TEST_SUITE_P(, Attack, testing::ValuesIn(kAttacks),
                         [](const auto& attack) { return attack.param.name; });

TEST(ImageWork, FollowsThePackagePastAFloor) {
  // Shown whole, a JPEG is decoded at an eighth of its size, and still charged for every pixel.
  // The package has no font, which would make it large.
  const auto framed = [](int side) {
    const string size = to_string(side);
    return FramedJpeg(side, side, "Viewbox='0,0," + size + "," + size + "' Viewport='0,0,816,816'",
                      "rgb.jpg", XTestPackage());
  };
  const struct {
    int side;
    size_t otherBytes;
    int result;
  } cases[] = {
      {16'000, 0, 0},
      {24'000, 0, XErrXmlSyntax},
      // The package has enough bytes in other parts to pay for it.
      {24'000, 5 << 20, 0},
  };
  for (const auto& c : cases) {
    XTestPackage package = framed(c.side);
    if (c.otherBytes > 0) package.AddPart("Other", string(c.otherBytes, 'x'));
    XConversion conversion(package.AddPage(kDot));
    for (const XExportMode mode : {XModePdf, XModePageImages}) {
      EXPECT_EQ(conversion.Run(mode), c.result) << c.side << " mode " << mode;
    }
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
    EXPECT_TRUE(std::filesystem::exists(conversion.PageImage(2)));
  }
}

TEST(ImageWork, ChargesTheWritingOfAnImageBeforeItIsDecoded) {
  // As PNG, two flat TIFFs of 9,000 pixels square are decoded and written within the floor. As
  // JPEG 2000 either would take OpenJPEG some 15 s, and none is decoded.
  XConversion conversion(FilledWithEach(std::vector<string>(2, FlatZstdTiff(9000)), ".tiff"));
  conversion.args.mode = XModeExtractImages;
  // Each run starts anew; the files of the first stay.
  for (const auto& [format, result, files] :
       {std::tuple(XFormatPng, 0, 2), std::tuple(XFormatJpeg2000, int{XErrXmlSyntax}, 2)}) {
    conversion.args.imageFormat = format;
    EXPECT_EQ(conversion.Run(XModeExtractImages), result) << format;
    EXPECT_EQ(conversion.Outputs().size(), files) << format;
  }
}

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
