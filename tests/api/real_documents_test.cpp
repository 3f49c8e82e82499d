// Documents from real programs, when INKVALE_TEST_DATA provides them.

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "base/utf8.h"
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

/// A page's markup in UTF-8, from UTF-8 or UTF-16 with its byte-order mark.
std::string ReadMarkup(const std::string& bytes) {
  const bool isLittle = bytes.starts_with("\xFF\xFE");
  if (!isLittle && !bytes.starts_with("\xFE\xFF")) return bytes;
  std::u32string units;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i + (isLittle ? 0 : 1)]);
    const auto high = static_cast<unsigned char>(bytes[i + (isLittle ? 1 : 0)]);
    units += static_cast<char32_t>(high << 8 | low);
  }
  std::string text;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      c = CombineSurrogates(c, units[++i]);
    }
    char out[kMaxUtf8RuneBytes];
    text.append(out, EncodeUtf8Rune(out, c));
  }
  return text;
}

/// An attribute's value with its five named entities and its character references read.
std::u32string ReadAttribute(std::string_view value) {
  std::u32string text;
  while (!value.empty()) {
    const size_t end = value.find(';');
    if (value.front() != '&' || end == std::string_view::npos) {
      text += DecodeUtf8Rune(value);
      continue;
    }
    const std::string_view name = value.substr(1, end - 1);
    value.remove_prefix(end + 1);
    const std::map<std::string_view, char32_t> named = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    if (named.contains(name)) {
      text += named.at(name);
    } else if (name.starts_with("#x")) {
      text += static_cast<char32_t>(std::stoul(std::string(name.substr(2)), nullptr, 16));
    } else {
      text += static_cast<char32_t>(std::stoul(std::string(name.substr(1))));
    }
  }
  return text;
}

bool IsBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0xA0;
}

/// Counts the characters, blanks aside, of the UnicodeStrings of a document's pages, as unzip reads
/// them.
void CountMarkupCharacters(const std::string& document, std::map<char32_t, int>& counts) {
  std::istringstream names(RunCommand("unzip -Z1 " + document).output);
  for (std::string name; std::getline(names, name);) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.ends_with(".fpage")) continue;
    const std::string page =
        ReadMarkup(RunCommand("unzip -p " + document + " '" + name + "'").output);
    for (size_t at = page.find("<Glyphs"); at != std::string::npos;
         at = page.find("<Glyphs", at + 1)) {
      // The attributes, up to the end of the tag.
      for (size_t i = page.find_first_not_of(" \t\r\n", at + 7);
           i != std::string::npos && page[i] != '>' && page[i] != '/';
           i = page.find_first_not_of(" \t\r\n", i)) {
        const size_t equals = page.find('=', i);
        const size_t open = page.find_first_of("\"'", equals);
        ASSERT_NE(open, std::string::npos) << name;
        const size_t close = page.find(page[open], open + 1);
        ASSERT_NE(close, std::string::npos) << name;
        if (std::string_view(page).substr(i, equals - i) == "UnicodeString") {
          std::u32string text =
              ReadAttribute(std::string_view(page).substr(open + 1, close - open - 1));
          if (text.starts_with(U"{}")) text.erase(0, 2);
          for (const char32_t c : text) counts[c] += !IsBlank(c);
        }
        i = close + 1;
      }
    }
  }
}

std::map<char32_t, int> CountCharacters(std::string_view text) {
  std::map<char32_t, int> counts;
  while (!text.empty()) {
    const char32_t c = DecodeUtf8Rune(text);
    counts[c] += !IsBlank(c);
  }
  return counts;
}

/// How many more of each character `a` has than `b`, added up.
int CountExcess(const std::map<char32_t, int>& a, std::map<char32_t, int> b) {
  int excess = 0;
  for (const auto& [c, count] : a) excess += std::max(count - b[c], 0);
  return excess;
}

/// A character that a guess from a font's character map gives where the markup holds another.
bool IsMistaken(char32_t c) {
  const bool isRadical = c >= 0x2E80 && c <= 0x2FDF;
  const bool isPresentationForm = (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
  return c == 0xAD || c == kReplacementCharacter || isRadical || isPresentationForm;
}

TEST(RealDocuments, GiveThePdfTheCharactersOfTheMarkup) {
  ForEachDocument([](XConversion& conversion, int) {
    ASSERT_EQ(conversion.Run(XModePdf), 0);
    std::map<char32_t, int> markup;
    ASSERT_NO_FATAL_FAILURE(CountMarkupCharacters(conversion.Input(), markup));
    const std::map<char32_t, int> pdf =
        CountCharacters(RunCommand("pdftotext " + conversion.Pdf() + " -").output);
    // A reader joins a word broken at the end of a line, and so leaves out its hyphen.
    int total = 0;
    for (const auto& entry : markup) total += entry.second;
    EXPECT_LE(CountExcess(pdf, markup), total / 500);
    EXPECT_LE(CountExcess(markup, pdf), total / 500);
    for (const auto& [c, count] : pdf) {
      if (!IsMistaken(c)) continue;
      EXPECT_LE(count, markup[c]) << "U+" << std::hex << uint32_t{c};
    }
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
