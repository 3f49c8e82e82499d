// Hyperlinks: from a FixedPage.NavigateUri to a destination.
#pragma once

#include <cstdint>
#include <string_view>

#include "package/destination.h"
#include "package/document_context.h"

namespace inkvale {

/// An absolute URI leads out of the document. Any other leads to the link target that its fragment
/// names; failing that, to the top of the page part that it names; failing that, to the name in its
/// fragment, which may be empty or unknown.
XDestination MakeLinkDestination(const XDocumentContext& document, std::string_view baseUri,
                                 std::string_view uri);

/// What the destination holds on the heap beside itself.
int64_t HeldBytesOf(const XDestination& destination);

}  // namespace inkvale
