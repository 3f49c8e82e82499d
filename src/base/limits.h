// Every bound that keeps a document from exhausting the host. docs/robustness.md says what a host
// sees when one is reached.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkvale {

inline constexpr int64_t kMiB = int64_t{1} << 20;

/// What one call may hold at once of the memory that a document decides, drawn on through
/// base/memory_budget.h. A page image and its layers, and a decoder's own work, have bounds of
/// their own beside it, so a call can pass 1 GiB: a page image of 11,000 pixels square at 96 dpi,
/// clipped to a triangle over most of it, with an image of 7,000 pixels square inside, takes
/// 1.06 GiB.
inline constexpr int64_t kMaxCallMemoryBytes = 768 * kMiB;

// --- The package

/// Deflate cannot expand its input further, so a larger claimed size is a lie.
inline constexpr int64_t kMaxDeflateRatio = 1032;

/// One part, which is held in memory whole. An uncompressed A3 scan at 600 dpi has 200 MiB.
inline constexpr int64_t kMaxPartBytes = 512 * kMiB;

/// Nested XML elements. Markup is walked recursively, on a stack of 1 MiB.
inline constexpr size_t kMaxXmlDepth = 256;

/// The tree of one XML part, which can be many times the size of its text.
inline constexpr int64_t kMaxXmlTreeBytes = 384 * kMiB;

/// All relationship, sequence, document and outline parts together, whose content is kept for the
/// whole call. One part can be named any number of times.
inline constexpr int64_t kMaxStructureBytes = 128 * kMiB;

// --- Pixels and images

/// Any pixmap or pixel buffer: its size must fit an int.
inline constexpr int64_t kMaxPixmapBytes = (int64_t{1} << 31) - 1;

/// One decoded image of a document; a few bytes of JPEG or TIFF can claim any size. A photograph of
/// 12,000 pixels square (576 MB) is held whole; with the decoder's work it stays within 1 GiB.
inline constexpr int64_t kMaxImageBytes = 640 * kMiB;

/// The sides of a PNG or TIFF image are divided by at most this, like a JPEG's by libjpeg, to show
/// it smaller or to fit it into memory.
inline constexpr int kMaxImageReduction = 8;
/// The pixels of a PNG or TIFF image that are read to make a smaller one: a square of 16,384
/// pixels, which take some 3 s to read. A larger image must fit whole.
inline constexpr int64_t kMaxReducedImagePixels = int64_t{1} << 28;

/// What a decoder holds beside the image: the coefficients of a progressive JPEG, a strip or tile
/// of a TIFF, the rows of a PNG. With the image itself it stays within 1 GiB.
inline constexpr int64_t kMaxDecoderWorkBytes = 384 * kMiB;

/// A side of the tiles in which a JPEG 2000 image is encoded. OpenJPEG holds some 18 bytes for each
/// pixel of what it is given at once: 2.6 GB beside a photograph of 12,000 pixels square, if it
/// were given whole.
inline constexpr int kJp2TileSide = 1024;

/// A scan of a dozen bytes costs a pass over the whole image. Encoders write about ten.
inline constexpr int kMaxJpegScans = 100;

/// All strips or tiles of a TIFF, packed or unpacked, may take this many times the bytes of the
/// decoded image, and the slack. Each is unpacked whole, however little of it lies in the image.
inline constexpr int64_t kMaxTiffOverheadRatio = 8;
inline constexpr int64_t kMaxTiffOverheadSlack = 64 * kMiB;

/// The dictionary that a block of an LZMA strip or tile of a TIFF may claim; liblzma reserves it
/// before it decodes a byte. xz's strongest preset uses 64 MiB, and libtiff's default 8 MiB. It
/// comes beside the image and the decoder's work, so that the three reach at most 1088 MiB.
inline constexpr int64_t kMaxXzDictionaryBytes = 64 * kMiB;

/// The work of decoding and encoding the images of one call, in the units of
/// graphics/codecs/codec_costs.h, some 8 ns each: the package's bytes times the ratio, and at least
/// the floor. A few bytes of image can claim any number of pixels, and a part can be named any
/// number of times, while a real image holds a few pixels a byte: a JPEG photograph 3 to 7, the
/// screenshots of a manual 11. So a real document, even extracted as JPEG 2000, stays within
/// the ratio, and a package of a few megabytes cannot ask for more than some seconds. The floor,
/// 512 Mi units or some 4 s, shows or extracts an image of one colour of 12,000 pixels square from
/// a file of any size, though not as JPEG 2000, which would take OpenJPEG some 20 s.
inline constexpr double kImageWorkPerPackageByte = 256;
inline constexpr double kMinImageWork = 512 * kMiB;

