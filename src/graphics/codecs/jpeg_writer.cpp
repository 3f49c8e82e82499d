/*
 * Compresses a pixmap with libjpeg and hands the bytes to a sink, which writes them to a file or
 * appends them to memory. XJpegDestination collects the output in a fixed buffer and calls the
 * sink when it is full and at the end. An exception from the sink is stored, turned into a libjpeg
 * error that jumps back to Try, and thrown again by EncodeJpeg.
 */
#include <algorithm>
#include <functional>
#include <utility>

#include "graphics/codecs/jpeg_handle.h"
#include "graphics/codecs/writers.h"
#include "platform/files.h"

// After jpeglib.h, on which it builds.
#include <jerror.h>

namespace inkvale {
namespace {

/// Hands libjpeg's output, a buffer at a time, to a function that may throw.
class XJpegDestination : public jpeg_destination_mgr {
 public:
  using Sink = std::function<void(XByteView)>;

  explicit XJpegDestination(Sink sink) : jpeg_destination_mgr{}, sink_(std::move(sink)) {
    init_destination = [](j_compress_ptr jpeg) { Of(jpeg).Rewind(); };
    empty_output_buffer = [](j_compress_ptr jpeg) -> boolean {
      // libjpeg expects the whole buffer to be taken here, whatever free_in_buffer says at this
      // moment.
      Of(jpeg).Deliver(jpeg, kBufferBytes);
      return TRUE;
    };
    term_destination = [](j_compress_ptr jpeg) {
      // Only the used part goes out: with 65,000 of the 65,536 bytes free, that is 536.
      Of(jpeg).Deliver(jpeg, kBufferBytes - jpeg->dest->free_in_buffer);
    };
  }

  /// Throws what the sink threw, if it did.
  void ThrowIfFailed() const { error_.ThrowIfAny(); }

 private:
  static constexpr size_t kBufferBytes = 64 << 10;

  static XJpegDestination& Of(j_compress_ptr jpeg) {
    return *static_cast<XJpegDestination*>(jpeg->dest);
  }

  void Rewind() {
    next_output_byte = buffer_.data();
    free_in_buffer = kBufferBytes;
  }

  void Deliver(j_compress_ptr jpeg, size_t count) {
    // FailJpeg does not return, so the buffer is rewound only after a delivery that succeeded.
    if (!error_.Try([&] { sink_({buffer_.data(), count}); })) FailJpeg(jpeg);
    Rewind();
  }

  Sink sink_;
  XBytes buffer_ = XBytes(kBufferBytes);
  XFirstError error_;
};

enum class XDensity { Omitted, Stated };

// The file stores a density in 16 bits, so 70,000 becomes 65,535, and 0 becomes 1.
UINT16 ToDensity(double dpi) { return std::clamp(ClampToInt(dpi), 1, 0xFFFF); }

void Compress(jpeg_compress_struct& jpeg, const XExportImage& image, XDensity density) {
  const XPixmap& pixmap = image.pixmap;
  jpeg.image_width = pixmap.Width();
  jpeg.image_height = pixmap.Height();
  jpeg.input_components = 4;
  jpeg.in_color_space = JCS_EXT_RGBX;
  // Reads in_color_space, so that is set before, and resets the method, quality and density, so
  // those are set after.
  jpeg_set_defaults(&jpeg);
  jpeg.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&jpeg, static_cast<int>(ClampQuality(image.quality)), /*force_baseline=*/TRUE);
  if (density == XDensity::Stated) {
    jpeg.density_unit = 1;  // dots per inch
    jpeg.X_density = ToDensity(pixmap.Resolution().x);
    jpeg.Y_density = ToDensity(pixmap.Resolution().y);
  }

  jpeg_start_compress(&jpeg, TRUE);
  for (int y = 0; y < pixmap.Height(); ++y) {
    JSAMPROW row = const_cast<uint8_t*>(pixmap.Row(y));
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
}

void EncodeJpeg(const XExportImage& image, XDensity density, XJpegDestination::Sink sink) {
  XJpegDestination destination(std::move(sink));
  XJpegHandle<jpeg_compress_struct> handle;
  jpeg_compress_struct& jpeg = handle.Get();
  const bool done = handle.Try([&] {
    jpeg_create_compress(&jpeg);
    jpeg.dest = &destination;
    Compress(jpeg, image, density);
  });
  if (done) return;
  // The sink's error is checked first, since FailJpeg sets no msg_code by which the next line
  // could tell it.
  destination.ThrowIfFailed();
  throw jpeg.err->msg_code == JERR_OUT_OF_MEMORY ? XErrPixmapAlloc : XErrOutputOpen;
}

}  // namespace

void WriteJpegFile(const XExportImage& image, const std::string& path, XOutputHealth* health) {
  XOutputFile file(path, XErrJpegFileOpen, XErrOutputOpen, health);
  EncodeJpeg(image, XDensity::Stated, [&](XByteView bytes) { file.Write(bytes); });
  file.Finish();
}

XBytes EncodeJpegToMemory(const XExportImage& image) {
  XBytes encoded;
  EncodeJpeg(image, XDensity::Omitted,
             [&](XByteView bytes) { encoded.insert(encoded.end(), bytes.begin(), bytes.end()); });
  return encoded;
}

}  // namespace inkvale
