#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/conversion.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;

/// With "|" for each line end.
string Extract(const string& markup) {
  XConversion conversion(PackageOf(markup));
  EXPECT_EQ(conversion.Run(XModeTextUtf8), 0);
  return ReplaceAll(conversion.Text(), "\r\n", "|");
}

void ExpectTexts(const std::vector<std::pair<string, string>>& cases) {
  for (const auto& [markup, text] : cases) EXPECT_EQ(Extract(markup), text) << markup;
}

// At the standard size of 20, "ab" is 24.95 wide.
TEST(TextExport, FindsSpacesAndLinesFromWhereGlyphsStand) {
  const string ab = Glyphs("ab", 0, 50);
  // Glyphs that lie on their side advance by their height, an em in the standard font, whatever
  // their width.
  const string sideways = "IsSideways='true' RenderTransform='0,1,-1,0,50,0'";
  ExpectTexts({{ab + Glyphs("c", 27, 50), "abc|"},
               {ab + Glyphs("c", 35, 50), "ab c|"},
               {Glyphs("ab ", 0, 50) + Glyphs("c", 90, 50), "ab c|"},
               {ab + Glyphs("c", 25, 42), "abc|"},
               {ab + Glyphs("c", 425, 50), "ab|c|"},
               {ab + Glyphs("c", 25, 70), "ab|c|"},
               {Glyphs("turned text", 0, 0, "RenderTransform='0,1,-1,0,50,0'"), "turned text|"},
               {Glyphs("WiWi", 0, 0, sideways), "WiWi|"},
               {Glyphs("Side ways text", 0, 0, sideways), "Side ways text|"}});
}

TEST(TextExport, KeepsEveryLetterOfALigature) {
  ExpectTexts({{Glyphs("oﬃce"), "office|"},
               {Glyphs("fine", 0, 50, "Indices='(2:1)5042'"), "fine|"},
               {Glyphs("é!", 0, 50, "Indices='(1:2)72;690'"), "é!|"},
               {Glyphs("سلام", 90, 50, "BidiLevel='1' Indices=';(2:1)5365'"), "سلام|"},
               {Glyphs("", 0, 50, "Indices='68;69'"), "??|"}});
}

TEST(TextExport, PutsRightToLeftTextInReadingOrder) {
  ExpectTexts({{Glyphs("שלום עולם", 90, 50, "BidiLevel='1'"), "שלום עולם|"},
               {Glyphs("בָּא", 90, 50, "BidiLevel='1' Indices=';,0,-55;,0,-55'"), "בָּא|"},
               {Glyphs("אבגab"), "גבאab|"}});
}

TEST(TextExport, ComposesAnAccentOnlyWithTheLetterUnderIt) {
  ExpectTexts(
      {{Glyphs("caf´e", 0, 50, "Indices=';;;,0'"), "café|"},
       {Glyphs("˚a˚A", 0, 50, "Indices=',20;;,20'"), "å˚ A|"},
       {Glyphs("x^e"), "x^e|"},
       // Nor with one in another style, also where the accent's run went on to a new line.
       {Glyphs("x´", 0, 50, "Indices=',2000'") + Glyphs("e", 400, 50, "FontRenderingEmSize='21'"),
        "x|´ e|"}});
}

TEST(TextExport, DropsTheFirstOfTwoPrintings) {
  const string tiny = "FontRenderingEmSize='4'";
  const string turned = "RenderTransform='0,1,-1,0,100,0'";
  ExpectTexts(
      {{Glyphs("hello", 10, 50) + Glyphs("hello", 11, 50), "hello|"},
       // The boxes turn with the text, and still cover each other.
       {Glyphs("hello", 10, 50, turned) + Glyphs("hello", 11, 50, turned), "hello|"},
       // The gap between the two belongs to the second style, and stays with it.
       {Glyphs("hello", 10, 50) + Glyphs("hello", 11, 50, "StyleSimulations='BoldSimulation'"),
        " hello|"},
       {Glyphs("hello", 10, 50) + Glyphs("world", 11, 50), "hello world|"},
       {Glyphs("hello", 10, 50, tiny) + Glyphs("hello", 10, 50, tiny), "hello hello|"},
       // A run that goes on from one in another style keeps its own.
       {Glyphs("ab", 0, 50, tiny) + Glyphs("hello", 5, 50) + Glyphs("hello", 6, 50), "abhello|"}});
}

