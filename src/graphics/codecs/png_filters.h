// Undoing the five row filters of PNG.
#pragma once

#include <cstdint>
#include <span>

namespace inkvale {

/// Restores `row` in place. `above` is the restored row before it, or zeros. `pixelBytes` is 1, 2,
/// 3, 4, 6 or 8, and divides the row. An unknown `filter` counts as None.
void UnfilterPngRow(int filter, std::span<uint8_t> row, const uint8_t* above, int pixelBytes);

}  // namespace inkvale
