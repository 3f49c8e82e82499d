// Writing pixels in each XImageFormat.
#pragma once

#include <string>

#include "base/bytes.h"
#include "graphics/pixmap.h"
#include "inkvale/inkvale.h"
#include "platform/files.h"

namespace inkvale {

/// What every writer takes. A format without alpha shows the pixels as if over black.
struct XExportImage {
  /// DeviceRGB, of at least one pixel.
  const XPixmap& pixmap;
  /// For JPEG and JPEG 2000; clamped to 0..100.
  double quality = 0;
};

/// Creates or replaces a file; XFormatMultiPageTiff writes a plain TIFF. A failure removes the
/// unfinished file and throws XErrJpegFileOpen, XErrPngWrite, XErrJp2Encode or XErrOutputOpen;
/// one that the file system refuses is also marked in `health`.
void WriteImageFile(const XExportImage& image, XImageFormat format, const std::string& path,
                    XOutputHealth* health = nullptr);

/// A JPEG file without a resolution. Throws XErrOutputOpen for a side beyond 65,500 pixels.
XBytes EncodeJpegToMemory(const XExportImage& image);

/// A JP2 file, compressed (100 - quality) to 1, and without loss at 100. Throws XErrJp2Encode.
XBytes EncodeJp2ToMemory(const XExportImage& image);

}  // namespace inkvale
