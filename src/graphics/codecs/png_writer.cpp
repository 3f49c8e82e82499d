#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <span>
#include <utility>

#include "graphics/codecs/png_filters.h"
#include "graphics/codecs/writers.h"
#include "platform/files.h"

namespace inkvale {
namespace {

/// The length of an IDAT chunk, each of which costs three writes.
constexpr size_t kChunkBytes = 64 << 10;

/// PNG stores straight colours.
void UnpremultiplyRow(std::span<uint8_t> row) {
  for (size_t i = 0; i < row.size(); i += 4) {
    const int alpha = row[i + 3];
    if (alpha == 255) continue;
    for (size_t k = i; k < i + 3; ++k) row[k] = Unpremultiply(row[k], alpha);
  }
}

class XPngWriter {
 public:
  explicit XPngWriter(XOutputFile& file)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore)),
        info_(png_create_info_struct(png_)) {
    png_set_write_fn(png_, &file, WriteBytes, [](png_structp) {});
  }
  XPngWriter(const XPngWriter&) = delete;
  XPngWriter& operator=(const XPngWriter&) = delete;
  ~XPngWriter() { png_destroy_write_struct(&png_, &info_); }

  /// `rows` is room for two rows. An error in libpng jumps back to here, so nothing below this
  /// function may hold an object with a destructor.
  [[nodiscard]] bool TryWrite(const XPixmap& pixmap, std::span<uint8_t> rows) {
    if (!info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    WriteHeader(pixmap);
    WriteRows(pixmap, rows.first(pixmap.Stride()), rows.last(pixmap.Stride()));
    return true;
  }

 private:
  static void Fail(png_structp png, const char*) { png_longjmp(png, 1); }
  static void Ignore(png_structp, const char*) {}

  static void WriteBytes(png_structp png, png_bytep bytes, size_t count) {
    if (!static_cast<XOutputFile*>(png_get_io_ptr(png))->TryWrite({bytes, count})) Fail(png, "");
  }

  void WriteHeader(const XPixmap& pixmap) {
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_compression_buffer_size(png_, kChunkBytes);
    png_set_IHDR(png_, info_, pixmap.Width(), pixmap.Height(), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sCAL(png_, info_, PNG_SCALE_METER, 1.0, 1.0);
    png_set_pHYs(png_, info_, PixelsPerMetre(pixmap.Resolution().x),
                 PixelsPerMetre(pixmap.Resolution().y), PNG_RESOLUTION_METER);
    png_write_info(png_, info_);
  }

  void WriteRows(const XPixmap& pixmap, std::span<uint8_t> row, std::span<uint8_t> above) {
    for (int y = 0; y < pixmap.Height(); ++y) {
      std::copy_n(pixmap.Row(y), row.size(), row.begin());
      UnpremultiplyRow(row);
      // libpng has to begin with all filters, or it would not keep the row above.
      const int filter =
          y == 0 ? PNG_ALL_FILTERS : PNG_FILTER_NONE << ChoosePngFilter(row, above.data());
      png_set_filter(png_, PNG_FILTER_TYPE_BASE, filter);
      png_write_row(png_, row.data());
      std::swap(row, above);
    }
    png_write_end(png_, info_);
  }

  png_structp png_;
  png_infop info_;
};

}  // namespace

void WritePngFile(const XExportImage& image, const std::string& path, XOutputHealth* health) {
  XBytes rows(2 * image.pixmap.Stride());
  XOutputFile file(path, XErrPngWrite, XErrPngWrite, health);
  if (!XPngWriter(file).TryWrite(image.pixmap, rows)) throw XErrPngWrite;
  file.Finish();
}

}  // namespace inkvale
