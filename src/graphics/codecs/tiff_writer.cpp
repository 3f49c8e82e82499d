/*
 * Writes premultiplied RGBA pixmaps as LZW-compressed TIFF, either one image to a file or page
 * after page through one open handle. libtiff reaches the output file through the callbacks here,
 * which receive it as their client pointer. Each page sets its tags, then writes its rows, then
 * its directory. The libtiff handle must be closed before the output file is finished, because
 * closing can still write.
 */
#include "graphics/codecs/tiff_writer.h"

#include <unistd.h>

#include <algorithm>

#include "graphics/codecs/writers.h"

namespace inkvale {
namespace {

/// For compressed bytes on their way to the file; libtiff would reserve a whole page.
constexpr tmsize_t kBufferBytes = 256 << 10;

XOutputFile& FileOf(thandle_t client) { return *static_cast<XOutputFile*>(client); }

// Needed although the file is being written: libtiff may read earlier directories back to link a
// further page to them.
tmsize_t Read(thandle_t client, void* out, tmsize_t count) {
  return read(FileOf(client).File().Descriptor(), out, count);
}

tmsize_t Write(thandle_t client, void* data, tmsize_t count) {
  const XByteView bytes(static_cast<const uint8_t*>(data), count);
  return FileOf(client).TryWrite(bytes) ? count : -1;
}

// A failed lseek gives -1, which turns into the largest toff_t, the value that libtiff takes for
// an error.
toff_t Seek(thandle_t client, toff_t offset, int whence) {
  return lseek(FileOf(client).File().Descriptor(), static_cast<off_t>(offset), whence);
}

toff_t Size(thandle_t client) { return FileOf(client).File().Size(); }

XTiffHandle StartTiff(XOutputFile& file) {
  XTiffHandle tiff = OpenTiff({&file, Read, Write, Seek, Size, nullptr}, "w");
  if (!tiff) throw XErrOutputOpen;
  return tiff;
}

bool SetImageTags(TIFF* tiff, const XPixmap& pixmap) {
  // RGB accounts for three of the four samples; this declares the fourth as alpha that the colours
  // are already multiplied by.
  const uint16_t extraSamples[] = {EXTRASAMPLE_ASSOCALPHA};
  return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, pixmap.Width()) &&
         TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, pixmap.Height()) &&
         TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
         TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
         TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
         TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
         TIFFSetField(tiff, TIFFTAG_XRESOLUTION, pixmap.Resolution().x) &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, pixmap.Resolution().y) &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
         TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extraSamples);
}

bool SetPageTags(TIFF* tiff, int pageIndex, int pageCount) {
  // The tag holds two 16-bit numbers. Index 70000 of 80000 pages is stored as 65535 of 65535, and
  // the page itself is still written.
  constexpr int kMaxPageNumber = 0xFFFF;
  return TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
         TIFFSetField(tiff, TIFFTAG_PAGENUMBER, std::min(pageIndex, kMaxPageNumber),
                      std::min(pageCount, kMaxPageNumber));
}

/// Writes the pixels and then their directory, after which the file is complete.
bool WriteImage(TIFF* tiff, const XPixmap& pixmap) {
  if (!SetImageTags(tiff, pixmap) || !TIFFWriteBufferSetup(tiff, nullptr, kBufferBytes)) {
    return false;
  }
  for (int y = 0; y < pixmap.Height(); ++y) {
    // libtiff alters a row only for a predictor or to swap bytes, and we ask for neither.
    if (TIFFWriteScanline(tiff, const_cast<uint8_t*>(pixmap.Row(y)), y, 0) < 0) return false;
  }
  // Also leaves the handle with an empty directory, so the next page has to set all its tags
  // again.
  return TIFFWriteDirectory(tiff);
}

}  // namespace

void WriteTiffFile(const XExportImage& image, const std::string& path, XOutputHealth* health) {
  XOutputFile file(path, XErrOutputOpen, XErrOutputOpen, health);
  // The temporary handle is closed at the end of the condition, hence before Finish and before a
  // throw.
  if (!WriteImage(StartTiff(file).get(), image.pixmap)) throw XErrOutputOpen;
  file.Finish();
}

// `file_` must be declared before `tiff_`: it is built first, as the handle needs it, and
// destroyed last, after the handle has closed.
XMultiPageTiff::XMultiPageTiff(const std::string& path, XOutputHealth* health)
    : file_(path, XErrOutputOpen, XErrOutputOpen, health), tiff_(StartTiff(file_)) {}

void XMultiPageTiff::WritePage(const XExportImage& image, int pageIndex, int pageCount) {
  if (!tiff_ || !SetPageTags(tiff_.get(), pageIndex, pageCount) ||
      !WriteImage(tiff_.get(), image.pixmap)) {
    // A null handle marks the failure for good: later calls of WritePage and Finish throw, even if
    // earlier pages succeeded.
    tiff_.reset();
    throw XErrOutputOpen;
  }
  hasPages_ = true;
}

void XMultiPageTiff::Finish() {
  if (!tiff_ || !hasPages_) throw XErrOutputOpen;
  // Closes libtiff while the file still accepts writes. A second Finish, or a page after this,
  // finds no handle and throws.
  tiff_.reset();
  file_.Finish();
}

}  // namespace inkvale
