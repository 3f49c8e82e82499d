// Every bound that keeps a document from exhausting the host. docs/robustness.md says what a host
// sees when one is reached.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkvale {

inline constexpr int64_t kMiB = int64_t{1} << 20;

// --- The package

/// Deflate cannot expand its input further, so a larger claimed size is a lie.
inline constexpr int64_t kMaxDeflateRatio = 1032;

/// One part, which is held in memory whole. An uncompressed A3 scan at 600 dpi has 200 MiB.
inline constexpr int64_t kMaxPartBytes = 512 * kMiB;

/// Nested XML elements. Markup is walked recursively, on a stack of 1 MiB.
inline constexpr size_t kMaxXmlDepth = 256;

/// The tree of one XML part, which can be many times the size of its text.
inline constexpr int64_t kMaxXmlTreeBytes = 384 * kMiB;

// --- Pixels and images

/// Any pixmap or pixel buffer: its size must fit an int.
inline constexpr int64_t kMaxPixmapBytes = (int64_t{1} << 31) - 1;

/// One decoded image of a document; a few bytes of JPEG or TIFF can claim any size.
inline constexpr int64_t kMaxImageBytes = 512 * kMiB;

// --- Paths and glyphs

/// The points of one path. A dozen characters of arc expand to 360 of them.
inline constexpr size_t kMaxPathPoints = 4'000'000;

/// A side of a glyph bitmap, in pixels. A larger glyph is filled as a path, and so is clipped.
inline constexpr int kMaxGlyphBitmapSide = 2048;

/// The cached glyph bitmaps of one font.
inline constexpr int64_t kMaxGlyphCacheBytes = kMiB;

// --- The raster renderer

/// A page image at 96 dpi or less. The allowance grows with the resolution, which is the host's
/// choice, and not with the page size, which is the document's.
inline constexpr int64_t kMaxPageBytesAt96Dpi = 512 * kMiB;

// --- The interpreter

// --- PDF output

}  // namespace inkvale
