#include <ft2build.h>
#include FT_FREETYPE_H
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/utf8.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

class PdfExport : public testing::Test {
 protected:
  /// Exports at 96 dpi, where a point is a unit of the page.
  void Export(const XTestPackage& package, const std::function<void(XExportArgs&)>& adjust = {},
              int result = 0) {
    conversion_.emplace(package);
    if (adjust) adjust(conversion_->args);
    ASSERT_EQ(conversion_->Run(XModePdf), result);
    EXPECT_TRUE(IsValidPdf(Pdf()));
    EXPECT_THAT(conversion_->Outputs(), testing::ElementsAre("doc.pdf"));
  }

  string Pdf() const { return conversion_->Pdf(); }

  /// A letter page filled with the image part `name`, its whole `size` shown on `viewport`.
  void ExportLetterOfImage(const string& name, const string& image, const string& size,
                           const string& viewport) {
    Export(PackageOf(FilledWith(ImageBrush("ImageSource='/" + name + "' Viewbox='0,0," + size +
                                           "' Viewport='" + viewport + "'"),
                                "M0,0 H816 V1056 H0 Z"),
                     816, 1056)
               .AddPart(name, image));
  }

  /// What a tool prints, with runs of blanks made one.
  string Ask(const string& tool, const string& filter = "cat") const {
    return RunCommand(tool + " " + Pdf() + " | " + filter + " | tr -s ' '").output;
  }

 private:
  std::optional<XConversion> conversion_;
};

string Entry(const string& title, const string& target) {
  return "<OutlineEntry Description='" + title + "' OutlineTarget='Document.fdoc#" + target + "'/>";
}

TEST_F(PdfExport, DestinationsLinksAndBookmarksHoldInARangeOfMixedSizes) {
  const string links =
      "<Path Data='M10,20 H30 V40' FixedPage.NavigateUri='https://example.com/a/'/>"
      "<Path Data='M0,0 H9 V9' FixedPage.NavigateUri='#Placed'/>";
  Export(XTestPackage()
             .AddPage("", 100, 100, {"Outside"})
             .AddPage(links, 200, 300, {"Unplaced"})
             .AddPage("<Path Data='M30,40 H50 V60' Name='Placed'/>", 100, 500, {"Placed"})
             .SetOutline(Entry("A", "Outside") + Entry("B", "Placed") + Entry("C", "2")),
         [](XExportArgs& args) {
           args.pageRangeKind = XRangeFirstToLast;
           args.firstPage = 2;
           args.lastPage = 3;
         });
  EXPECT_THAT(Ask("pdfinfo -l 2"),
              AllOf(HasSubstr("1 size: 200 x 300"), HasSubstr("2 size: 100 x 500")));
  EXPECT_EQ(Ask("pdfinfo -dests", "tail -n +2"),
            " 1 [ XYZ 0 300 null ] \"Unplaced\"\n 2 [ XYZ 30 460 null ] \"Placed\"\n");
  EXPECT_THAT(Ask("pdfinfo -url"), HasSubstr(" 1 Annotation https://example.com/a/\n"));
  EXPECT_THAT(ReadFile(Pdf()), AllOf(HasSubstr("/Rect [10 280 30 260]"), HasSubstr("/D (Placed)")));
  EXPECT_EQ(Ask("pdftohtml -xml -stdout", "grep '<item'"),
            "<item>A</item>\n<item page=\"2\">B</item>\n<item page=\"1\">C</item>\n");
}

TEST_F(PdfExport, LeadsLinksAndBookmarksThatNameAPageToItsTop) {
  // A fragment that names a target still leads there; any other is of no account. A page is found
  // however its name is spelt.
  const string links =
      "<Path Data='M0,0 H9 V9' FixedPage.NavigateUri='3.FPAGE'/>"
      "<Path Data='M0,0 H9 V9' FixedPage.NavigateUri='2.fpage#Nowhere'/>"
      "<Path Data='M0,0 H9 V9' FixedPage.NavigateUri='2.fpage#Placed'/>";
  Export(XTestPackage()
             .AddPage(links, 100, 100, {"Unused"})
             .AddPage("", 100, 200)
             .AddPage("<Path Data='M30,40 H50 V60' Name='Placed'/>", 100, 300, {"Placed"})
             .SetOutline("<OutlineEntry Description='A' OutlineTarget='pages/%32.fpage'/>"
                         "<OutlineEntry Description='B' OutlineTarget='Pages/3.fpage#x'/>"));
  // Each /Dest as "page object, top", in the order of the file.
  const string dests = RunCommand("qpdf --qdf --object-streams=disable " + Pdf() +
                                  " - | grep -a -A5 '/Dest \\[' | awk '/ 0 R$/ { p = $1 } "
                                  "/XYZ/ { getline; getline; printf \"%s,%s \", p, $1 }'")
                           .output;
  // The links to pages 2 and 3, then the bookmarks to them: each leads to the top of its page.
  std::istringstream items(dests);
  const std::vector<string> found{std::istream_iterator<string>(items), {}};
  ASSERT_EQ(found.size(), 4);
  const string page2 = found[0].substr(0, found[0].find(',')),
               page3 = found[1].substr(0, found[1].find(','));
  EXPECT_NE(page2, page3);
  EXPECT_THAT(found,
              testing::ElementsAre(page2 + ",200", page3 + ",300", page2 + ",200", page3 + ",300"));
  EXPECT_THAT(RunCommand("qpdf --qdf " + Pdf() + " - | grep -ac '/D (Placed)'").output, "1\n");
}

