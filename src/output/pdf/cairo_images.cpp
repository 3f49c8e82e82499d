#include "output/pdf/cairo_images.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/limits.h"
#include "base/memory_budget.h"
#include "graphics/codecs/write_image.h"
#include "graphics/colour/convert_pixmap.h"
#include "raster/image_scaler.h"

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

/// The image with its longer side brought down to what cairo accepts, keeping its aspect.
std::optional<XPixmap> FitToCairo(const XPixmap& pixmap) {
  const int longer = std::max(pixmap.Width(), pixmap.Height());
  if (longer <= kMaxCairoImageSide) return std::nullopt;
  const double scale = static_cast<double>(kMaxCairoImageSide) / longer;
  const XPoint size = {std::max(1.0, std::round(pixmap.Width() * scale)),
                       std::max(1.0, std::round(pixmap.Height() * scale))};
  std::optional<XPixmap> fitted = ScalePixmap(pixmap, {0, 0}, size);
  if (!fitted) throw XErrImageSurface;
  return fitted;
}

}  // namespace

cairo_surface_t* XCairoImages::GetImageSurface(const XImage& image, int alpha, bool mayCompress) {
  const std::string key = std::to_string(alpha) + ' ' + image.Name();
  if (const XCachedSurface* cached = surfaces_.Find(key)) return cached->surface.get();

  const std::optional<XPixmap> fitted = FitToCairo(image.GetPixmap());
  const XPixmap& pixmap = fitted ? *fitted : image.GetPixmap();
  const int64_t pixelCount = int64_t{pixmap.Width()} * pixmap.Height();
  const size_t byteCount = sizeof(uint32_t) * pixelCount;
  if (surfaces_.ByteCount() + byteCount > kMaxPdfPageImageBytes) throw XErrPixmapAlloc;

  const bool isOpaque = alpha == 255 && pixmap.IsOpaque();
  // The surface, and what cairo takes as it writes it: three bytes of colour for each pixel, and
  // one of alpha unless it is opaque.
  XMemoryCharge charge(pixelCount * (sizeof(uint32_t) + (isOpaque ? 3 : 4)));
  XCairoSurface surface = MakeSurface(pixmap, alpha, isOpaque);
  // By this cairo knows the image again when it is made anew for a later page.
  SetMimeData(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, {key.begin(), key.end()});
  if (isOpaque && mayCompress) AttachImageMimeData(pixmap, surface.get());
  return surfaces_.Insert(key, {std::move(surface), std::move(charge)}, byteCount).surface.get();
}

void XCairoImages::AttachImageMimeData(const XPixmap& pixmap, cairo_surface_t* surface) const {
  if (compression_ != XPdfImagesJpeg && compression_ != XPdfImagesJpeg2000) return;
  if (pixmap.ColorSpace() != &GetDeviceRgb()) {
    return AttachImageMimeData(ConvertPixmap(pixmap, GetDeviceRgb()), surface);
  }
  const XExportImage image{pixmap, quality_};
  // An image that cannot be encoded keeps its pixels.
  CatchError([&] {
    if (compression_ == XPdfImagesJpeg2000) {
      SetMimeData(surface, CAIRO_MIME_TYPE_JP2, EncodeJp2ToMemory(image));
    } else {
      SetMimeData(surface, CAIRO_MIME_TYPE_JPEG, EncodeJpegToMemory(image));
    }
  });
}

}  // namespace inkvale
