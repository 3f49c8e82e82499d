/*
 * Turns the bytes of a part into a tree whose names and texts are views into one buffer that the
 * document owns. The bytes are first brought to UTF-8; then the Parser walks them once, links each
 * element to its parent or sibling as its start tag is read, and decodes entities in the buffer
 * itself. Open elements stand in a list, so nesting takes no recursion. The pointers hold because
 * neither the text nor the arrays move while the tree is built.
 */
#include "package/xml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <utility>

#include "base/ascii.h"
#include "base/error.h"
#include "base/limits.h"
#include "base/utf8.h"

namespace inkvale {
namespace {

XBytes ConvertUtf16ToUtf8(XByteView bytes, bool bigEndian) {
  const size_t unitCount = bytes.size() / 2;
  const auto unitAt = [&](size_t i) -> char32_t {
    // The bool picks the byte: in little-endian order the high one comes second, so 0x41 0x00 is
    // 0x0041.
    return bytes[2 * i + !bigEndian] << 8 | bytes[2 * i + bigEndian];
  };
  size_t room = unitCount;
  // One byte for an ASCII unit and three for any other. A surrogate pair thus gets six and needs
  // four; the surplus is cut off at the end.
  for (size_t i = 0; i < unitCount; ++i) room += unitAt(i) < 0x80 ? 0 : 2;

  XBytes utf8(room);
  char* const start = reinterpret_cast<char*>(utf8.data());
  char* out = start;
  for (size_t i = 0; i < unitCount; ++i) {
    char32_t rune = unitAt(i);
    if (rune < 0x80) {
      *out++ = static_cast<char>(rune);
      continue;
    }
    if (IsHighSurrogate(rune) && i + 1 < unitCount && IsLowSurrogate(unitAt(i + 1))) {
      rune = CombineSurrogates(rune, unitAt(++i));
    }
    out = EncodeUtf8Rune(out, rune);
  }
  utf8.resize(out - start);
  return utf8;
}

/// `charge` holds the bytes as they come, and then the bytes that it returns.
XBytes ToUtf8(XBytes bytes, XMemoryCharge& charge) {
  const bool bigEndian = AsText(bytes).starts_with("\xFE\xFF");
  if (!bigEndian && !AsText(bytes).starts_with("\xFF\xFE")) return bytes;
  // Each unit takes at most 3 bytes in UTF-8.
  charge.Grow(int64_t{3} * std::ssize(bytes) / 2);
  XBytes utf8 = ConvertUtf16ToUtf8(bytes, bigEndian);
  charge.ShrinkTo(std::ssize(utf8));
  return utf8;
}

/// Removes an entity from the front of `text`, which stands just after a "&", if there is one.
std::optional<char32_t> DecodeXmlEntity(std::string_view& text) {
  constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
  for (const auto& [name, character] : kPredefined) {
    if (Consume(text, name)) return character;
  }

  // Works on a copy, so that text is unchanged when this turns out to be no entity.
  std::string_view rest = text;
  if (!Consume(rest, '#')) return std::nullopt;
  const int base = Consume(rest, 'x') ? 16 : 10;
  // from_chars leaves code alone when the number overflows, so for "&#99999999999;" it stays at -1
  // and the result is the replacement character.
  int32_t code = -1;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code, base);
  rest.remove_prefix(end - rest.data());
  if (error == std::errc::invalid_argument || !Consume(rest, ';')) return std::nullopt;
  text = rest;
  return code < 0 ? kReplacementCharacter : static_cast<char32_t>(code);
}

/// By byte: names are most of the markup that is read a character at a time.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    table[c] = IsLetter(b) || IsDigit(b) || b == '.' || b == ':' || b == '-' || b == '_';
  }
  return table;
}();

// The cast keeps a byte above 0x7F from becoming a negative index where char is signed.
constexpr bool IsNameCharacter(char c) { return kNameCharacters[static_cast<unsigned char>(c)]; }

}  // namespace

class XXmlDocument::Parser {
 public:
  explicit Parser(XXmlDocument& document) : document_(document), rest_(AsText(document.text_)) {
    // Text from the first zero byte on is not parsed.
    rest_ = rest_.substr(0, rest_.find('\0'));
    // The tree points into these arrays, so they get all the room that they can need at once.
    Reserve(document_.nodes_, '<');
    Reserve(document_.attributes_, '=');
    // The document's own node stays in open_ throughout, so that open_.back() exists even outside
    // the root element.
    open_.push_back({&document_.nodes_.emplace_back(), nullptr, rest_.data()});
  }

  void Parse() {
    while (ParseCharacterData()) {
      if (Consume(rest_, "</")) {
        ParseEndTag();
      } else if (Consume(rest_, "<![CDATA[")) {
        SkipPast("]]>");
      } else if (Consume(rest_, "<!--")) {
        SkipPast("-->");
      } else if (Consume(rest_, "<?")) {
        SkipPast("?>");
      } else {
        // Any other "<!", such as a DOCTYPE, also comes here and throws for want of a name.
        ParseStartTag();
      }
    }
    while (open_.size() > 1) CloseElement();
  }

 private:
  struct OpenElement {
    XXmlNode* node;
    XXmlNode* lastChild;
    const char* start;
  };

