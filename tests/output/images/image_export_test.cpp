/*
 * Converts whole packages to image files and checks the names, formats and pixels that come out.
 * XConversion keeps its package, arguments and output folder from one Run to the next, so repeated
 * runs meet the files of earlier ones; Rasterize goes straight from a package to the picture of a
 * page. Extraction writes the images that pages draw, named by page and by number within the page,
 * whereas page images show the whole page. The expected lists of outputs are in sorted order.
 */
#include <gmock/gmock.h>
#include <tiffio.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;
using testing::ElementsAre;

const string kSheet = "M0,0 H100 V100 H0 Z";

/// The first bytes and the extension of each XImageFormat.
const std::pair<string, string> kFormats[] = {
    {"\xFF\xD8", ".jpg"}, {string("\0\0\0\fjP", 6), ".jp2"},
    {"\x89PNG", ".png"},  {"BM", ".bmp"},
    {"II*", ".tiff"},     {"II*", ".tiff"}};

void ExpectOneFile(const XConversion& conversion, const string& stem, int format) {
  // The format is an index into kFormats and must be from 0 to 5; nothing here checks it.
  const auto& [signature, extension] = kFormats[format];
  // A failed assertion leaves only this function, not the test that called it. It also keeps the
  // next line from reading a file that is not there.
  ASSERT_THAT(conversion.Outputs(), ElementsAre(stem + extension));
  EXPECT_TRUE(ReadFile(conversion.OutputFolder() / (stem + extension)).starts_with(signature));
}

/// "index/count" for each page of a TIFF file.
std::vector<string> TiffPages(const string& path) {
  std::vector<string> pages;
  const XHandle<TIFF, TIFFClose> tiff(TIFFOpen(path.c_str(), "r"));
  // Opening the file already reads its first directory, so the loop moves on only after using one.
  // A file that cannot be opened gives an empty list.
  for (bool more = tiff != nullptr; more; more = TIFFReadDirectory(tiff.get())) {
    uint16_t index = 0, count = 0;
    TIFFGetField(tiff.get(), TIFFTAG_PAGENUMBER, &index, &count);
    pages.push_back(std::to_string(index) + "/" + std::to_string(count));
  }
  return pages;
}

/// A path filled with the image part `name`.
string Use(const string& name) { return FilledWith(ImageBrush("ImageSource='" + name + "'")); }

// The escape %51 is Q and case is ignored, so four references on two pages mean one Quad.png. The
// missing image takes no number and does not fail the run. Page 2 brings nothing new and has no
// file; on page 3 only g.jpg is new, and it is written as PNG like the others.
TEST(ImageExtraction, WritesEachDrawnImageOnceUnderItsFirstPage) {
  XConversion conversion(XTestPackage()
                             .AddStandardParts()
                             .AddPart("g.jpg", ReadFile(FixturePath("images/gray.jpg")))
                             .AddPage(Use("/Quad.png") + Use("/gone") + Use("/QUAD.png") +
                                      Use("/%51uad.png") + Use("/Glass.png"))
                             .AddPage(Use("../Quad.png"))
                             .AddPage(Use("/Glass.png") + Use("/g.jpg")));
  ASSERT_EQ(conversion.Run(XModeExtractPng), 0);
  EXPECT_THAT(conversion.Outputs(),
              ElementsAre("doc_Page_1_1.png", "doc_Page_1_2.png", "doc_Page_3_1.png"));
  const XPicture glass(conversion.OutputFolder() / "doc_Page_1_2.png");
  // Colours are stored as they are, not multiplied by the alpha, which is 128 in the fourth byte
  // of the first pixel.
  EXPECT_EQ(glass.At(15, 15), kYellow) << "not darkened by its alpha";
  EXPECT_EQ(glass.pixels[3], 128);
}