TEST_F(PdfExport, KeepsThePlaceOfAFailedPageForItsNamesLinksAndBookmarks) {
  Export(XTestPackage()
             .AddPage("<Path Data='M0,0 H9 V9' FixedPage.NavigateUri='#Three'/>", 100, 200)
             .AddPage("", 300, 300, {"Two"})
             .AddPage("<Path Data='M30,40 H50 V60' Name='Three'/>", 100, 500, {"Three"})
             .AddPart("Pages/2.fpage", "<FixedPage")
             .SetOutline(Entry("B", "Two") + Entry("C", "Three"))
             .SetCoreProperties("<dc:title>T</dc:title>"),
         {}, XErrXmlSyntax);
  // The failed page has no size of its own, and takes the one of the page before it.
  EXPECT_THAT(
      Ask("pdfinfo -l 3"),
      AllOf(HasSubstr("Pages: 3\n"), HasSubstr("Title: T\n"), HasSubstr("1 size: 100 x 200"),
            HasSubstr("2 size: 100 x 200"), HasSubstr("3 size: 100 x 500")));
  EXPECT_EQ(Ask("pdfinfo -dests", "tail -n +2"),
            " 2 [ XYZ 0 200 null ] \"Two\"\n 3 [ XYZ 30 460 null ] \"Three\"\n");
  EXPECT_EQ(Ask("pdftohtml -xml -stdout", "grep '<item'"),
            "<item page=\"2\">B</item>\n<item page=\"3\">C</item>\n");
  EXPECT_THAT(ReadFile(Pdf()), HasSubstr("/D (Three)"));
}

TEST_F(PdfExport, HasItsInformationEvenWhenTheOutlineIsDamaged) {
  Export(XTestPackage().AddPage("").SetOutline("<").SetCoreProperties(
      "<dc:title>Tïtle</dc:title><dc:creator>Me</dc:creator><cp:keywords>k</cp:keywords>"));
  EXPECT_THAT(Ask("pdfinfo -rawdates"),
              AllOf(HasSubstr("Title: Tïtle\n"), HasSubstr("Creator: Me\n"),
                    HasSubstr("Keywords: k\n"), HasSubstr("Producer: Vantrel PDF Engine v1.0\n"),
                    Not(HasSubstr("Subject")), ContainsRegex("ModDate: D:[0-9]{14}Z")));

  Export(XTestPackage().AddPage("").SetCoreProperties("<"));
  EXPECT_THAT(Ask("pdfinfo"), HasSubstr("Creator: Vantrel PDF Engine v1.0\n"));
}

TEST_F(PdfExport, EmbedsEachFontAndImageOnceWhateverTheSpellingOfItsName) {
  const string page = Glyphs("ink") + Glyphs("ink", 10, 80, "FontUri='/%46ONT.ttf'") +
                      FilledWith(ImageBrush()) +
                      FilledWith(ImageBrush("ImageSource='/%51UAD.png' Viewport='0,0,20,20'")) +
                      FilledWith(ImageBrush("Viewbox='5,5,9,9' Opacity='0.5'")) +
                      FilledWith(ImageBrush("ImageSource='/Glass.png'"));
  const std::pair<int, string> encodings[] = {{0, "image"}, {1, "jpeg"}, {2, "jpx"}};
  for (const auto& [compression, encoding] : encodings) {
    // The empty page makes the export let go of the images.
    Export(XTestPackage().AddStandardParts().AddPage(page).AddPage("").AddPage(page),
           [method = compression](XExportArgs& args) { args.pdfImageCompression = method; });
    EXPECT_EQ(Ask("pdffonts", "grep -c DejaVu"), "1\n");
    EXPECT_EQ(Ask("pdfimages -list", "awk '$3 == \"image\" && !seen[$11]++ { print $9 }'"),
              encoding + "\nimage\n");
    EXPECT_TRUE(IsNear(ShowPdf(Pdf(), 72, 3).At(90, 10), kGreen, 30));
  }
}

