#include "package/links.h"

#include "base/ascii.h"
#include "package/uri.h"

namespace inkvale {

XDestination MakeLinkDestination(const XDocumentContext& document, std::string_view baseUri,
                                 std::string_view uri) {
  if (IsAbsoluteUri(uri)) return XURIDestination{std::string(uri)};

  const std::string resolved = ResolveUri(baseUri, uri);
  std::string_view fragment = resolved;
  const std::string_view partName = TakeField(fragment, '#');
  if (const XLinkTarget* target = document.FindLinkTarget(fragment)) {
    return XNamedDestination{{target->pageIndex, target->bounds}, std::string(fragment)};
  }
  // A link to a page leads to its top, whatever else its fragment says.
  if (const XPage* page = document.FindPage(partName)) return XGotoDestination{page->index};
  return XNamedDestination{{}, std::string(fragment)};
}

}  // namespace inkvale
