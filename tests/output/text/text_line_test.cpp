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

}  // namespace
}  // namespace inkvale
