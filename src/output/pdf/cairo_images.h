// Document images as cairo surfaces, each of which the PDF embeds once.
#pragma once

#include "base/memory_budget.h"
#include "base/page_cache.h"
#include "graphics/image.h"
#include "output/pdf/cairo_support.h"

namespace inkvale {

class XCairoImages {
 public:
  /// `compression` is an XPdfImageCompression; any other value keeps the pixels.
  XCairoImages(int compression, double quality) : compression_(compression), quality_(quality) {}

  /// The image with `alpha` (0 to 255) multiplied into its pixels, valid until EndPage. If
  /// `mayCompress` is set, an opaque one is embedded as JPEG or JPEG 2000 when the export asks for
  /// that; its first drawing decides. An image with a side beyond what cairo accepts comes scaled
  /// down to fit, with its aspect. Throws XErrPixmapAlloc when the call has no memory left for it.
  cairo_surface_t* GetImageSurface(const XImage& image, int alpha, bool mayCompress);

  /// To be called once cairo has written the page, or it would copy the pixels that it still needs.
  void EndPage() { surfaces_.EndPage(); }

 private:
  void AttachImageMimeData(const XPixmap& pixmap, cairo_surface_t* surface) const;

  struct XCachedSurface {
    XCairoSurface surface;
    XMemoryCharge charge;
  };

  int compression_;
  double quality_;
  XPageCache<XCachedSurface> surfaces_;
};

}  // namespace inkvale
