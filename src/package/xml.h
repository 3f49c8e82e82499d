// A small non-validating XML parser. It knows no namespaces: a prefix is part of its name.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/memory_budget.h"

namespace inkvale {

struct XXmlAttribute {
  std::string_view name;
  std::string_view value;
};

class XXmlSiblings;

/// An element. Its texts are UTF-8 with entities decoded, and live as long as its document.
struct XXmlNode {
  std::string_view name;
  /// The last run of character data directly inside it that is not blank.
  std::string_view text;
  std::span<const XXmlAttribute> attributes;
  const XXmlNode* firstChild = nullptr;
  const XXmlNode* next = nullptr;
  /// The bytes from its start tag to its end: a measure of what it costs to interpret.
  size_t markupSize = 0;

  /// Of an attribute written twice, the last.
  std::optional<std::string_view> FindAttribute(std::string_view attributeName) const {
    for (size_t i = attributes.size(); i-- > 0;) {
      if (attributes[i].name == attributeName) return attributes[i].value;
    }
    return std::nullopt;
  }

  XXmlSiblings Children() const;
};

/// An element, which may be null, and the siblings after it; a range and its own iterator.
class XXmlSiblings {
 public:
  explicit XXmlSiblings(const XXmlNode* first) : node_(first) {}

  XXmlSiblings begin() const { return *this; }
  XXmlSiblings end() const { return XXmlSiblings(nullptr); }
  const XXmlNode& operator*() const { return *node_; }
  void operator++() { node_ = node_->next; }
  bool operator==(const XXmlSiblings&) const = default;

 private:
  const XXmlNode* node_;
};

inline XXmlSiblings XXmlNode::Children() const { return XXmlSiblings(firstChild); }

/// The tree of one part. Comments, processing instructions and CDATA sections are dropped, a
/// closing tag closes the open element whatever its name, and elements may be left open at the end.
class XXmlDocument {
 public:
  /// Takes UTF-8, or UTF-16 with a byte-order mark. Throws XErrXmlSyntax, also for a tree beyond
  /// kMaxXmlDepth or kMaxXmlTreeBytes, and XErrPixmapAlloc past the call's memory budget.
  explicit XXmlDocument(XBytes bytes);
  XXmlDocument(XXmlDocument&&) = default;
  XXmlDocument& operator=(XXmlDocument&&) = default;

  /// Null when there is no element at all.
  const XXmlNode* Root() const { return nodes_.front().firstChild; }
  /// All elements in document order.
  std::span<const XXmlNode> Elements() const { return std::span(nodes_).subspan(1); }
  /// The memory that the document holds.
  size_t ByteCount() const;

 private:
  class Parser;

  /// For all that follows; taken before it is allocated.
  XMemoryCharge charge_;
  /// The tree points into it; entities are decoded in place.
  XBytes text_;
  /// The first stands for the document itself.
  std::vector<XXmlNode> nodes_;
  std::vector<XXmlAttribute> attributes_;
};

}  // namespace inkvale
