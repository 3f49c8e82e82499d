// What a PDF holds besides its pages' content: links, named destinations, the outline and the
// document information. It is collected while the pages are drawn, and written afterwards.
//
// Points and boxes are in PDF units, with y down from the top of their own page. Page indices count
// the PDF's pages, from 0.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/memory_budget.h"
#include "graphics/geometry.h"

namespace inkvale {

enum class XPdfInfoKey {
  Title,
  Author,
  Subject,
  Keywords,
  Creator,
  Producer,
  CreationDate,
  ModDate
};

struct XPdfInfoEntry {
  XPdfInfoKey key;
  std::string text;
};

struct XPdfPlace {
  int pageIndex = 0;
  XPoint point;
};

struct XPdfOutlineItem {
  std::string title;
  /// 0 at the top level, and at most 1 more than that of the item before.
  int depth = 0;
  /// Where the item leads, if there is a destination of this name.
  std::string destinationName;
  /// Where it leads otherwise: nowhere, if the PDF has no such page.
  XPdfPlace place;
};

struct XPdfLink {
  enum class Action { OpenUri, GoToName, GoToPlace };

  XRect box;
  Action action;
  /// Of OpenUri and GoToName: the index of the action among Actions().
  size_t actionIndex = 0;
  /// Of GoToPlace.
  XPdfPlace place;
};

/// Opens a URI, or goes to a named destination. Links with the same action share it, so that a
/// long URI is held, and written, once.
struct XPdfTextAction {
  XPdfLink::Action action;
  std::string text;
};

struct XPdfDestination {
  /// Held by the structure, once for all the places that bear it.
  std::string_view name;
  XPoint point;
};

struct XPdfPage {
  double height = 0;
  std::vector<XPdfLink> links;
  std::vector<XPdfDestination> destinations;
};

class XPdfStructure {
 public:
  /// The links and named destinations that follow belong to this page.
  void BeginPage(double height);
  /// Forgets the page last begun, with its links and destinations.
  void DiscardPage();

  // These four add nothing when the text is empty or no page has begun. The links charge the
  // call's memory budget: past it they throw XErrPixmapAlloc, and the page should be discarded.
  void AddUriLink(const XRect& box, std::string_view uri);
  void AddGoToLink(const XRect& box, std::string_view destinationName);
  void AddGoToLink(const XRect& box, XPdfPlace place);
  /// Of several places with one name, the first counts, and the others add nothing. The names
  /// charge the call's memory budget as the links do.
  void AddNamedDestination(std::string_view name, XPoint point);

  void AddInfoEntry(XPdfInfoKey key, std::string_view text);
  /// In pre-order: an item, its descendants, its later siblings.
  void SetOutline(std::vector<XPdfOutlineItem> items);

  std::span<const XPdfPage> Pages() const { return pages_; }
  std::span<const XPdfInfoEntry> Info() const { return info_; }
  std::span<const XPdfOutlineItem> Outline() const { return outline_; }
  const std::deque<XPdfTextAction>& Actions() const { return actions_; }

 private:
  void AddLink(const XRect& box, XPdfLink::Action action, std::string_view target);
  void AddLink(XPdfLink link);

  std::vector<XPdfPage> pages_;
  std::vector<XPdfInfoEntry> info_;
  std::vector<XPdfOutlineItem> outline_;
  /// A deque, so that the keys below stay where they point.
  std::deque<XPdfTextAction> actions_;
  std::unordered_map<std::string_view, size_t> uriActions_, nameActions_;
  /// The names of the destinations, in the order of the pages; a deque, as actions_ is.
  std::deque<std::string> destinationNames_;
  std::unordered_set<std::string_view> hasDestination_;
  /// For the links, their actions and the destinations.
  XMemoryCharge linksCharge_;
  /// What there was before the page last begun, which DiscardPage restores.
  size_t actionsBeforePage_ = 0;
  size_t destinationsBeforePage_ = 0;
  int64_t chargeBeforePage_ = 0;
};

}  // namespace inkvale