/// The process that decodes one JPEG XR image; damaged data can make it loop or allocate wildly.
/// Its own processor time is bounded, so that a busy machine does not cost an ordinary image, and
/// the wall clock only ends one that waits for ever.
inline constexpr int kMaxJpegXrSeconds = 10;
inline constexpr int kMaxJpegXrWallSeconds = 120;
inline constexpr int64_t kMaxJpegXrProcessBytes = kMaxImageBytes;

// --- Paths and glyphs

/// The points of one path. A dozen characters of arc expand to 24 of them.
inline constexpr size_t kMaxPathPoints = 4'000'000;

/// A side of a glyph bitmap, in pixels. A larger glyph is filled as a path, and so is clipped.
inline constexpr int kMaxGlyphBitmapSide = 2048;

/// The cached glyph bitmaps of one font, each charged to the call's memory with its record.
inline constexpr int64_t kMaxGlyphCacheBytes = kMiB;

/// What FreeType's open face holds beside the file, charged for each font while it is open. The
/// allocator's statistics gave 3 to 7 KiB for a TrueType face whatever its size, 27 KiB and 15
/// bytes a glyph for a CFF one, and 1.3 times the file for a Type 1 face, which is decrypted into
/// a copy. Our own tables of advances, point counts and boxes are charged as they are.
inline constexpr int64_t kOpenFaceBytes = 64 * 1024;
inline constexpr int64_t kCffFaceBytesPerGlyph = 16;
inline constexpr int64_t kCopiedFaceRatio = 2;

/// FreeType's glyph slot keeps room for the largest outline that it has loaded for as long as the
/// face is open, charged to the font as it grows: the allocator's statistics gave 48 bytes a point
/// for TrueType, 70 for Type 1 and 98 for CFF. A simple glyph of a few hundred bytes can have
/// 65,535 points.
inline constexpr int64_t kGlyphLoaderBytesPerPoint = 128;
/// The slot keeps its last bitmap too, until the next glyph is loaded: one larger than those that
/// the glyph cache keeps is let go at once.
inline constexpr int64_t kMaxKeptGlyphBitmapBytes = 64 * 1024;

// --- The raster renderer

/// A limit "at 96 dpi" grows with the resolution, which is the host's choice, and not with the page
/// size, which is the document's.
constexpr double GrowLimit(int64_t limitAt96Dpi, double resolution) {
  const double scale = resolution > 96 ? resolution / 96 : 1;
  return static_cast<double>(limitAt96Dpi) * scale * scale;
}

/// A page image.
inline constexpr int64_t kMaxPageBytesAt96Dpi = 512 * kMiB;

/// The clip, mask and tile layers that are open at once. It grows up to kMaxLayerPages page images.
inline constexpr int64_t kMaxLayerBytesAt96Dpi = 448 * kMiB;
inline constexpr int64_t kMaxLayerPages = 16;

/// A side of a page image. Coordinates are clamped to this, so that they fit fixed-point numbers.
inline constexpr int kMaxPixelCoordinate = 1 << 20;

/// All painting of one page, in the units of paint_costs.h: enough to fill a letter page 19,000
/// times (its pixels, and the sample rows that its sides cross), which takes some 1.6 s.
inline constexpr int64_t kMaxPaintWorkAt96Dpi = int64_t{5} << 31;
/// The dashes and outline segments of one stroke, and the sample rows that they cross, "at 96 dpi".
/// With more, the dashes are too dense to tell from a solid line, and it is drawn as one.
inline constexpr int64_t kMaxDashSegmentsAt96Dpi = 4'000'000;
inline constexpr int64_t kMaxDashEdgeRowsAt96Dpi = 1 << 27;

/// The straight pieces of one curve. They keep within 0.1 pixel of it a curve whose control points
/// bend by up to 140,000 pixels, such as a quarter circle of 300,000 pixels' radius; a quarter
/// circle of a million pixels' radius strays by a third of a pixel.
inline constexpr int kMaxCurvePieces = 1024;

/// The segments of a round join or cap, enough for a pen of 100,000 pixels.
inline constexpr int kMaxArcSegments = 1024;

/// The periods of a repeating gradient that are painted one by one, for each pixel along the
/// diagonal of the painted area. Finer ones blend into their mean colour.
inline constexpr double kMaxPeriodsPerPixel = 1;

// --- The interpreter

/// Nested elements, counted on through the visuals of brushes. Each costs about 1 KiB of stack.
inline constexpr int kMaxElementDepth = 384;

/// Visual brushes inside one another.
inline constexpr size_t kMaxBrushDepth = 16;

/// The work of one page, in units of one byte of markup read again; some seconds in all.
/// Resources and brushes let a small page ask for any amount. The costs are in work_costs.h.
inline constexpr int64_t kMaxPageWork = 256 * kMiB;

