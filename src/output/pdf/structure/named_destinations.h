// A PDF's named destinations: two objects for each, and the name tree in which readers find them.
#pragma once

#include <map>
#include <optional>
#include <string_view>

#include "output/pdf/structure/pdf_writer.h"

namespace inkvale {

class XPdfNamedDestinations {
 public:
  explicit XPdfNamedDestinations(XPdfWriter& writer) : writer_(writer) {}

  /// Writes a destination, unless its name is taken. The name must outlive this object.
  void Write(std::string_view name, const XPdfView& view);

  std::optional<XPdfView> Find(std::string_view name) const;

  /// Writes the tree and the names dictionary, and gives the latter; none without destinations.
  XPdfRef WriteNameTree();

 private:
  struct XWritten {
    XPdfView view;
    XPdfRef destination, name;
  };
  using XByName = std::map<std::string_view, XWritten>;

  /// Writes a node over the next `count` destinations, and moves `next` past them.
  XPdfRef WriteNode(XByName::const_iterator& next, size_t count);

  XPdfWriter& writer_;
  /// In ascending byte order, as the tree needs them.
  XByName written_;
};

}  // namespace inkvale
