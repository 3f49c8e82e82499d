#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "graphics/codecs/writers.h"
#include "platform/files.h"

namespace inkvale {
namespace {

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kHeaderBytes = 14 + kInfoHeaderBytes;

/// Rows are written in batches that still fit the processor's cache.
constexpr size_t kBatchBytes = 256 << 10;

XBytes MakeHeaders(const XPixmap& pixmap, size_t rowBytes) {
  XBytes headers{'B', 'M'};
  const auto put = [&](int size, size_t value) {
    for (int i = 0; i < size; ++i) headers.push_back(static_cast<uint8_t>(value >> 8 * i));
  };
  put(4, kHeaderBytes + rowBytes * pixmap.Height());
  put(4, 0);             // reserved
  put(4, kHeaderBytes);  // where the pixels begin
  put(4, kInfoHeaderBytes);
  put(4, pixmap.Width());
  put(4, pixmap.Height());  // positive: the bottom row comes first
  put(2, 1);                // planes
  put(2, 24);               // bits per pixel
  put(4, 0);                // no compression
  put(4, 0);                // and so no need for the size of the pixels
  put(4, PixelsPerMetre(pixmap.Resolution().x));
  put(4, PixelsPerMetre(pixmap.Resolution().y));
  put(8, 0);  // no palette
  return headers;
}

#if defined(__x86_64__)
/// Four pixels a shuffle, while a store of 16 bytes stays within the row; returns how many.
__attribute__((target("ssse3"))) size_t PackBmpPixelsByFours(uint8_t* out, const uint8_t* pixel,
                                                             size_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  size_t i = 0;
  for (; i + 6 <= count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(four, order));
  }
  return i;
}
#endif

/// Stores `count` RGBA pixels, at least one, as blue, green and red.
void PackBmpRow(uint8_t* out, const uint8_t* pixel, size_t count) {
#if defined(__x86_64__)
  // Asked at the first row, once the constructor that reads the processor's features has run.
  static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
  if (hasSsse3) {
    const size_t done = PackBmpPixelsByFours(out, pixel, count);
    out += 3 * done;
    pixel += 4 * done;
    count -= done;
  }
#endif
  // A word at a time: the next pixel overwrites each word's spare byte.
  static_assert(std::endian::native == std::endian::little);
#pragma GCC unroll 4
  for (size_t i = 1; i < count; ++i, pixel += 4, out += 3) {
    uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    word = __builtin_bswap32(word) >> 8;
    std::memcpy(out, &word, 4);
  }
  std::reverse_copy(pixel, pixel + 3, out);
}

}  // namespace

void WriteBmpFile(const XExportImage& image, const std::string& path, XOutputHealth* health) {
  const XPixmap& pixmap = image.pixmap;
  const size_t rowBytes = (size_t{3} * pixmap.Width() + 3) / 4 * 4;
  const int batchRows =
      std::max(1, std::min(static_cast<int>(kBatchBytes / rowBytes), pixmap.Height()));
  XBytes batch(rowBytes * batchRows);

  XOutputFile file(path, XErrOutputOpen, XErrOutputOpen, health);
  file.Write(MakeHeaders(pixmap, rowBytes));
  // The file has the bottom row first. Each batch reads its rows in the order in which they lie
  // in memory, as the processor prefetches best, and turns them over for the file.
  for (int end = pixmap.Height(); end > 0;) {
    const int begin = std::max(end - batchRows, 0);
    for (int y = begin; y < end; ++y) {
      PackBmpRow(&batch[rowBytes * (end - 1 - y)], pixmap.Row(y), pixmap.Width());
    }
    file.Write({batch.data(), rowBytes * (end - begin)});
    end = begin;
  }
  file.Finish();
}

}  // namespace inkvale
