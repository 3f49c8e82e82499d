// Building ZIP archives, XPS packages and bits of markup in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace inkvale::test {

struct XZipOptions {
  bool deflate = false;
  /// Sizes and offsets go into the zip64 records.
  bool zip64 = false;
  std::string_view comment;
  /// Parts written first, in this order; the others follow in name order.
  std::vector<std::string> order;
};

using XParts = std::map<std::string, std::string>;

/// Names are written as they are.
std::string MakeZip(const XParts& parts, const XZipOptions& options = {});

/// `count` bytes of `value`, least significant first.
std::string LittleEndian(uint64_t value, int count);
std::string BigEndian(uint32_t value, int count = 4);

/// A TrueType font of 256 units to the em whose glyph 1 is a square of `side` units on the
/// baseline, outlined by `points` points, and whose maxp table claims `glyphCount` glyphs. With
/// `faces`, a collection of that many faces that all share the font's one table directory.
/// Deflate packs it to a few KB.
std::string MakeTrueType(int glyphCount, int side, int faces = 0, int points = 4);

/// A CMYK printer profile whose colour table of `gridPoints` to a side holds 8-bit zeros; with 3
/// `inputs`, an RGB one.
std::string MakeCmykProfile(int gridPoints, int inputs = 4);

/// A package of one FixedDocument, "/Document.fdoc", whose pages are "/Pages/1.fpage" and so on.
class XTestPackage {
 public:
  XTestPackage& AddPage(std::string_view content, int width = 100, int height = 100,
                        const std::vector<std::string>& linkTargets = {});
  /// Lists the part `source`, a reference from "/Document.fdoc", as the next page.
  XTestPackage& ListPage(std::string_view source);
  /// Adds or replaces a part, even one that the package makes itself. The name has no leading "/".
  XTestPackage& AddPart(const std::string& name, std::string bytes);
  /// "/Font.ttf", which is DejaVu Sans; "/Quad.png", 20 by 20, red and green over blue and yellow;
  /// "/Glass.png", the same at half opacity; and "/Fine.png", the same at 200 by 200.
  XTestPackage& AddStandardParts();
  XTestPackage& SetOutline(std::string_view entries);
  XTestPackage& SetCoreProperties(std::string_view elements);

  XParts Parts() const;
  std::string Zip(const XZipOptions& options = {}) const { return MakeZip(Parts(), options); }

 private:
  XParts parts_;
  std::string pageList_;
  int pageCount_ = 0;
};

/// One page with the standard parts.
XTestPackage PackageOf(std::string_view content, int width = 100, int height = 100);

using XRgba = std::array<uint8_t, 4>;
std::string MakePng(int width, int height, const std::function<XRgba(int x, int y)>& pixelAt);

struct XJpegOptions {
  int quality = 95;
  /// Written into the file when above 0.
  int dpi = 0;
  /// The four samples of each pixel are inks, as they are stored; otherwise the first three are
  /// red, green and blue.
  bool isCmyk = false;
  /// The marker by which Adobe's programs say that they store inks inverted.
  bool adobeMarker = false;
  /// Every sample of every component, as libjpeg keeps inks, and not half the colour of RGB.
  bool isFullySampled = false;
};
std::string MakeJpeg(int width, int height, const std::function<XRgba(int x, int y)>& pixelAt,
                     const XJpegOptions& options = {});

std::string Repeat(std::string_view text, size_t count);
/// Joins `make(0)` to `make(count - 1)`.
std::string Series(int count, const std::function<std::string(int)>& make);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
/// The `n`th of the other names by which a reference finds the part `name`: its letters in upper
/// case where the bits of `n` say so, and its character at `n` (counted round) percent-escaped.
std::string Spelling(std::string_view name, int n);

/// A black run in the standard font. Attributes given again in `attributes` hold.
std::string Glyphs(std::string_view text, double x = 10, double y = 50,
                   std::string_view attributes = "", std::string_view children = "");
/// A path filled with a brush; by default it covers a page of 100 by 100.
std::string FilledWith(std::string_view brush, std::string_view data = "M0,0 H100 V100 H0 Z");
/// Of "/Quad.png", whole, over the page, unless `attributes` say otherwise.
std::string ImageBrush(std::string_view attributes = "");
std::string VisualBrush(std::string_view attributes, std::string_view visual);
/// From red at offset 0 to blue at offset 1, unless other stops are given.
std::string LinearBrush(std::string_view attributes, std::string_view stops = "");
std::string RadialBrush(std::string_view attributes, std::string_view stops = "");
std::string Stop(double offset, std::string_view color);
std::string PageResources(std::string_view entries);

}  // namespace inkvale::test