/// Images and fonts of one page that are read and then prove unreadable. Each may cost as much as
/// a decoder's bound, and has no size to charge as work; after these, a page loads none that it
/// has not loaded yet. A part that is missing costs nothing, and does not count; nor does a JPEG XR
/// image that page images leave out without decoding it.
inline constexpr int kMaxFailedLoadsPerPage = 16;

/// Pages of one call that fail. A page fails only on damage or at a bound meant for hostile input,
/// and may cost seconds before it does; a document with more such pages is not one that anybody
/// made to be read, and the pages after them are not tried.
inline constexpr int kMaxFailedPages = 64;

/// The cells of a tile that a page image draws one by one; more are copies of one drawing.
inline constexpr double kMaxDrawnCells = 16384;

/// The remote dictionaries of one page.
inline constexpr int64_t kMaxRemoteDictionaryBytes = 256 * kMiB;

/// Dictionaries that hand on to one another through Source.
inline constexpr int kMaxDictionaryChain = 64;

/// Decoded images kept for further use; beyond this they are decoded again.
inline constexpr int64_t kMaxCachedImageBytes = 192 * kMiB;

/// The fonts of one document, which stay open for the whole call: their files and what each font
/// holds beside its file. A font past it is left out, with -122, and the fonts already open stay.
inline constexpr int64_t kMaxFontBytes = 512 * kMiB;

/// What LittleCMS takes for a document's colour profile, measured at its peak and after, by the
/// profile's bytes: while it copies the profile, reads its tables into 16-bit entries and builds
/// the transform, nine times the profile's bytes for a large table of 8-bit entries, with the part
/// itself beside them; then the transform holds twice the bytes, or, for CMYK, whose transform
/// takes 16-bit samples, a table of its own of some 500 KB within the slack. The slack is for
/// LittleCMS's own context and its sRGB profile. Charged to the call's memory; a profile past it
/// converts as one that cannot be opened, with -122.
inline constexpr int64_t kProfileOpeningRatio = 10;
inline constexpr int64_t kProfileOpeningSlack = 8 * kMiB;
inline constexpr int64_t kProfileHeldRatio = 2;
inline constexpr int64_t kProfileHeldSlack = kMiB;

/// Colour profiles kept open; beyond this they are opened again.
inline constexpr size_t kMaxCachedProfiles = 32;

// --- Text output

/// The later occurrences of a character in its line that are tried as its second printing.
inline constexpr size_t kMaxDuplicateCandidates = 256;

// --- PDF output

/// Masks and tiles inside one another. cairo writes them recursively.
inline constexpr size_t kMaxPdfGroupDepth = 24;

/// What one page may hold, counted in plain shapes, for each of which cairo keeps about 1 KiB until
/// the page is done. The costs of other things are in cairo_support.h.
inline constexpr int kMaxPdfPageOperations = 700'000;
/// The share of what is left of the call's memory that one decoded image for a PDF may take. cairo
/// shows its pixels where they are, and takes three or four bytes a pixel more while it writes it.
/// An image beyond this is decoded at a smaller scale.
inline constexpr double kPdfImageShare = 0.5;
/// The share of what is left of the call's memory that an image for a PDF may take when it does not
/// fit whole and is drawn smaller; the rest is for the scaling and what the page still needs.
inline constexpr double kPdfImageRoomShare = 0.75;
/// A side of an image, in pixels; a larger image is drawn scaled down to this. cairo takes 32,767,
/// but poppler's cairo renderer, which many viewers share, leaves an image blank when its side
/// comes near that and it is shown much smaller: a letter-wide image of 32,739 pixels is blank at
/// 72 dpi, one of 32,000 below 4 dpi and one of 30,000 only below 1.5 dpi. poppler's own renderer
/// draws them.
inline constexpr int kMaxPdfImageSide = 30000;
/// A glyph whose image, at a byte a pixel, takes more in a PDF is charged to the call: cairo 1.18
/// keeps an image of each glyph that it shows, at its size, until the end of the export (some 2.3
/// to 3 MB for each font of a glyph some 1,700 pixels square). Smaller ones are bounded by the
/// glyphs that a page may show. Beyond kMaxPdfGlyphImageBytes of them, or where the call has no
/// room left, a run is drawn as outlines, so that the rest of the document keeps its room.
inline constexpr double kLargeGlyphImageBytes = 64 * 1024;
inline constexpr double kMaxPdfGlyphImageBytes = 256 * kMiB;
/// The images of one page, which cairo holds until the page is done.
inline constexpr int64_t kMaxPdfPageImageBytes = 1024 * kMiB;

/// The dashes of one stroke, which cairo walks even where they are off the page. A stroke with more
/// is drawn solid.
inline constexpr double kMaxPdfDashes = 200'000;

/// The periods of a repeating gradient, which cairo writes out one by one. Finer ones blend into
/// their mean colour.
inline constexpr double kMaxPdfGradientPeriods = 4096;

}  // namespace inkvale