TEST_F(PdfExport, CompressesAGrayImageToo) {
  Export(PackageOf(FilledWith(ImageBrush("ImageSource='/g'")))
             .AddPart("g", ReadFile(FixturePath("images/gray.jpg"))),
         [](XExportArgs& args) { args.pdfImageCompression = XPdfImagesJpeg; });
  EXPECT_THAT(Ask("pdfimages -list"), HasSubstr(" jpeg "));
}

// cairo's pixels are the decoded ones, so an image that fits the call's memory once is drawn
// whole: 9000 pixels square take 309 MiB, and a copy of them for cairo would not fit beside them.
TEST_F(PdfExport, DrawsALargeImageWholeFromItsDecodedPixels) {
  const string png = MakePng(9000, 9000, [](int, int) { return XRgba{0, 0, 255, 255}; });
  ExportLetterOfImage("Big.png", png, "9000,9000", "8,8,800,800");
  EXPECT_EQ(Ask("pdfimages -list", "awk '$3 == \"image\" { print $4, $5 }'"), "9000 9000\n");
  const XPicture page = ShowPdf(Pdf(), 9);  // 8 units to the pixel
  EXPECT_EQ(page.At(40, 40), kBlue);
  EXPECT_EQ(page.At(50, 110), kWhite);
}

// An image wider than PDF readers draw is scaled down to fit, keeping its aspect, and drawn where
// the page says: its halves meet half way along it. poppler's cairo renderer left it blank at
// cairo's own bound of 32,767 pixels; both of poppler's renderers draw it now.
TEST_F(PdfExport, DrawsAStripBeyondWhatReadersDrawScaledDownInItsPlace) {
  const string png = MakePng(40'000, 2, [](int x, int) {
    return x < 20'000 ? XRgba{255, 0, 0, 255} : XRgba{0, 0, 255, 255};
  });
  ExportLetterOfImage("Strip.png", png, "40000,2", "8,100,800,40");
  // 30000 / 40000 of 2 rows is 1.5 of them.
  EXPECT_EQ(Ask("pdfimages -list", "awk '$3 == \"image\" { print $4, $5 }'"), "30000 2\n");
  for (const string renderer : {"pdftocairo -png", "pdftoppm -png"}) {
    const string out = Pdf() + "." + renderer.substr(0, renderer.find(' '));
    ASSERT_EQ(RunCommand(renderer + " -singlefile -r 72 " + Pdf() + " " + out).status, 0);
    const XPicture page(out + ".png");  // A unit to the pixel
    // poppler averages the pixels that it scales down, and truncates.
    for (const int y : {101, 120, 138}) {
      EXPECT_TRUE(IsNear(page.At(10, y), kRed, 1)) << renderer << " " << y;
      EXPECT_TRUE(IsNear(page.At(405, y), kRed, 1)) << renderer << " " << y;
      EXPECT_TRUE(IsNear(page.At(411, y), kBlue, 1)) << renderer << " " << y;
      EXPECT_TRUE(IsNear(page.At(805, y), kBlue, 1)) << renderer << " " << y;
    }
    for (const auto& [x, y] : {std::pair(400, 98), {400, 142}, {5, 120}, {811, 120}}) {
      EXPECT_EQ(page.At(x, y), kWhite) << renderer << " " << x << "," << y;
    }
  }
}

// The pixels that cairo shows are blue, green and red in memory; what is encoded is red first.
TEST_F(PdfExport, CompressesAnImageInItsOwnColours) {
  const string png = MakePng(16, 8, [](int x, int) {
    return x < 8 ? XRgba{255, 0, 0, 255} : XRgba{0, 0, 255, 255};
  });
  const std::pair<int, string> encodings[] = {{XPdfImagesJpeg, " jpeg "},
                                              {XPdfImagesJpeg2000, " jpx "}};
  for (const auto& [compression, encoding] : encodings) {
    Export(PackageOf(FilledWith(ImageBrush("ImageSource='/Two.png' Viewbox='0,0,16,8' "
                                           "Viewport='0,0,80,40'"),
                                "M0,0 H80 V40 H0 Z"))
               .AddPart("Two.png", png),
           [method = compression](XExportArgs& args) {
             args.pdfImageCompression = method;
             args.quality = 100;
           });
    EXPECT_THAT(Ask("pdfimages -list"), HasSubstr(encoding));
    // Far from where the halves meet, the encodings are near exact.
    const XPicture page = ShowPdf(Pdf());
    EXPECT_TRUE(IsNear(page.At(10, 20), kRed, 8)) << encoding;
    EXPECT_TRUE(IsNear(page.At(70, 20), kBlue, 8)) << encoding;
  }
}

