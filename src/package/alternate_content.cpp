/*
 * Takes the first branch in document order that qualifies, so a fallback placed ahead of a usable
 * choice wins.
 */
#include "package/alternate_content.h"

#include "base/ascii.h"

namespace inkvale {
namespace {

bool RequiresOnlyXps(const XXmlNode& choice) {
  std::optional<std::string_view> prefixes = choice.FindAttribute("Requires");
  if (!prefixes) return false;
  for (SkipWhitespace(*prefixes); !prefixes->empty(); SkipWhitespace(*prefixes)) {
    // One other prefix refuses the choice: "xps a" passes the first turn and fails on the second.
    if (TakeWhile(*prefixes, [](char c) { return !IsWhitespace(c); }) != "xps") return false;
  }
  return true;
}

}  // namespace

const XXmlNode* ResolveAlternateContent(const XXmlNode& element) {
  for (const XXmlNode& branch : element.Children()) {
    if (branch.name == "mc:Fallback" || (branch.name == "mc:Choice" && RequiresOnlyXps(branch))) {
      return branch.firstChild;
    }
  }
  return nullptr;
}

}  // namespace inkvale
