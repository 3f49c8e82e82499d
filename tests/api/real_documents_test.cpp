// Documents from real programs, when INKVALE_TEST_DATA provides them.

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "support/picture.h"

namespace inkvale::test {
namespace {

std::map<char, int> CountLetters(const std::string& text) {
  std::map<char, int> counts;
  for (const char c : text) counts[c] += c >= 'a' && c <= 'z';
  return counts;
}

/// The mean difference of blocks of 16 by 16 pixels: small for two renderings of one page.
double CoarseDifference(const XPicture& a, const XPicture& b) {
  constexpr int kBlock = 16;
  double total = 0;
  for (int top = 0; top + kBlock < a.height; top += kBlock) {
    for (int left = 0; left + kBlock < a.width; left += kBlock) {
      int sum = 0;
      for (int i = 0; i < kBlock * kBlock; ++i) {
        sum += a.At(left + i % kBlock, top + i / kBlock)[1] -
               b.At(left + i % kBlock, top + i / kBlock)[1];
      }
      total += std::abs(sum);
    }
  }
  return total / a.width / a.height;
}

/// Runs `check` on each document that sources.tsv lists, with its page count.
void ForEachDocument(const std::function<void(XConversion&, int pageCount)>& check) {
  const auto folder = FindTestData("documents");
  if (!folder) GTEST_SKIP() << "needs documents under INKVALE_TEST_DATA";
  std::ifstream list(*folder / "sources.tsv");
  std::string rest;
  std::getline(list, rest);
  int checked = 0;
  for (std::string name; list >> name; ++checked) {
    SCOPED_TRACE(name);
    int pageCount = 0;
    std::getline(list >> pageCount, rest);
    XConversion conversion(ReadFile(*folder / name));
    check(conversion, pageCount);
  }
  EXPECT_GT(checked, 0);
}

TEST(RealDocuments, GiveAValidPdfOfAllPagesWithTheirText) {
  ForEachDocument([](XConversion& conversion, int pageCount) {
    for (const int compression : {XPdfImagesLossless, XPdfImagesJpeg, XPdfImagesJpeg2000}) {
      conversion.args.pdfImageCompression = compression;
      ASSERT_EQ(conversion.Run(XModePdf), 0);
      EXPECT_TRUE(IsValidPdf(conversion.Pdf()));
    }
    EXPECT_EQ(std::stoi(RunCommand("qpdf --show-npages " + conversion.Pdf()).output), pageCount);

    ASSERT_EQ(conversion.Run(XModeTextUtf8), 0);
    std::map<char, int> ours = CountLetters(conversion.Text());
    std::map<char, int> theirs =
        CountLetters(RunCommand("pdftotext -raw " + conversion.Pdf() + " -").output);
    // A bullet from a symbol font can be a letter to one and not to the other.
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_NEAR(ours[c], theirs[c], ours[c] / 50.0) << c;
  });
}

TEST(RealDocuments, KeepLinesThatMixFontsWholeInThePdf) {
  const auto folder = FindTestData("documents");
  if (!folder) GTEST_SKIP() << "needs documents under INKVALE_TEST_DATA";
  XConversion conversion(ReadFile(*folder / "word-chinese-library-help.xps"));
  ASSERT_EQ(conversion.Run(XModePdf), 0);
  // Each heading is an English word and its Chinese translation, in two fonts.
  const std::string text = RunCommand("pdftotext " + conversion.Pdf() + " -").output;
  for (const char* line : {"\nNote 注意\n", "\nInstall 安装\n"}) {
    EXPECT_THAT(text, testing::HasSubstr(line));
  }
}

TEST(RealDocuments, LookTheSameAsPixelsAndAsPdf) {
  ForEachDocument([](XConversion& conversion, int pageCount) {
    conversion.args.resolution = 72;
    ASSERT_EQ(conversion.Run(XModePageImages), 0);
    EXPECT_EQ(std::ssize(conversion.Outputs()), pageCount);
    for (int page = 1; page <= pageCount; ++page) {
      EXPECT_EQ(CountTranslucentPixels(XPicture(conversion.PageImage(page))), 0) << "page " << page;
    }

    // Finely enough that poppler does not thicken the thin lines of a drawing.
    conversion.args.pageRangeKind = XRangeSinglePage;
    conversion.args.firstPage = std::min(pageCount, 2);
    ASSERT_EQ(conversion.Run(XModePdf), 0);
    conversion.args.resolution = 216;
    conversion.args.flags = XFlagOverwrite;
    ASSERT_EQ(conversion.Run(XModePageImages), 0);
    const XPicture ours(conversion.PageImage(conversion.args.firstPage));
    EXPECT_LT(CoarseDifference(ours, ShowPdf(conversion.Pdf(), 216)), 3);
    EXPECT_EQ(CountTranslucentPixels(ours), 0);
  });
}

}  // namespace
}  // namespace inkvale::test
