// Growing a vector whose array is charged to the call's memory budget.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/memory_budget.h"

namespace inkvale {

/// Doubles the room in `items`, with its array charged to `charge`, which holds nothing else.
/// While the items move to a larger array, both arrays are held.
template <class T>
void GrowCharged(std::vector<T>& items, XMemoryCharge& charge) {
  const size_t room = std::max<size_t>(16, 2 * items.capacity());
  const auto bytes = static_cast<int64_t>(room * sizeof(T));
  charge.Grow(bytes);
  items.reserve(room);
  charge.ShrinkTo(bytes);
}

/// Makes room in `items` for one more, as GrowCharged does.
template <class T>
void ReserveOneMore(std::vector<T>& items, XMemoryCharge& charge) {
  if (items.size() == items.capacity()) [[unlikely]]
    GrowCharged(items, charge);
}

}  // namespace inkvale