/// The test font, for damaging its tables.
struct XEditedFont {
  string bytes = TestFont();

  size_t Word(size_t at) const { return AsBytes(bytes)[at] << 8 | AsBytes(bytes)[at + 1]; }
  size_t Long(size_t at) const { return Word(at) << 16 | Word(at + 2); }
  size_t Table(const char* tag) const { return Long(bytes.find(tag) + 8); }
  void SetWord(size_t at, int value) {
    bytes.replace(at, 2, {static_cast<char>(value >> 8), static_cast<char>(value)});
  }
};

TEST_F(PdfExport, KeepsTheTextOfAFontThatCairoCannotSubset) {
  const struct {
    const char* damage;
    void (*apply)(XEditedFont&);
  } cases[] = {
      {"a component is glyph 0",
       [](XEditedFont& font) {
         constexpr size_t kEAcute = 171;
         font.SetWord(font.Table("glyf") + font.Long(font.Table("loca") + 4 * kEAcute) + 12, 0);
       }},
      {"more names than fit",
       [](XEditedFont& font) { font.SetWord(font.Table("name") + 2, 0xFFFF); }},
      {"names beyond the table",
       [](XEditedFont& font) { font.SetWord(font.Table("name") + 4, 0xFFF0); }},
      {"more maps than fit",
       [](XEditedFont& font) { font.SetWord(font.Table("cmap") + 2, 0xFFFF); }},
      {"more segments than fit",
       [](XEditedFont& font) {
         const size_t cmap = font.Table("cmap");
         const size_t windowsUnicode = font.bytes.find(string("\0\3\0\1", 4), cmap);
         font.SetWord(cmap + font.Long(windowsUnicode + 4) + 6, 0xFFFE);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    XEditedFont font;
    c.apply(font);
    Export(PackageOf(Glyphs("ink")).AddPart("Font.ttf", font.bytes));
    // This is what cairo calls a font that it has made from outlines.
    EXPECT_THAT(Ask("pdffonts"), HasSubstr("CairoFont"));
    EXPECT_THAT(RunCommand("pdftotext " + Pdf() + " -").output, HasSubstr("ink"));
  }
}

/// The glyphs of a font, as FreeType finds them.
class XFontGlyphs {
 public:
  explicit XFontGlyphs(const string& bytes) {
    FT_Init_FreeType(&library_);
    FT_New_Memory_Face(library_, AsBytes(bytes).data(), static_cast<FT_Long>(bytes.size()), 0,
                       &face_);
  }
  XFontGlyphs(const XFontGlyphs&) = delete;
  XFontGlyphs& operator=(const XFontGlyphs&) = delete;
  ~XFontGlyphs() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }

  /// The glyph that the font's character map gives `c`.
  string Of(char32_t c) const { return std::to_string(FT_Get_Char_Index(face_, c)); }
  /// The glyph of that name, which may have no character.
  string Named(string name) const { return std::to_string(FT_Get_Name_Index(face_, name.data())); }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

/// Without the blanks, and the marks of direction, that a reader puts between what it finds.
string WithoutSpacesOrMarks(std::string_view text) {
  string kept;
  while (!text.empty()) {
    const std::string_view rest = text;
    const char32_t c = DecodeUtf8Rune(text);
    const bool isMark = c >= 0x202A && c <= 0x202E;
    const bool isBlank = c == ' ' || c == '\n' || c == '\f';
    if (!isMark && !isBlank) kept += rest.substr(0, rest.size() - text.size());
  }
  return kept;
}

/// What a reader finds is what the markup says, even where the font's own character map gives the
/// glyph another character, or none.
TEST_F(PdfExport, HasTheCharactersOfTheMarkupWhereTheFontMapsTheGlyphsOtherwise) {
  const XFontGlyphs font(TestFont());
  // Its ideographs share their glyphs with the radicals that look the same.
  const string cjk = ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  const struct {
    const char* name;
    string text;
    string indices;
    string attributes = "";
    const string* fontBytes = nullptr;
  } cases[] = {
      {"a hyphen on the glyph of U+2010", "power-safe", ";;;;;" + font.Of(0x2010)},
      {"ideographs on the glyphs of radicals", "目日", "", "", &cjk},
      {"an Arabic word in its presentation forms", "سلم",
       font.Of(0xFEB3) + ";" + font.Of(0xFEE0) + ";" + font.Of(0xFEE2), "BidiLevel='1'"},
      {"fi on the glyph of the ligature", "fish", "(2:1)" + font.Of(0xFB01)},
      {"a bullet of a symbol font, on a glyph without a character", "\uF0B7",
       font.Named("brailledot")},
      {"two characters on one glyph, and one on two", "aeé",
       "(2:1)" + font.Of(0xE6) + ";(1:2)" + font.Of('e') + ";" + font.Of(0x301)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XTestPackage package =
        PackageOf(Glyphs(c.text, 100, 50, "Indices='" + c.indices + "' " + c.attributes), 200, 100);
    if (c.fontBytes) package.AddPart("Font.ttf", *c.fontBytes);
    Export(package);
    EXPECT_EQ(WithoutSpacesOrMarks(RunCommand("pdftotext " + Pdf() + " -").output), c.text);
  }
}

/// cairo writes a glyph's character once, where it first shows the glyph, and each other showing
/// of it with other characters must say so: in whatever order runs show a glyph as its own
/// character and as another, alone, in a batch of runs of one font, size and colour, in a group or
/// without the markup's characters, each keeps its own.
TEST_F(PdfExport, KeepsTheCharactersOfEachRunThatShowsAGlyph) {
  const XFontGlyphs font(TestFont());
  // The hyphen U+2010 has a glyph of its own, which is shown as the non-breaking hyphen too.
  // Between letters, for a reader takes a hyphen that ends a line for one that breaks a word.
  const string own = "a\u2010a";
  const string other = "a\u2011a";
  const auto run = [&](const string& text, int line) {
    const string a = font.Of('a');
    return Glyphs(text, 10, 30 * line + 30,
                  "Indices='" + a + ";" + font.Of(0x2010) + ";" + a + "'");
  };
  const auto inGroup = [](const string& content) {
    return "<Canvas><Canvas.OpacityMask>" + LinearBrush("") + "</Canvas.OpacityMask>" + content +
           "</Canvas>";
  };
  const struct {
    const char* name;
    string markup;
    string text;
  } cases[] = {
      {"its own, then another", run(own, 0) + run(other, 1), own + other},
      {"another, then its own", run(other, 0) + run(own, 1), other + own},
      {"in one batch", run(own, 0) + run(other, 1) + run(own, 2) + run(other, 3),
       own + other + own + other},
      {"without characters, then another", run("", 0) + run(other, 1), own + other},
      {"its own in a group, then another", inGroup(run(own, 0)) + run(other, 1), own + other},
      {"another in a group, then its own", inGroup(run(other, 0)) + run(own, 1), other + own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Export(PackageOf(c.markup, 100, 150));
    EXPECT_EQ(WithoutSpacesOrMarks(RunCommand("pdftotext " + Pdf() + " -").output), c.text);
  }
}

/// cairo refuses a text that holds a surrogate or a noncharacter, and would end the export.
TEST_F(PdfExport, WritesACharacterThatCairoRefusesAsTheReplacementCharacter) {
  for (const string character : {"&#xD800;", "&#xFFFE;", "&#xFDD0;"}) {
    SCOPED_TRACE(character);
    Export(PackageOf(Glyphs("a" + character + "b") + Glyphs("ink", 10, 80)));
    EXPECT_EQ(WithoutSpacesOrMarks(RunCommand("pdftotext " + Pdf() + " -").output), "a\uFFFDbink");
  }
}

/// The centres of the dark runs along a row, in pixels.
std::vector<double> FindStems(const XPicture& picture, int row) {
  std::vector<double> centres;
  double ink = 0;
  double moment = 0;
  for (int x = 0; x <= picture.width; ++x) {
    const double dark = x < picture.width ? 255 - picture.At(x, row)[0] : 0;
    if (dark > 0) {
      ink += dark;
      moment += dark * (x + 0.5);
    } else if (ink > 0) {
      centres.push_back(moment / ink);
      ink = moment = 0;
    }
  }
  return centres;
}

TEST_F(PdfExport, PutsEachGlyphOfALongLineOfLargeTypeWhereThePageDoes) {
  // Each "l" is a stem; the markup gives every advance, in hundredths of the em.
  constexpr int kCount = 60;
  constexpr double kSize = 90;
  constexpr double kAdvance = 27.8;
  constexpr double kOriginX = 10;
  const string indices = Series(kCount, [](int) { return ",27.8;"; });
  Export(PackageOf(Glyphs(Repeat("l", kCount), kOriginX, 100,
                          "FontRenderingEmSize='90' Indices='" + indices + "'"),
                   1700, 120));
  const std::vector<double> stems = FindStems(ShowPdf(Pdf()), 60);
  ASSERT_EQ(stems.size(), kCount);
  for (int i = 1; i < kCount; ++i) {
    EXPECT_NEAR(stems[i] - stems[0], i * kAdvance / 100 * kSize, 1) << i;
  }
  EXPECT_THAT(RunCommand("pdftotext " + Pdf() + " -").output,
              HasSubstr(Repeat("l", kCount) + "\n"));
}

TEST_F(PdfExport, KeepsLargeTypeAsTextUntilItsGlyphImagesOutgrowTheirAllowance) {
  // An "M" of 700 units takes some 250 KB as an image of cairo's, once for each size: a title of
  // such letters is text. 1,500 sizes of it pass the allowance of 256 MiB some 550 sizes in; the
  // runs after that are outlines, and the text after them is still text.
  const auto text = [&] { return RunCommand("pdftotext " + Pdf() + " -").output; };
  Export(PackageOf(Glyphs("TITLE", 10, 800, "FontRenderingEmSize='700'"), 3000, 1000));
  EXPECT_THAT(text(), HasSubstr("TITLE"));

  string runs;
  for (int size = 700; size < 2200; ++size) {
    runs += Glyphs("M", 10, 900, "FontRenderingEmSize='" + std::to_string(size) + "'");
  }
  Export(PackageOf(runs + Glyphs("end", 10, 990), 3000, 1000));
  // Each size of text sets its matrix anew.
  const int sizes = std::stoi(
      RunCommand("qpdf --qdf --object-streams=disable " + Pdf() + " - | grep -ac ' Tm$'").output);
  EXPECT_GT(sizes, 300);
  EXPECT_LT(sizes, 1000);
  EXPECT_THAT(text(), HasSubstr("end"));
}

double CountInk(const XPicture& picture) {
  double ink = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) ink += 255 - picture.At(x, y)[0];
  }
  return ink;
}

int FindDarkest(const XPicture& picture) {
  int darkest = 255;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) darkest = std::min(darkest, picture.At(x, y)[0]);
  }
  return darkest;
}