TEST(ImageExtraction, PassesOverAnImageThatCannotBeWritten) {
  // JPEG has no room for a side beyond 65,500 pixels.
  XConversion conversion(
      XTestPackage()
          .AddStandardParts()
          .AddPart("wide.png", MakePng(65'501, 1, [](int, int) { return XRgba{}; }))
          .AddPage(Use("/wide.png") + Use("/Quad.png"))
          .AddPage(Use("/Glass.png")));
  // The wide image uses up number 1 although it leaves no file. The run goes on to the later
  // images and pages and reports the failure at the end.
  EXPECT_EQ(conversion.Run(XModeExtractJpeg), XErrOutputOpen);
  EXPECT_THAT(conversion.Outputs(), ElementsAre("doc_Page_1_2.jpg", "doc_Page_2_1.jpg"));
}

// A name may be escaped in the package, in the reference or in both, and is compared after
// unescaping and without regard to case: %41 is A, which matches the a of Img/a.png.
TEST(ImageExtraction, FindsImagesWhateverEscapesTheirNames) {
  const string png = MakePng(2, 2, [](int, int) { return XRgba{255, 255, 0, 255}; });
  XConversion conversion(
      XTestPackage()
          .AddPart("R%C3%A9sum%C3%A9.png", png)
          .AddPart("Caf\xC3\xA9.png", png)
          .AddPart("Img/a.png", png)
          .AddPage(FilledWith(ImageBrush("ImageSource='/R\xC3\xA9sum\xC3\xA9.png'")) +
                   FilledWith(ImageBrush("ImageSource='/caf%C3%A9.png'")) +
                   FilledWith(ImageBrush("ImageSource='/Img/%41.png'"))));
  ASSERT_EQ(conversion.Run(XModeExtractPng), 0);
  EXPECT_THAT(conversion.Outputs(),
              ElementsAre("doc_Page_1_1.png", "doc_Page_1_2.png", "doc_Page_1_3.png"));
  // The file names alone would not show that the right bytes were found, so a pixel is compared
  // too.
  EXPECT_EQ(XPicture(conversion.OutputFolder() / "doc_Page_1_2.png").At(1, 1), kYellow);
  EXPECT_EQ(XPicture(conversion.OutputFolder() / "doc_Page_1_3.png").At(1, 1), kYellow);
}

TEST(ImageExtraction, EachModeHasItsFormat) {
  // Each pair is a mode and the index in kFormats that it must produce.
  const std::pair<int, int> cases[] = {{4, 0}, {5, 1}, {6, 2}, {7, 4}, {8, 3}, {11, 5}};
  for (const auto& [mode, format] : cases) {
    XConversion conversion(PackageOf(FilledWith(ImageBrush())));
    // Set to show that extraction ignores this argument and goes by the mode alone; otherwise each
    // case would yield a TIFF.
    conversion.args.imageFormat = XFormatMultiPageTiff;
    ASSERT_EQ(conversion.Run(mode), 0);
    ExpectOneFile(conversion, "doc_Page_1_1", format);
  }
}

TEST(PageImages, ComeInEachFormatAndInNoUnknownOne) {
  for (int format = 0; format <= 6; ++format) {
    XConversion conversion(PackageOf(""));
    conversion.args.imageFormat = format;
    ASSERT_EQ(conversion.Run(XModePageImages), 0);
    // 6 is the first value past the known formats. The run succeeds and writes nothing, and
    // kFormats must not be indexed with it.
    if (format == 6) {
      EXPECT_TRUE(conversion.Outputs().empty());
    } else {
      ExpectOneFile(conversion, format == XFormatMultiPageTiff ? "doc" : "doc_Page_1", format);
    }
  }
}

TEST(PageImages, AreNumberedRatherThanOverwritten) {
  XConversion conversion(PackageOf(""));
  // The four runs share one output folder and leave three files, so one of them adds no file of
  // its own.
  for (const uint32_t flags : {0, 2, 0, 1}) {
    conversion.args.flags = flags;
    ASSERT_EQ(conversion.Run(XModePageImages), 0);
  }
  EXPECT_THAT(conversion.Outputs(),
              ElementsAre("doc_Page_1 1.png", "doc_Page_1 2.png", "doc_Page_1.png"));
}

TEST(PageImages, AreNamedAfterTheInputWithoutItsLastExtension) {
  const struct {
    std::string input;  // a name in the conversion's folder
    bool relative;      // given without its folder, from the current directory
    std::string output;
  } cases[] = {{"doc.xps", true, "doc_Page_1.png"},   {"doc.xps", false, "doc_Page_1.png"},
               {"a.b.xps", true, "a.b_Page_1.png"},   {"a.b.xps", false, "a.b_Page_1.png"},
               {"report", true, "report_Page_1.png"}, {"report", false, "report_Page_1.png"}};
  const std::filesystem::path start = std::filesystem::current_path();
  // Only the last extension goes, so a.b.xps keeps its a.b, and a name without one stays whole.
  // The result may not depend on whether the input is given with its folder.
  for (const auto& [input, relative, output] : cases) {
    XConversion conversion(PackageOf(""));
    const std::filesystem::path folder = std::filesystem::path(conversion.Input()).parent_path();
    std::filesystem::rename(conversion.Input(), folder / input);
    // The arguments hold only a pointer into this string, so it has to live until the run is over.
    const std::wstring path = ToWide(relative ? std::filesystem::path(input) : folder / input);
    conversion.args.inputPath = path.c_str();
    std::filesystem::current_path(folder);
    const int result = conversion.Run(XModePageImages);
    // The current directory belongs to the whole process, so it is put back before anything is
    // checked and before the next case begins.
    std::filesystem::current_path(start);
    EXPECT_EQ(result, 0) << input;
    EXPECT_THAT(conversion.Outputs(), ElementsAre(output)) << input << (relative ? " alone" : "");
  }
}

// The last page has no area and ends the run with an error, yet the three pages before it stay
// readable. Their count is 4, the pages of the document and not those written.
TEST(PageImages, AMultiPageTiffIsWholeHoweverTheRunEnds) {
  XConversion conversion(XTestPackage().AddPage("").AddPage("").AddPage("").AddPage("", 0, 0));
  conversion.args.imageFormat = XFormatMultiPageTiff;
  EXPECT_EQ(conversion.Run(XModePageImages), XErrPixmapSize);
  EXPECT_THAT(TiffPages(conversion.OutputFolder() / "doc.tiff"), ElementsAre("0/4", "1/4", "2/4"));

  // The range counts pages from 1 and the TIFF tag from 0, so page 2 is 1/4. The earlier doc.tiff
  // is still there, so this file gets a number.
  conversion.args.pageRangeKind = XRangeSinglePage;
  conversion.args.firstPage = 2;
  EXPECT_EQ(conversion.Run(XModePageImages), 0);
  EXPECT_THAT(TiffPages(conversion.OutputFolder() / "doc 1.tiff"), ElementsAre("1/4"));
}

TEST(PageImages, HaveThePagesSizeRoundedDown) {
  const XPicture page = Rasterize(PackageOf("", 95, 48), 100);
  // Page units are 1/96 inch: 95 times 100/96 is 98.96, which becomes 98, and 48 gives exactly 50.
  // 100 dots per inch are 3937 pixels per metre.
  EXPECT_EQ(std::pair(page.width, page.height), std::pair(98, 50));
  EXPECT_EQ(page.xPixelsPerMetre, 3937);
  EXPECT_EQ(page.At(97, 49), kWhite);
}

// The part is named as a PNG but holds JPEG XR. The page stays white where it would be drawn,
// while extraction still writes one file.
TEST(PageImages, LeaveJpegXrOut) {
  const auto package = PackageOf(FilledWith(ImageBrush()))
                           .AddPart("Quad.png", ReadFile(FixturePath("images/rgba.jxr")));
  EXPECT_EQ(Rasterize(package).At(10, 10), kWhite);
  XConversion conversion(package);
  EXPECT_EQ(conversion.Run(XModeExtractPng), 0);
  EXPECT_EQ(conversion.Outputs().size(), 1);
}

TEST(PageImages, AreRightFarBeyond32767Pixels) {
  const XPicture page = Rasterize(
      PackageOf(FilledWith(LinearBrush("EndPoint='80000,0'"), "M0,0 H80000 V4 H0") +
                    FilledWith(LinearBrush("EndPoint='0,1'"), "M0,4 H80000 V8 H0") +
                    FilledWith(ImageBrush("Viewport='40000,8,40000,4'"), "M0,8 H80000 V12 H0"),
                80'000, 12));
  // At three quarters of the way from red to blue, a quarter of the red is left: 255 times 0.25 is
  // 64, and blue is 191.
  EXPECT_TRUE(IsNear(page.At(60'000, 1), {64, 0, 191}, 2));
  EXPECT_EQ(page.At(79'990, 6), kBlue);
  // The image's viewport starts at 40,000 and is not repeated, so the last pixel before it is bare
  // page and the next one belongs to the image.
  EXPECT_EQ(page.At(39'999, 11), kWhite);
  EXPECT_EQ(page.At(40'000, 11), kBlue);
  EXPECT_EQ(page.At(79'999, 11), kYellow);
}

TEST(PageImages, WhatIsFinerThanAPixelStillCoversItsArea) {
  const string repeat = "SpreadMethod='Repeat' ";
  // Each pattern repeats many times within one pixel, so the right colour is the average: red and
  // blue give 127,0,127, and the image's four colours give 127,127,64. The last brush is blue
  // throughout, and its cell is very narrow but extremely high.
  const std::pair<string, XRgb> cases[] = {
      {LinearBrush(repeat + "EndPoint='1e-6,1e-6'"), {127, 0, 127}},
      {RadialBrush(repeat + "RadiusX='0.01' RadiusY='0.01' Center='0,0'"), {127, 0, 127}},
      {ImageBrush("TileMode='Tile' Viewport='0,0,0.02,0.02'"), {127, 127, 64}},
      {VisualBrush("TileMode='FlipXY' Viewport='0,0,0.02,1e9'",
                   "<Path Data='" + kSheet + "' Fill='#0000FF'/>"),
       kBlue}};
  for (const auto& [brush, color] : cases) {
    const XPicture page = Rasterize(PackageOf(FilledWith(brush)));
    // Three places far apart must agree, since sampling single points of so fine a pattern could
    // match the average in one place by chance.
    for (const int at : {3, 50, 98}) EXPECT_TRUE(IsNear(page.At(at, at), color, 30)) << brush;
  }
}

}  // namespace
}  // namespace inkvale::test
