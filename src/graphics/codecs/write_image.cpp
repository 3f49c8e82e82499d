#include "graphics/codecs/write_image.h"

#include "graphics/codecs/writers.h"

namespace inkvale {

void WriteImageFile(const XExportImage& image, XImageFormat format, const std::string& path) {
  switch (format) {
    case XFormatJpeg:
      return WriteJpegFile(image, path);
    case XFormatJpeg2000:
      return WriteJp2File(image, path);
    case XFormatPng:
      return WritePngFile(image, path);
    case XFormatBmp:
      return WriteBmpFile(image, path);
    case XFormatTiff:
    case XFormatMultiPageTiff:
      return WriteTiffFile(image, path);
  }
}

}  // namespace inkvale
