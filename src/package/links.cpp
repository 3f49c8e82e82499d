/*
 * Turns the URI of a link into one of three kinds of destination, and measures the heap text that
 * such a destination owns. Targets are looked up by bare name, without regard to the part before
 * the "#", and pages by resolved part name.
 */
#include "package/links.h"

#include <string>

#include "base/ascii.h"
#include "base/memory_budget.h"
#include "package/uri.h"

namespace inkvale {

XDestination MakeLinkDestination(const XDocumentContext& document, std::string_view baseUri,
                                 std::string_view uri) {
  if (IsAbsoluteUri(uri)) return XURIDestination{std::string(uri)};

  const std::string resolved = ResolveUri(baseUri, uri);
  std::string_view fragment = resolved;
  // "/a/1.fpage#Top" splits into the part "/a/1.fpage" and the fragment "Top"; without a "#" the
  // fragment is empty.
  const std::string_view partName = TakeField(fragment, '#');
  if (const XLinkTarget* target = document.FindLinkTarget(fragment)) {
    return XNamedDestination{{target->pageIndex, target->bounds}, std::string(fragment)};
  }
  // A link to a page leads to its top, whatever else its fragment says.
  if (const XPage* page = document.FindPage(partName)) return XGotoDestination{page->index};
  return XNamedDestination{{}, std::string(fragment)};
}

int64_t HeldBytesOf(const XDestination& destination) {
  if (const auto* named = std::get_if<XNamedDestination>(&destination)) {
    return HeapBytesOf(named->name);
  }
  if (const auto* address = std::get_if<XURIDestination>(&destination)) {
    return HeapBytesOf(address->uri);
  }
  return 0;
}

}  // namespace inkvale
