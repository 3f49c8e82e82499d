// The five row filters of PNG: undoing them, and choosing among them.
#pragma once

#include <cstdint>
#include <span>

namespace inkvale {

/// Restores `row` in place. `above` is the restored row before it, or zeros. `pixelBytes` is 1, 2,
/// 3, 4, 6 or 8, and divides the row. An unknown `filter` counts as None.
void UnfilterPngRow(int filter, std::span<uint8_t> row, const uint8_t* above, int pixelBytes);

/// The filter that leaves the smallest differences in a row of four-byte pixels, the lowest in a
/// tie. That is libpng's own choice, but made many bytes at a time.
int ChoosePngFilter(std::span<const uint8_t> row, const uint8_t* above);

}  // namespace inkvale
