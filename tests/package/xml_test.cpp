/*
 * Parses short texts and checks the resulting trees, the choice among alternate contents, and the
 * resolving of references. Show turns a tree into one line, so that a table row can hold markup
 * and expected tree side by side. Refused markup is checked by its error code instead.
 */
#include "package/xml.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "package/alternate_content.h"
#include "package/uri.h"
#include "support/package_builder.h"

namespace inkvale::test {
namespace {

XXmlDocument Parse(std::string_view text) { return XXmlDocument(XBytes(text.begin(), text.end())); }

/// As in "a[b=1]{text}(c d)".
std::string Show(const XXmlNode* first) {
  std::string shown;
  // An empty list shows as an empty string, which is how the tables state that there is no node.
  // Of the attributes only "b" is shown.
  for (const XXmlNode& node : XXmlSiblings(first)) {
    shown.append(shown.empty() ? "" : " ").append(node.name);
    if (const auto b = node.FindAttribute("b")) shown.append("[b=").append(*b).append("]");
    if (!node.text.empty()) shown.append("{").append(node.text).append("}");
    if (node.firstChild) shown.append("(").append(Show(node.firstChild)).append(")");
  }
  return shown;
}

TEST(Xml, BuildsTheTree) {
  // What the rows pin down: a repeated attribute takes its last value, and text after a child
  // replaces the text before it. Unknown or unfinished references stay as written, and 1114112,
  // one past the last code point, becomes U+FFFD. CDATA is dropped, an end tag closes the open
  // element whatever its name, and a NUL ends the text, which is why that row states its length.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\xEF\xBB\xBF<?xml?><!-- <c> --><x:a b = '1' b=\"'2'\"><c/> <d></d></x:a>",
       "x:a[b='2'](c d)"},
      {"<a>x<c/>y</a>", "a{y}(c)"},
      {"<a b='&lt;&#x41;&#66;&other;&#;&amp'>&#x1F600;&#1114112;</a>",
       "a[b=<AB&other;&#;&amp]{😀\uFFFD}"},
      {"<a><![CDATA[<c>]]></a>", "a"},
      {"<a><c></wrong><d>", "a(c d)"},
      {std::string_view("<a/>\0<broken", 12), "a"},
      {"just text", ""}};
  for (const auto& [text, tree] : cases) EXPECT_EQ(Show(Parse(text).Root()), tree) << text;
}

TEST(Xml, ReadsUtf16InBothOrdersWithPairsCombined) {
  for (const bool bigEndian : {false, true}) {
    std::string bytes;
    for (const char16_t unit : std::u16string(u"\uFEFF<a b='é€😀'/>")) {
      // Swapping the halves before writing the low byte first gives the high byte first: 0x20AC is
      // written as 20 AC. The byte order mark goes through the same swap and so tells the parser
      // the order.
      bytes += LittleEndian(bigEndian ? unit >> 8 | unit << 8 : unit, 2);
    }
    EXPECT_EQ(Show(Parse(bytes).Root()), "a[b=é€😀]");
  }
}

TEST(Xml, RefusesMalformedAndOverlyDeepMarkup) {
  for (const std::string& text : std::vector<std::string>{
           "<a", "<a b", "<a b=1>", "<a b='1", "<a b='1'", "<>", "<a/ >", "</a b>", "<!DOCTYPE a>",
           "<!-- open", "<![CDATA[", "<?pi", "<é/>", Repeat("<a>", 257)}) {
    EXPECT_EQ(CatchError([&] { Parse(text); }), XErrXmlSyntax) << text;
  }
  // 256 levels are the deepest allowed. The elements are left open here too, so in the row of 257
  // it is the depth that is refused.
  EXPECT_NO_THROW(Parse(Repeat("<a>", 256)));
}

TEST(ResolveAlternateContent, TakesTheFirstBranchThatQualifies) {
  // Each word in Requires must be known, so "xps v2" fails while an empty list passes. A Choice
  // without the attribute is passed over, and a Fallback that comes first wins over a later
  // Choice.
  const std::pair<std::string, std::string_view> cases[] = {
      {"<mc:Choice Requires=' xps\txps '><a/><c/></mc:Choice><mc:Fallback><d/></mc:Fallback>",
       "a c"},
      {"<mc:Choice Requires='xps v2'><a/></mc:Choice><mc:Fallback><d/></mc:Fallback>", "d"},
      {"<mc:Fallback><d/></mc:Fallback><mc:Choice Requires='xps'><a/></mc:Choice>", "d"},
      {"<mc:Choice><a/></mc:Choice><mc:Choice Requires=''><c/></mc:Choice>", "c"},
      {"<mc:Choice Requires='v2'><a/></mc:Choice>", ""}};
  for (const auto& [branches, selected] : cases) {
    // The parsed document is a temporary that lives until the end of this statement, so the
    // selected nodes must be shown within it.
    EXPECT_EQ(Show(ResolveAlternateContent(*Parse("<r>" + branches).Root())), selected) << branches;
  }
}

TEST(ResolveUri, ResolvesAgainstTheFolderOfTheReferringPart) {
  // A base counts as a folder even without its final slash. Steps above the root are dropped, but
  // a relative base keeps them: "a/" with "../../../b" gives "../../b". "1a:b" is a path because a
  // scheme starts with a letter; references with a scheme or a leading "//" come back unchanged.
  const struct {
    std::string_view base, reference, resolved;
  } cases[] = {
      {"/Documents/1/Pages/", "../Fonts/a.odttf", "/Documents/1/Fonts/a.odttf"},
      {"/Documents/1/Pages/", "/../../logo.png", "/logo.png"},
      {"/Docs", "a//b/./c/", "/Docs/a/b/c"},
      {"", "1a:b", "/1a:b"},
      {"a/", "../../../b", "../../b"},
      {"a/", "..", "."},
      {"/Docs/", "https://example.com", "https://example.com"},
      {"/Docs/", "https://example.com/a/?u=//b/../", "https://example.com/a/?u=//b/../"},
      {"/Docs/", "//host/a/", "//host/a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveUri(c.base, c.reference), c.resolved) << c.reference;
}

}  // namespace
}  // namespace inkvale::test
