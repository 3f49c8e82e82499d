/*
 * Checks how numbers and dates are read from text and how text is converted to and from UTF-8,
 * mostly with tables that pair an input with its exact result. Malformed or out-of-range input has
 * a fixed outcome too: zero or a limit for a number, U+FFFD for a character, an empty result and a
 * printed message for a date. TakeReal and DecodeUtf8Rune shorten the view they are given, so
 * their tests also check where reading stopped.
 */
#include <gmock/gmock.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/utf8.h"
#include "platform/unicode.h"

namespace inkvale {
namespace {

TEST(Numbers, ReadTheLongestPrefixAndNeverInfinityOrNaN) {
  // Text after the number is ignored, and an exponent without digits is not part of it, so 1e
  // reads as 1. A value too large for a double reads as 0.
  const std::pair<std::string_view, double> cases[] = {
      {"1.5e3,2", 1500}, {" +.5", 0.5}, {"-2.", -2},      {"1-2", 1}, {"1e", 1}, {"+-1", 0},
      {"abc", 0},        {"1e999", 0},  {"-Infinity", 0}, {"nan", 0}, {"", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ReadReal(text), value) << text;
  EXPECT_EQ(ReadInteger("816.9"), 816);
  // An integer out of range stops at the limit instead of becoming 0.
  EXPECT_EQ(ReadInteger("-99999999999999999999999"), INT_MIN);
}

/// strtod rounds each decimal correctly, and takes as much of the text as a reader of markup.
TEST(Numbers, ReadDecimalsToTheNearestDoubleAsStrtodDoes) {
  std::vector<std::string> texts = {
      "0.1",  "-0",    "-0.0", "123456789012345",  "1234567890123456", "0.000000000000001",
      ".5",   "-.25",  "7.",   "9007199254740993", "3.14159265358979", "1.5e2",
      "2E-3", "1.2.3", "4,5"};
  // The fixed seed and wrapping unsigned arithmetic give the same texts on every run.
  unsigned seed = 1;
  const auto next = [&] { return seed = seed * 1103515245 + 12345; };
  for (int i = 0; i < 2000; ++i) {
    const unsigned whole = next() % 100000, fraction = next() % 1000000;
    const int decimals = static_cast<int>(next() % 7);
    std::string text = (i % 3 == 0 ? "-" : "") + std::to_string(whole);
    // Adding 1000000 keeps the fraction's leading zeros: 42 with three decimals becomes 1000042,
    // whose last three digits are 042. With at most six decimals the added 1 is always cut off.
    if (decimals > 0) text += "." + std::to_string(fraction + 1000000).substr(7 - decimals);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    std::string_view rest = text;
    const std::optional<double> value = TakeReal(rest);
    ASSERT_TRUE(value) << text;
    // Comparing bits tells -0.0 from 0.0, which == takes as equal.
    EXPECT_EQ(std::bit_cast<uint64_t>(*value), std::bit_cast<uint64_t>(expected)) << text;
    // Both pointers lie in text, so TakeReal must stop where strtod does: at the second dot of
    // 1.2.3.
    EXPECT_EQ(rest.data(), end) << text;
  }
}

TEST(Utf8, DecodesValidSequencesAndSpendsOneByteOnOthers) {
  const struct {
    std::string_view bytes;
    char32_t rune;
    size_t used;
  } cases[] = {{"é!", 0xE9, 2},
               {"€", 0x20AC, 3},
               {"😀", 0x1F600, 4},
               {"\xC0\xAF", 0xFFFD, 1},
               {"\xE2\x82", 0xFFFD, 1},
               {"\x80", 0xFFFD, 1},
               {"\xE2\x41\x41", 0xFFFD, 1},
               {"\xF8\x80\x80\x80\x80", 0xFFFD, 1}};
  for (const auto& c : cases) {
    std::string_view text = c.bytes;
    EXPECT_EQ(DecodeUtf8Rune(text), c.rune) << c.bytes;
    // A sequence cut short costs its first byte alone: the A after \xE2 is left to be read as
    // itself.
    EXPECT_EQ(c.bytes.size() - text.size(), c.used) << c.bytes;
  }
}

TEST(Utf8, IsMadeFromWideStringsWithPairsCombined) {
  EXPECT_EQ(ConvertToUtf8(L"aé€😀"), "aé€😀");
  // The second high surrogate has no partner, so it becomes U+FFFD and the letter after it is
  // kept.
  EXPECT_EQ(ConvertToUtf8(std::u16string{0xD83D, 0xDE00, 0xD83D, 'a'}), "😀\uFFFDa");
  EXPECT_EQ(ConvertToUtf8(std::wstring(1, 0x110000)), "\uFFFD");
}

TEST(Utf8, KeepsTheOrderOfRunsOfAsciiBetweenOtherCharacters) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"abécd€ef", "abécd€ef"},
      {u"ééa", "ééa"},
      {u"a😀b", "a😀b"},
      {std::u16string{'a', 0xDC00, 'b', 0xD800}, "a\uFFFDb\uFFFD"},
      {u"", ""}};
  for (const auto& [units, bytes] : cases) EXPECT_EQ(ConvertToUtf8(units), bytes) << bytes;
}

// The date's own zone counts, and the process's does not: one nine hours east, one five hours
// west with daylight saving from March to November.
TEST(ParseW3cDate, ReadsEachPrecisionAndZone) {
  const std::pair<std::string_view, int64_t> cases[] = {
      {"2001", 978307200},
      {"2001-09", 999302400},
      {"2001-09-09T01:46:40.25Z", 1'000'000'000},
      {"2001-09-09T07:16:40+05:30", 1'000'000'000},
      {"2001-09-08T22:16:40-03:30", 1'000'000'000},
      {"2001-09-09T02:16:40+00:30", 1'000'000'000}};
  const char* const saved = std::getenv("TZ");
  // Copied because setenv may invalidate what getenv returned; later, saved only tells whether TZ
  // was set.
  const std::string savedZone = saved ? saved : "";
  for (const char* zone : {"UTC", "JST-9", "EST5EDT,M3.2.0,M11.1.0"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (const auto& [text, seconds] : cases) {
      // A missing month or day counts as the first, and a fraction of a second is dropped.
      EXPECT_EQ(ParseW3cDate(text), seconds) << text << " in " << zone;
    }
  }
  if (saved) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ParseW3cDate, SaysWhatIsWrong) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"1899", "year too early"},
      {"2001-13", "invalid month number"},
      {"2001-09-09T01:46", "invalid timezone"},
      {"2001x", "invalid W3 date"},
      {"soon", "no integer found"}};
  for (const auto& [text, message] : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ParseW3cDate(text), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), message + "Error  creating date");
  }
}

}  // namespace
}  // namespace inkvale
