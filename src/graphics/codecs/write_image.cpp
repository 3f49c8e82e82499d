/*
 * Hands an image to the writer of the chosen format, passing the path and `health` on unchanged;
 * creating the file and reporting errors are left to that writer.
 */
#include "graphics/codecs/write_image.h"

#include "graphics/codecs/writers.h"

namespace inkvale {

void WriteImageFile(const XExportImage& image, XImageFormat format, const std::string& path,
                    XOutputHealth* health) {
  switch (format) {
    case XFormatJpeg:
      return WriteJpegFile(image, path, health);
    case XFormatJpeg2000:
      return WriteJp2File(image, path, health);
    case XFormatPng:
      return WritePngFile(image, path, health);
    case XFormatBmp:
      return WriteBmpFile(image, path, health);
    // Both write a single image without page tags; several pages need XMultiPageTiff.
    case XFormatTiff:
    case XFormatMultiPageTiff:
      return WriteTiffFile(image, path, health);
  }
}

}  // namespace inkvale
