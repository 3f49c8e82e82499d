// Checking a .xz stream before liblzma decodes it. liblzma reserves the dictionary that each block
// claims before it decodes a byte of it, so the claims are read first and the decoder is given
// only what they allow.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace inkvale {

/// The largest dictionary that a block of the stream claims, in bytes, or 0 when it has no
/// blocks. Gives none unless `bytes` are exactly one .xz stream, laid out as liblzma will walk it:
/// each block framed by its own LZMA2 chunks, an index that agrees with the blocks, and every
/// CRC32 of the framing right. Its only filters are LZMA2 and, before it, delta.
std::optional<uint64_t> XzDictionaryBytes(XByteView bytes);

}  // namespace inkvale