/// The page image widens a glyph by 0.04 em at every size, as the font's own tests measure. The PDF
/// adds as much ink to the plain text however it is filled, in one layer however translucent, and
/// keeps its characters.
TEST_F(PdfExport, DrawsSimulatedBoldAsHeavyAsThePageImageHoweverItIsFilled) {
  const auto filled = [](const string& brush) {
    return "<Glyphs.Fill>" + brush + "</Glyphs.Fill>";
  };
  // A colour fills text, and a brush the outlines of its glyphs, which have no characters.
  const struct {
    const char* name;
    string bold, plain, fill;
    double alpha;
    bool isText;
    double emSize = 40;
  } cases[] = {
      {"black", "BoldSimulation", "None", "", 1, true},
      // Where the page image fills outlines in place of rendering glyphs.
      {"large", "BoldSimulation", "None", "", 1, true, 300},
      {"black and italic", "BoldItalicSimulation", "ItalicSimulation", "", 1, true},
      {"half transparent", "BoldSimulation", "None", filled("<SolidColorBrush Color='#80000000'/>"),
       128.0 / 255, true},
      {"a gradient", "BoldSimulation", "None",
       filled(LinearBrush("", Stop(0, "#000000") + Stop(1, "#000000"))), 1, false},
      {"an image", "BoldSimulation", "None",
       filled(ImageBrush("ImageSource='/Black.png' Viewbox='0,0,4,4' Viewport='0,0,200,100'")), 1,
       false},
  };
  const string black = MakePng(4, 4, [](int, int) { return XRgba{0, 0, 0, 255}; });
  for (const auto& [name, bold, plain, fill, alpha, isText, emSize] : cases) {
    SCOPED_TRACE(name);
    const auto make = [&](const string& style) {
      const string attributes =
          "FontRenderingEmSize='" + std::to_string(emSize) + "' StyleSimulations='" + style + "'";
      return PackageOf(Glyphs("Heavy", emSize / 4, emSize * 1.5, attributes, fill),
                       static_cast<int>(emSize * 5), static_cast<int>(emSize * 2.5))
          .AddPart("Black.png", black);
    };
    Export(make(plain));
    const double pdfPlain = CountInk(ShowPdf(Pdf()));
    Export(make(bold));
    const XPicture pdf = ShowPdf(Pdf());
    const XPicture page = Rasterize(make(bold));
    const double pageGain = CountInk(page) - CountInk(Rasterize(make(plain)));
    EXPECT_NEAR((CountInk(pdf) - pdfPlain) / pageGain, 1, 0.05);
    EXPECT_NEAR(FindDarkest(pdf), 255 * (1 - alpha), 2);
    EXPECT_NEAR(FindDarkest(page), 255 * (1 - alpha), 2);
    if (isText) {
      EXPECT_THAT(RunCommand("pdftotext " + Pdf() + " -").output, HasSubstr("Heavy"));
    }
  }
}

