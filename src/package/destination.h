// Where a hyperlink or an outline entry leads.
#pragma once

#include <string>
#include <variant>

#include "graphics/geometry.h"

namespace inkvale {

/// A place on a page; a viewer shows the top left corner of `bounds`, which are in device space.
struct XGotoDestination {
  int pageIndex = 0;
  XRect bounds;
};

/// A link target by its name, with its place as far as that was known.
struct XNamedDestination : XGotoDestination {
  std::string name;
};

struct XURIDestination {
  std::string uri;
};

using XDestination = std::variant<XGotoDestination, XNamedDestination, XURIDestination>;

}  // namespace inkvale
