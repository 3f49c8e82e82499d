// Writing pixels in each XImageFormat.
#pragma once

#include <memory>
#include <string>

#include "base/bytes.h"
#include "graphics/pixmap.h"
#include "inkvale/inkvale.h"

namespace inkvale {

/// What every writer takes. A format without alpha shows the pixels as if over black.
struct XExportImage {
  /// DeviceRGB, of at least one pixel.
  const XPixmap& pixmap;
  /// For JPEG and JPEG 2000; clamped to 0..100.
  double quality = 0;
};

/// Creates or replaces a file; XFormatMultiPageTiff writes a plain TIFF. A failure removes the
/// unfinished file and throws XErrJpegFileOpen, XErrPngWrite, XErrJp2Encode or XErrOutputOpen.
void WriteImageFile(const XExportImage& image, XImageFormat format, const std::string& path);

}  // namespace inkvale
