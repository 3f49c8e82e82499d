/*
 * Gathers links and destinations under the page last begun, charging their memory before their
 * containers grow. Texts are held once, in deques, while the indices and destinations hold views
 * into them and links hold an action's position. BeginPage must come first, and its marks let
 * DiscardPage unwind that page, for instance after the budget throws.
 */
#include "output/pdf/structure/pdf_structure.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace inkvale {
namespace {

/// What an action costs besides its text: the record, and a node of its index.
constexpr int64_t kActionBytes = sizeof(XPdfTextAction) + 64;
/// What a destination's name costs besides its text, as measured: its record, a node of the index
/// and its bucket, and the allocator's header of the text.
constexpr int64_t kDestinationNameBytes = sizeof(std::string) + 64 + 17;

}  // namespace

// There is one set of marks, overwritten here, so only the page last begun can be undone in full.
void XPdfStructure::BeginPage(double height) {
  pages_.push_back({.height = height});
  actionsBeforePage_ = actions_.size();
  destinationsBeforePage_ = destinationNames_.size();
  chargeBeforePage_ = linksCharge_.Bytes();
}

void XPdfStructure::DiscardPage() {
  if (pages_.empty()) return;
  pages_.pop_back();
  // Actions that an earlier page already used lie below the mark and stay. A key must be erased
  // while the text that it views still exists, so before pop_back.
  for (; actions_.size() > actionsBeforePage_; actions_.pop_back()) {
    const XPdfTextAction& last = actions_.back();
    (last.action == XPdfLink::Action::OpenUri ? uriActions_ : nameActions_).erase(last.text);
  }
  for (; destinationNames_.size() > destinationsBeforePage_; destinationNames_.pop_back()) {
    hasDestination_.erase(destinationNames_.back());
  }
  linksCharge_.ShrinkTo(chargeBeforePage_);
}

void XPdfStructure::AddUriLink(const XRect& box, std::string_view uri) {
  AddLink(box, XPdfLink::Action::OpenUri, uri);
}

void XPdfStructure::AddGoToLink(const XRect& box, std::string_view destinationName) {
  AddLink(box, XPdfLink::Action::GoToName, destinationName);
}

void XPdfStructure::AddGoToLink(const XRect& box, XPdfPlace place) {
  AddLink({box, XPdfLink::Action::GoToPlace, 0, place});
}

void XPdfStructure::AddLink(const XRect& box, XPdfLink::Action action, std::string_view target) {
  if (pages_.empty() || target.empty()) return;
  // The same text may be both a URI and a destination's name, and these are two actions.
  auto& index = action == XPdfLink::Action::OpenUri ? uriActions_ : nameActions_;
  auto found = index.find(target);
  if (found == index.end()) {
    linksCharge_.Grow(kActionBytes + static_cast<int64_t>(target.size()));
    actions_.push_back({action, std::string(target)});
    // The key views the copy in the deque, since the caller's `target` need not outlive the call.
    found = index.emplace(actions_.back().text, actions_.size() - 1).first;
  }
  AddLink({box, action, found->second});
}

void XPdfStructure::AddLink(XPdfLink link) {
  if (pages_.empty()) return;
  std::vector<XPdfLink>& links = pages_.back().links;
  // The push_back below would reallocate. The charge assumes that capacity doubles: a full vector
  // of 4 links is charged for 4 more, an empty one for 1.
  if (links.size() == links.capacity()) {
    linksCharge_.Grow(static_cast<int64_t>(std::max<size_t>(links.size(), 1) * sizeof(XPdfLink)));
  }
  links.push_back(link);
}

void XPdfStructure::AddNamedDestination(std::string_view name, XPoint point) {
  // An element that a brush repeats bears its name each time it is drawn.
  if (pages_.empty() || name.empty() || hasDestination_.contains(name)) return;
  std::vector<XPdfDestination>& destinations = pages_.back().destinations;
  int64_t bytes = kDestinationNameBytes + static_cast<int64_t>(name.size());
  if (destinations.size() == destinations.capacity()) {
    bytes +=
        static_cast<int64_t>(std::max<size_t>(destinations.size(), 1) * sizeof(XPdfDestination));
  }
  // One charge covers the name and the vector's growth, so that neither has been added if it
  // throws.
  linksCharge_.Grow(bytes);
  const std::string_view held = destinationNames_.emplace_back(name);
  hasDestination_.insert(held);
  destinations.push_back({held, point});
}

void XPdfStructure::AddInfoEntry(XPdfInfoKey key, std::string_view text) {
  info_.push_back({key, std::string(text)});
}

void XPdfStructure::SetOutline(std::vector<XPdfOutlineItem> items) { outline_ = std::move(items); }

}  // namespace inkvale