TEST(TextExport, LeavesOutWhatIsNotText) {
  ExpectTexts({{Glyphs("a  b &#9; c&#1;&#xE123;&#xF900;"), "a b \tc\uF900|"},
               {Glyphs(" ", 0, 10) + Glyphs("a", 0, 50) + Glyphs(" b", 0, 90), "a|b|"}});
}

TEST(TextExport, KeepsTheTextOfARunWhoseFontCannotBeLoaded) {
  const auto damaged = [](const string& glyphs) { return ReplaceAll(glyphs, "/Font.ttf", "/Bad"); };
  const auto missing = [](const string& glyphs) {
    return ReplaceAll(glyphs, "/Font.ttf", "/gone");
  };
  const std::pair<string, string> cases[] = {
      // Without Indices, the glyphs have no advances, and stand together.
      {damaged(Glyphs("lost", 0, 50)), "lost|"},
      {missing(Glyphs("lost", 0, 50, "Indices=';;;'")), "lost|"},
      {damaged(Glyphs("ab", 0, 50, "Indices=',62;,62'")) + Glyphs("c", 35, 50), "ab c|"},
      {damaged(Glyphs("a b", 0, 50, "Indices=',62;,62;,62'") + Glyphs("c", 0, 90)), "a b|c|"},
      {missing(Glyphs("ba", 40, 50, "BidiLevel='1' Indices=',62;,62'")), "ba|"}};
  for (const auto& [markup, text] : cases) {
    XConversion conversion(PackageOf(markup).AddPart("Bad", "no font"));
    EXPECT_EQ(conversion.Run(XModeTextUtf8), 0);
    EXPECT_EQ(ReplaceAll(conversion.Text(), "\r\n", "|"), text) << markup;
  }

  // Pictures have nothing to draw them with.
  XConversion conversion(PackageOf(damaged(Glyphs("lost", 0, 50)) + missing(Glyphs("lost", 0, 90)))
                             .AddPart("Bad", "no font"));
  EXPECT_EQ(conversion.Run(XModePageImages), 0);
  const XPicture page(conversion.PageImage());
  EXPECT_TRUE(
      std::all_of(page.pixels.begin(), page.pixels.end(), [](uint8_t v) { return v == 255; }));
  EXPECT_EQ(conversion.Run(XModePdf), 0);
  EXPECT_EQ(RunCommand("pdftotext " + conversion.Pdf() + " -").output, "\f");
}

TEST(TextExport, WritesEitherEncodingWithItsMark) {
  XConversion conversion(PackageOf(Glyphs("é😀")));
  ASSERT_EQ(conversion.Run(XModeTextUtf8), 0);
  EXPECT_EQ(ReadFile(conversion.TextFile()), "\uFEFFé😀\r\n");
  ASSERT_EQ(conversion.Run(XModeTextUtf16), 0);
  EXPECT_EQ(ReadFile(conversion.TextFile()), string("\xFF\xFE\xE9\0\x3D\xD8\0\xDE\r\0\n\0", 12));
}

TEST(TextExport, WritesALoneSurrogateAsAReplacementInEitherEncoding) {
  // Each reference stands alone; the last two make a pair, which is a character.
  XConversion conversion(PackageOf(Glyphs("a&#xD800;b&#xDC00;&#xD83D;&#xDE00;")));
  ASSERT_EQ(conversion.Run(XModeTextUtf8), 0);
  EXPECT_EQ(ReadFile(conversion.TextFile()), "\uFEFFa\uFFFDb\uFFFD😀\r\n");
  ASSERT_EQ(conversion.Run(XModeTextUtf16), 0);
  EXPECT_EQ(ReadFile(conversion.TextFile()), string("\xFF\xFE"
                                                    "a\0\xFD\xFF"
                                                    "b\0\xFD\xFF\x3D\xD8\0\xDE\r\0\n\0",
                                                    18));
}

TEST(TextExport, ReadsNoImage) {
  XConversion conversion(PackageOf(FilledWith(ImageBrush("ImageSource='/gone'"))));
  testing::internal::CaptureStdout();
  EXPECT_EQ(conversion.Run(XModeTextUtf8), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace inkvale::test