  /// Makes room for one item for each `marker` in the text, and one more.
  template <class Item>
  void Reserve(std::vector<Item>& items, char marker) {
    // Markers are sparse, and find skips the text between them a vector at a time.
    size_t markers = 0;
    for (size_t at = rest_.find(marker); at != std::string_view::npos;
         at = rest_.find(marker, at + 1)) {
      ++markers;
    }
    // The cap loses nothing, since Append throws before more items than that are stored. The one
    // more is for the document's own node, which the constructor adds without Append. Growing past
    // this room would move the items and break the pointers between them.
    const size_t room = std::min<size_t>(markers, kMaxXmlTreeBytes / sizeof(Item)) + 1;
    document_.charge_.Grow(static_cast<int64_t>(room * sizeof(Item)));
    items.reserve(room);
  }

  template <class Item>
  Item& Append(std::vector<Item>& items, const Item& item) {
    treeBytes_ += sizeof(Item);
    if (treeBytes_ > kMaxXmlTreeBytes) throw XErrXmlSyntax;
    return items.emplace_back(item);
  }

  void Expect(char c) {
    if (!Consume(rest_, c)) throw XErrXmlSyntax;
  }

  void SkipPast(std::string_view terminator) {
    const size_t found = rest_.find(terminator);
    if (found == std::string_view::npos) throw XErrXmlSyntax;
    rest_.remove_prefix(found + terminator.size());
  }

  std::string_view TakeName() {
    SkipWhitespace(rest_);
    return TakeWhile(rest_, [](char c) { return IsNameCharacter(c); });
  }

  /// Returns whether markup follows.
  bool ParseCharacterData() {
    const std::string_view data = rest_.substr(0, rest_.find('<'));
    rest_.remove_prefix(data.size());
    if (!std::all_of(data.begin(), data.end(), IsWhitespace)) {
      open_.back().node->text = DecodeEntities(data);
    }
    return !rest_.empty();
  }

  void ParseStartTag() {
    const char* const start = rest_.data();
    Expect('<');
    const std::string_view name = TakeName();
    // open_ also counts the document, so at most kMaxXmlDepth elements can be open at once.
    if (name.empty() || open_.size() > kMaxXmlDepth) throw XErrXmlSyntax;

    XXmlNode& node = Append(document_.nodes_, {.name = name});
    // This reference must be done with before the push_back below, which may move the items of
    // open_.
    OpenElement& parent = open_.back();
    (parent.lastChild ? parent.lastChild->next : parent.node->firstChild) = &node;
    parent.lastChild = &node;
    open_.push_back({&node, nullptr, start});

    const size_t firstAttribute = document_.attributes_.size();
    for (std::string_view attribute = TakeName(); !attribute.empty(); attribute = TakeName()) {
      Append(document_.attributes_, {attribute, TakeAttributeValue()});
    }
    // No other element starts between the attributes of this one, so they lie side by side and one
    // span covers them.
    node.attributes = std::span(document_.attributes_).subspan(firstAttribute);

    const bool isEmptyElement = Consume(rest_, '/');
    Expect('>');
    if (isEmptyElement) CloseElement();
  }

  std::string_view TakeAttributeValue() {
    SkipWhitespace(rest_);
    Expect('=');
    SkipWhitespace(rest_);
    const char quote = rest_.starts_with('\'') ? '\'' : '"';
    Expect(quote);
    const std::string_view value = rest_.substr(0, rest_.find(quote));
    rest_.remove_prefix(value.size());
    Expect(quote);
    return DecodeEntities(value);
  }

  void ParseEndTag() {
    TakeName();
    SkipWhitespace(rest_);
    Expect('>');
    // An end tag with nothing open is passed over, which keeps the document's node in place.
    if (open_.size() > 1) CloseElement();
  }

  void CloseElement() {
    // rest_ now stands just behind the element: "<a>x</a>" gives 8. An element left open counts to
    // the end of the text.
    open_.back().node->markupSize = rest_.data() - open_.back().start;
    open_.pop_back();
  }

  /// Works in place, since no entity is shorter than its character in UTF-8.
  std::string_view DecodeEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return text;
    char* const buffer = reinterpret_cast<char*>(document_.text_.data());
    // These bytes are already off rest_, so what is written here is not parsed again: "a&lt;b"
    // becomes "a<b" and opens no tag.
    char* const start = buffer + (text.data() - buffer);
    char* out = start;
    while (!text.empty()) {
      const char c = text.front();
      text.remove_prefix(1);
      if (const std::optional<char32_t> rune = c == '&' ? DecodeXmlEntity(text) : std::nullopt) {
        out = EncodeUtf8Rune(out, *rune);
      } else {
        *out++ = c;
      }
    }
    return {start, static_cast<size_t>(out - start)};
  }

  XXmlDocument& document_;
  std::string_view rest_;
  /// The document, and then the elements that are open, outermost first.
  std::vector<OpenElement> open_;
  int64_t treeBytes_ = 0;
};

// charge_ is declared before text_ and so is initialised first: it takes the size before bytes is
// moved away, and it exists when ToUtf8 grows it.
XXmlDocument::XXmlDocument(XBytes bytes)
    : charge_(std::ssize(bytes)), text_(ToUtf8(std::move(bytes), charge_)) {
  Parser(*this).Parse();
}

size_t XXmlDocument::ByteCount() const {
  return text_.size() + std::span(nodes_).size_bytes() + std::span(attributes_).size_bytes();
}

}  // namespace inkvale
