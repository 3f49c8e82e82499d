// Advice to the system on how memory will be used.
#pragma once

#include <cstdint>
#include <span>

namespace inkvale {

/// For a new buffer that is about to be filled. Faulting a large one in by pages of 4 KiB takes
/// longer than decoding a photograph into it.
void PreferHugePages(std::span<uint8_t> buffer) noexcept;

}  // namespace inkvale
