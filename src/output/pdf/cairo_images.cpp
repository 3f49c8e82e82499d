#include "output/pdf/cairo_images.h"

#include <bit>
#include <cstring>
#include <utility>

#include "base/error.h"
#include "base/limits.h"
#include "graphics/codecs/write_image.h"
#include "graphics/colour/convert_pixmap.h"

namespace inkvale {
namespace {

void SetMimeData(cairo_surface_t* surface, const char* type, XBytes bytes) {
  auto owned = std::make_unique<XBytes>(std::move(bytes));
  const auto release = [](void* data) {
    std::default_delete<XBytes>()(static_cast<XBytes*>(data));
  };
  if (cairo_surface_set_mime_data(surface, type, owned->data(), owned->size(), release,
                                  owned.get()) != CAIRO_STATUS_SUCCESS) {
    throw XErrPixmapAlloc;
  }
  std::ignore = owned.release();
}

/// cairo's pixel is one native word of alpha, red, green and blue, premultiplied.
template <int N>
void CopyRow(uint8_t* __restrict destination, const uint8_t* __restrict source, int width) {
  static_assert(std::endian::native == std::endian::little);
  for (ptrdiff_t x = 0; x < width; ++x) {
    uint32_t word = 0;
    std::memcpy(&word, source + x * N, N);
    word = N == 2 ? (word & 0xFF) * 0x0101 | word << 16
                  : (word & 0xFF00FF00) | (word >> 16 & 0xFF) | (word & 0xFF) << 16;
    std::memcpy(destination + x * 4, &word, 4);
  }
}

XCairoSurface MakeSurface(const XPixmap& pixmap, int alpha, bool isOpaque) {
  XCairoSurface surface(cairo_image_surface_create(
      isOpaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixmap.Width(), pixmap.Height()));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw XErrImageSurface;
  const auto copyRow = pixmap.Components() == 2 ? CopyRow<2> : CopyRow<4>;
  uint8_t* row = cairo_image_surface_get_data(surface.get());
  for (int y = 0; y < pixmap.Height(); ++y, row += cairo_image_surface_get_stride(surface.get())) {
    copyRow(row, pixmap.Row(y), pixmap.Width());
    if (alpha == 255) continue;
    for (uint8_t& sample : std::span(row, 4 * pixmap.Width())) sample = Mul255(sample, alpha);
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace

cairo_surface_t* XCairoImages::GetImageSurface(const XImage& image, int alpha, bool mayCompress) {
  const std::string key = std::to_string(alpha) + ' ' + image.Name();
  if (const XCairoSurface* cached = surfaces_.Find(key)) return cached->get();

  const XPixmap& pixmap = image.GetPixmap();
  const size_t byteCount = sizeof(uint32_t) * pixmap.Width() * pixmap.Height();
  if (surfaces_.ByteCount() + byteCount > kMaxPdfPageImageBytes) throw XErrPixmapAlloc;

  const bool isOpaque = alpha == 255 && pixmap.IsOpaque();
  XCairoSurface surface = MakeSurface(pixmap, alpha, isOpaque);
  // By this cairo knows the image again when it is made anew for a later page.
  SetMimeData(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, {key.begin(), key.end()});
  if (isOpaque && mayCompress) AttachImageMimeData(pixmap, surface.get());
  return surfaces_.Insert(key, std::move(surface), byteCount).get();
}

void XCairoImages::AttachImageMimeData(const XPixmap& pixmap, cairo_surface_t* surface) const {
  if (compression_ != XPdfImagesJpeg && compression_ != XPdfImagesJpeg2000) return;
  if (pixmap.ColorSpace() != &GetDeviceRgb()) {
    return AttachImageMimeData(ConvertPixmap(pixmap, GetDeviceRgb()), surface);
  }
  const XExportImage image{pixmap, quality_};
  if (compression_ == XPdfImagesJpeg2000) {
    SetMimeData(surface, CAIRO_MIME_TYPE_JP2, EncodeJp2ToMemory(image));
  } else {
    // An image that cannot be encoded keeps its pixels.
    CatchError([&] { SetMimeData(surface, CAIRO_MIME_TYPE_JPEG, EncodeJpegToMemory(image)); });
  }
}

}  // namespace inkvale
