// Turns a list of outline items into PDF's linked tree of objects.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "output/pdf/structure/pdf_structure.h"
#include "output/pdf/structure/pdf_writer.h"

namespace inkvale {

/// Says where an item leads, if anywhere.
using XFindOutlineView = std::function<std::optional<XPdfView>(const XPdfOutlineItem&)>;

/// Writes the items, all closed, and then their root, which it gives; none without items.
XPdfRef WriteOutlineObjects(std::span<const XPdfOutlineItem> items,
                            const XFindOutlineView& findView, XPdfWriter& writer);

}  // namespace inkvale