/// Runs of text may reach cairo later than the markup gives them, but never out of their order
/// with what is drawn between them.
TEST_F(PdfExport, DrawsTextInItsOrderWithShapesClipsAndCells) {
  const string left = Glyphs("MM", 10, 60, "FontRenderingEmSize='40'");
  const string right = Glyphs("MM", 110, 60, "FontRenderingEmSize='40'");
  const string leftHalf = "M0,0 H100 V100 H0 Z";
  const string rightHalf = "M100,0 H200 V100 H100 Z";
  // A solid mask would become the glyphs' opacity.
  const string hidden = "<Canvas.OpacityMask>" +
                        LinearBrush("", Stop(0, "#00000000") + Stop(1, "#00000000")) +
                        "</Canvas.OpacityMask>";
  // Two full blocks, white and bold, over the left half.
  const string boldBlocks = Glyphs("\u2588\u2588", 0, 80,
                                   "FontRenderingEmSize='80' Fill='#FFFFFF' "
                                   "StyleSimulations='BoldSimulation'");
  const struct {
    const char* name;
    string markup;
    bool leftInked;
    bool rightInked;
  } cases[] = {
      {"covered by a shape", left + "<Path Data='" + leftHalf + "' Fill='#FFFFFF'/>" + right, false,
       true},
      {"covered by a stroke",
       left + "<Path Data='M0,50 H100' Stroke='#FFFFFF' StrokeThickness='100'/>" + right, false,
       true},
      {"covered by an image", left + FilledWith(ImageBrush(), leftHalf) + right, false, true},
      {"covered by a gradient", left + FilledWith(LinearBrush(""), leftHalf) + right, false, true},
      {"under a bold run", left + boldBlocks + right, false, true},
      {"before a clip", left + "<Canvas Clip='" + rightHalf + "'>" + right + "</Canvas>", true,
       true},
      {"in a clip", "<Canvas Clip='" + rightHalf + "'>" + left + "</Canvas>" + right, false, true},
      {"before a hidden group", left + "<Canvas>" + hidden + right + "</Canvas>", true, false},
      {"in a hidden group", "<Canvas>" + hidden + left + "</Canvas>" + right, false, true},
      {"before a brush of one cell",
       left + FilledWith(VisualBrush("Viewbox='0,0,100,100' Viewport='100,0,100,100'", left),
                         rightHalf),
       true, true},
      {"in the cell of a tile",
       FilledWith(
           VisualBrush("Viewbox='0,0,100,100' Viewport='100,0,100,100' TileMode='Tile'", left),
           rightHalf),
       false, true},
  };
  for (const auto& [name, markup, leftInked, rightInked] : cases) {
    SCOPED_TRACE(name);
    Export(PackageOf(markup, 200, 100));
    const XPicture page = ShowPdf(Pdf());
    // The stems of a glyph are black, and nothing else on these pages is.
    const auto inked = [&](int x0, int x1) {
      int black = 0;
      for (int y = 0; y < page.height; ++y) {
        for (int x = x0; x < x1; ++x) black += Distance(page.At(x, y), kBlack) < 64;
      }
      return black > 0;
    };
    EXPECT_EQ(inked(0, 100), leftInked);
    EXPECT_EQ(inked(100, 200), rightInked);
  }
}

