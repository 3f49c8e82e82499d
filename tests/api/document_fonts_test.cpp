// Fonts that a document stores in its own ways: masked by the rule of ECMA-388, or keeping a symbol
// font's characters in the private use area. Each is made here from DejaVu Sans, and must draw what
// the plain font draws and give its text.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/package_builder.h"
#include "support/picture.h"

namespace inkvale::test {
namespace {

using std::string;

/// The standard font's glyph of the letter I, as its own cmap gives it.
constexpr int kGlyphOfI = 44;

uint32_t ReadBigEndian(std::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

/// ECMA-388's masking of a font part named by a GUID: the GUID's 16 bytes, in the order that its
/// hex digits are written, are XORed with the first 32 bytes of the file back to front, so that
/// the GUID's last byte goes with the file's first.
string Obfuscate(string font, std::string_view guid) {
  string digits;
  for (const char c : guid) {
    if (c != '-') digits += c;
  }
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) {
    std::from_chars(digits.data() + 2 * i, digits.data() + 2 * i + 2, key[i], 16);
  }
  for (int i = 0; i < 32; ++i) font[i] = static_cast<char>(font[i] ^ key[15 - i % 16]);
  return font;
}

/// The standard font with its cmap replaced by one (3, 0) subtable of format 4, which maps
/// U+F041 and U+F042 to the glyphs of I and J.
string SymbolFont() {
  // The segments F041-F042 and the closing FFFF, as the TrueType cmap format 4 lays them out.
  const auto u16 = [](uint32_t value) { return BigEndian(value, 2); };
  const uint32_t delta = (kGlyphOfI - 0xF041) & 0xFFFF;
  const string subtable = u16(4) + u16(32) + u16(0) + u16(4) + u16(4) + u16(1) + u16(0) +
                          u16(0xF042) + u16(0xFFFF) + u16(0) + u16(0xF041) + u16(0xFFFF) +
                          u16(delta) + u16(1) + u16(0) + u16(0);
  const string cmap = u16(0) + u16(1) + u16(3) + u16(0) + BigEndian(12, 4) + subtable;

  string font = TestFont();
  font.resize((font.size() + 3) / 4 * 4, '\0');
  const uint32_t tableCount = ReadBigEndian(font, 4, 2);
  for (uint32_t i = 0; i < tableCount; ++i) {
    const size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "cmap") != 0) continue;
    font.replace(record + 8, 8, BigEndian(font.size(), 4) + BigEndian(cmap.size(), 4));
    return font + cmap;
  }
  throw std::runtime_error("the standard font has no cmap");
}

string ExtractText(const XTestPackage& package) {
  XConversion conversion(package);
  EXPECT_EQ(conversion.Run(XModeTextUtf8), 0);
  return conversion.Text();
}

bool HasInk(const XPicture& picture) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != kWhite) return true;
    }
  }
  return false;
}

TEST(DocumentFonts, AreUnmaskedWhateverTheCaseAndEscapesOfTheirName) {
  const string guid = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";
  const XPicture expected = Rasterize(PackageOf(Glyphs("Hi", 10, 50)));
  ASSERT_TRUE(HasInk(expected));
  const string names[] = {"Resources/" + guid + ".ODTTF", "Resources/" + guid + ".odttf",
                          "Resources/0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3.odttf",
                          "Resources/%30A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3.Odttf"};
  for (const string& name : names) {
    const XTestPackage package = PackageOf(Glyphs("Hi", 10, 50, "FontUri='/" + name + "'"))
                                     .AddPart(name, Obfuscate(TestFont(), guid));
    EXPECT_TRUE(Rasterize(package).pixels == expected.pixels) << name;
    EXPECT_EQ(ExtractText(package), "Hi\r\n") << name;
  }
}

// The letters A and B are found at U+F041 and U+F042, and keep their own values in the text.
TEST(DocumentFonts, FindASymbolFontsCharactersInThePrivateUseArea) {
  const XTestPackage package =
      PackageOf(Glyphs("AB", 10, 50, "FontUri='/Symbol.ttf'")).AddPart("Symbol.ttf", SymbolFont());
  const XPicture expected = Rasterize(PackageOf(
      Glyphs("AB", 10, 50,
             "Indices='" + std::to_string(kGlyphOfI) + ";" + std::to_string(kGlyphOfI + 1) + "'")));
  ASSERT_TRUE(HasInk(expected));
  EXPECT_TRUE(Rasterize(package).pixels == expected.pixels);
  EXPECT_EQ(ExtractText(package), "AB\r\n");
}

TEST(DocumentFonts, PastTheirMemoryCostOnlyTheirOwnRuns) {
  // 300 faces that each claim 65,535 glyphs would hold more than the fonts may. Those left out
  // draw nothing; the font opened before them still draws, and so does the rest of the page.
  const string claims = Series(300, [](int i) {
    return "<Glyphs FontUri='/Claims.ttc#" + std::to_string(i) +
           "' FontRenderingEmSize='10' OriginX='10' OriginY='90' Indices='1' Fill='#000000'/>";
  });
  const XTestPackage package = PackageOf(Glyphs("J", 10, 20) + claims +
                                         "<Path Data='M50,50 h40 v40 h-40 z' Fill='#FF0000'/>" +
                                         Glyphs("I", 10, 90, "FontRenderingEmSize='100'"))
                                   .AddPart("Claims.ttc", MakeTrueType(65535, 128, 300));
  XConversion conversion(package);
  EXPECT_EQ(conversion.Run(XModeTextUtf8), XErrPixmapAlloc);
  EXPECT_TRUE(conversion.Text().starts_with("J")) << conversion.Text();
  EXPECT_TRUE(conversion.Text().ends_with("I\r\n")) << conversion.Text();
  EXPECT_EQ(conversion.Run(XModePageImages), XErrPixmapAlloc);
  const XPicture page(conversion.PageImage());
  EXPECT_EQ(page.At(70, 70), kRed);
  // The letter I is a bar from 0.1 to 0.2 ems.
  EXPECT_EQ(page.At(25, 60), kBlack);
}

}  // namespace
}  // namespace inkvale::test
