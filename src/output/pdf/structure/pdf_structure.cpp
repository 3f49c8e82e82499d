#include "output/pdf/structure/pdf_structure.h"

#include <utility>

namespace inkvale {

void XPdfStructure::BeginPage(double height) { pages_.push_back({.height = height}); }

void XPdfStructure::DiscardPage() {
  if (!pages_.empty()) pages_.pop_back();
}

void XPdfStructure::AddUriLink(const XRect& box, std::string_view uri) {
  AddLink(box, XPdfLink::Action::OpenUri, uri);
}

void XPdfStructure::AddGoToLink(const XRect& box, std::string_view destinationName) {
  AddLink(box, XPdfLink::Action::GoToName, destinationName);
}

void XPdfStructure::AddLink(const XRect& box, XPdfLink::Action action, std::string_view target) {
  if (pages_.empty() || target.empty()) return;
  pages_.back().links.push_back({box, action, std::string(target)});
}

void XPdfStructure::AddNamedDestination(std::string_view name, XPoint point) {
  if (pages_.empty() || name.empty()) return;
  pages_.back().destinations.push_back({std::string(name), point});
}

void XPdfStructure::AddInfoEntry(XPdfInfoKey key, std::string_view text) {
  info_.push_back({key, std::string(text)});
}

void XPdfStructure::SetOutline(std::vector<XPdfOutlineItem> items) { outline_ = std::move(items); }

}  // namespace inkvale