/// Opaque runs of one font and size go to cairo together, but each in its own colour.
TEST_F(PdfExport, DrawsEachRunOfABatchInItsOwnColour) {
  const string red = "<Glyphs.Fill><SolidColorBrush Color='#FF0000'/></Glyphs.Fill>";
  Export(PackageOf(Glyphs("MM", 10, 60, "FontRenderingEmSize='40'") +
                       Glyphs("MM", 110, 60, "FontRenderingEmSize='40'", red),
                   200, 100));
  const XPicture page = ShowPdf(Pdf());
  const auto count = [&](int x0, int x1, XRgb color) {
    int near = 0;
    for (int y = 0; y < page.height; ++y) {
      for (int x = x0; x < x1; ++x) near += Distance(page.At(x, y), color) < 64;
    }
    return near;
  };
  // Two Ms of 40 points ink hundreds of pixels.
  EXPECT_GT(count(0, 100, kBlack), 100);
  EXPECT_EQ(count(0, 100, kRed), 0);
  EXPECT_GT(count(100, 200, kRed), 100);
  EXPECT_EQ(count(100, 200, kBlack), 0);
}

TEST_F(PdfExport, ShowsNothingMoreOnACrowdedPageOrInACrowdedGroup) {
  const string crowd = Repeat("<Path Data='M40,40 h20 v20 h-20' Fill='#000000'/>", 1100);
  const string cell = "TileMode='Tile' Viewbox='0,0,100,100' Viewport='0,0,100,100'";
  Export(PackageOf(crowd + "<Canvas><Canvas.OpacityMask>" + LinearBrush("") +
                   "</Canvas.OpacityMask>" + crowd + "</Canvas>" +
                   FilledWith(VisualBrush(cell, "<Canvas>" + crowd + "</Canvas>"))));
  const XPicture page = ShowPdf(Pdf());
  EXPECT_EQ(page.At(50, 50), kBlack);
  for (const int i : {0, 1, 20, 98, 99}) EXPECT_EQ(page.At(i, i), kWhite) << i;
}

