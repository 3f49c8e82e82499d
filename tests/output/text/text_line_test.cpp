#include "output/text/text_line.h"

#include <gtest/gtest.h>

namespace inkvale {
namespace {

TEST(TextLine, PartsASmallNumberFromAWordBelowIt) {
  const auto process = [](char32_t mark, double wordTop) {
    XTextLine line;
    line.AppendChar({.size = 5}, mark, {0, 0, 3, 5});
    line.AppendChar({.size = 10}, 'a', {3, wordTop, 9, wordTop + 10});
    line.PostProcess();
    std::u32string text;
    for (const XTextChar& c : line.chars) text += c.code;
    return text;
  };
  EXPECT_EQ(process('1', 6), U"1 a");
  EXPECT_EQ(process('1', 4), U"1a");
  EXPECT_EQ(process('*', 6), U"*a");
}

// Letters that run clearly to the right have no second printing to look for, and nothing else drops
// the accent that a letter takes in.
TEST(TextLine, ComposesAnAccentWithALetterThatRunsOnToTheRight) {
  XTextLine line;
  line.AppendChar({.size = 10}, U'\u00B4', {0, 0, 6, 10});
  line.AppendChar({.size = 10}, 'e', {2, 0, 12, 10});
  line.PostProcess();
  ASSERT_EQ(line.chars.size(), 1u);
  EXPECT_EQ(line.chars[0].code, U'\u00E9');
  EXPECT_EQ(line.chars[0].box, (XRect{2, 0, 12, 10}));
}

}  // namespace
}  // namespace inkvale