TEST_F(PdfExport, DrawsAVeryThinStrokeOnePointWide) {
  Export(PackageOf("<Path Data='M0,50.5 H100' Stroke='#000000' StrokeThickness='0.01'/>"));
  const XPicture page = ShowPdf(Pdf(), 720);
  EXPECT_EQ(page.At(500, 501), kBlack);
  EXPECT_EQ(page.At(500, 511), kWhite);
}

/// A PDF has one cap for all the ends of a stroke: a dashed one takes the dash cap, which ends most
/// of its pieces, and a solid one its end cap. The page image agrees at each of these points.
TEST_F(PdfExport, EndsTheDashesOfAStrokeWithItsDashCap) {
  // Along a line 0.75 wide from x = 10, at 10 pixels to the unit.
  const struct {
    const char* name;
    string attributes;
    double x;
    bool inked;
  } cases[] = {
      // As diagrams draw their edges: dashes of 3, gaps of 0.75 that round ends would close.
      {"the middle of a gap between flat dashes",
       "StrokeDashArray='4 1' StrokeStartLineCap='Round' StrokeEndLineCap='Round'", 13.375, false},
      // Dashes of 3, and 0.2 into a gap of 1.5, within the round cap of 0.375.
      {"a round dash cap", "StrokeDashArray='4 2' StrokeDashCap='Round'", 13.25, true},
      {"the round end of a solid line", "StrokeEndLineCap='Round'", 90.25, true},
  };
  for (const auto& [name, attributes, x, inked] : cases) {
    SCOPED_TRACE(name);
    const XTestPackage package = PackageOf(
        "<Path Data='M10,50 H90' Stroke='#000000' StrokeThickness='0.75' " + attributes + "/>");
    Export(package);
    const auto isInked = [&](const XPicture& picture) {
      return Distance(picture.At(static_cast<int>(x * 10), 500), kWhite) > 128;
    };
    EXPECT_EQ(isInked(ShowPdf(Pdf(), 720)), inked) << "in the PDF";
    EXPECT_EQ(isInked(Rasterize(package, 960)), inked) << "in the page image";
  }
}

TEST_F(PdfExport, KeepsTheRingsOfAGradientWhoseOriginIsOnItsCircle) {
  Export(PackageOf(FilledWith(RadialBrush(
      "SpreadMethod='Repeat' GradientOrigin='10,50' Center='20,50' RadiusX='10' RadiusY='10'"))));
  // Along the axis a ring is 20 wide; poppler shows it in eight steps.
  EXPECT_TRUE(IsNear(ShowPdf(Pdf()).At(75, 50), {185, 0, 70}, 32));
}

TEST(PdfFile, RefusesASmallPageThatCairoWouldMakeHuge) {
  const string pages[] = {
      Repeat(FilledWith(LinearBrush("EndPoint='0.1,0' SpreadMethod='Repeat'")), 9000),
      Glyphs(Repeat("@", 900'000), 0, 50, "", "<Glyphs.Fill>" + LinearBrush("") + "</Glyphs.Fill>"),
      "<Canvas Clip='M0,0" + Repeat("l1,9 -1,-8 ", 50'000) + "'>" +
          Repeat("<Path Data='M0,0 h9 v9' Clip='M0,0 h5 v5' Fill='#000000'/>", 9000) + "</Canvas>"};
  for (const string& page : pages) {
    XConversion conversion(PackageOf(Glyphs("kept")).AddPage(page));
    EXPECT_EQ(conversion.Run(XModePdf), XErrPixmapAlloc) << page.substr(0, 99);
    EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  }
}

TEST(PdfFile, IsNotMadeWithoutAPage) {
  XConversion conversion(XTestPackage().AddPage(""));
  conversion.args.pageRangeKind = XRangeFirstToLast;
  conversion.args.firstPage = 2;
  EXPECT_EQ(conversion.Run(XModePdf), 0);
  EXPECT_TRUE(conversion.Outputs().empty());
}

TEST(PdfFile, OfOnlyAFailedPageHasThatPageBlank) {
  XConversion conversion(XTestPackage().AddPage("").AddPart("Pages/1.fpage", "<Canvas/>"));
  EXPECT_EQ(conversion.Run(XModePdf), XErrNotFixedPage);
  EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
  EXPECT_THAT(RunCommand("pdfinfo " + conversion.Pdf()).output, ContainsRegex("Pages: +1\n"));
}

}  // namespace
}  // namespace inkvale::test
