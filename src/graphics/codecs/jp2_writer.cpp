/*
 * Encodes a pixmap as JP2 with OpenJPEG into a buffer in memory, which is then returned or written
 * to a file. OpenJPEG gets a description of the image first and the samples tile by tile, and it
 * writes through callbacks that share one buffer and position. A callback cannot let an exception
 * pass through the library, so it stores it, and EncodeJp2ToMemory throws it once OpenJPEG has
 * returned.
 */
#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/limits.h"
#include "graphics/codecs/writers.h"
#include "platform/files.h"

namespace inkvale {
namespace {

using XOpjImage = XHandle<opj_image_t, opj_image_destroy>;
using XOpjStream = XHandle<opj_stream_t, opj_stream_destroy>;

/// A file in memory. OpenJPEG skips the lengths of its boxes and comes back to fill them in.
struct XMemoryOutput {
  XBytes bytes;
  size_t position = 0;
  XFirstError error;

  static XMemoryOutput& Of(void* client) { return *static_cast<XMemoryOutput*>(client); }

  static OPJ_SIZE_T Write(void* data, OPJ_SIZE_T count, void* client) {
    XMemoryOutput& out = Of(client);
    // After a Seek the position may lie inside the buffer, so a write can overwrite, extend or do
    // both. With 100 bytes held, 8 bytes at position 20 leave the size at 100, and at position 100
    // they make it 108.
    const size_t size = std::max(out.bytes.size(), out.position + count);
    if (!out.error.Try([&] { out.bytes.resize(size); })) return static_cast<OPJ_SIZE_T>(-1);
    std::copy_n(static_cast<const uint8_t*>(data), count, out.bytes.data() + out.position);
    out.position += count;
    return count;
  }

  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* client) {
    // Moves the position alone, perhaps past the end; the next Write makes the buffer long enough
    // to cover the gap.
    Of(client).position += count;
    return count;
  }

  static OPJ_BOOL Seek(OPJ_OFF_T offset, void* client) {
    Of(client).position = offset;
    return OPJ_TRUE;
  }

  XOpjStream OpenStream() {
    XOpjStream stream(opj_stream_create(64 << 10, /*is input=*/OPJ_FALSE));
    if (!stream) throw XErrPixmapAlloc;
    // The stream keeps this address, so the object must stay in place and outlive the stream. The
    // null argument means that OpenJPEG frees nothing here.
    opj_stream_set_user_data(stream.get(), this, nullptr);
    opj_stream_set_write_function(stream.get(), Write);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);
    return stream;
  }
};

/// The image's size and planes, without samples: those go to the encoder a tile at a time.
XOpjImage DescribeImage(const XPixmap& pixmap) {
  const OPJ_UINT32 width = pixmap.Width();
  const OPJ_UINT32 height = pixmap.Height();
  std::array<opj_image_cmptparm_t, 3> planes;
  planes.fill({.dx = 1, .dy = 1, .w = width, .h = height, .prec = 8});
  XOpjImage image(opj_image_tile_create(planes.size(), planes.data(), OPJ_CLRSPC_SRGB));
  if (!image) throw XErrPixmapAlloc;
  // opj_image_tile_create describes the planes only. The image area has to be set as well, here
  // from (0, 0) to the width and height.
  image->x1 = width;
  image->y1 = height;
  return image;
}

/// The red, green and blue samples of the tile of columns [x0, x1) and rows [y0, y1), plane after
/// plane, as OpenJPEG takes them.
void CopyTile(const XPixmap& pixmap, int x0, int y0, int x1, int y1, XBytes& planes) {
  // Tiles at the right and bottom edges may be smaller, and opj_write_tile is told the size of
  // this buffer, so it must match the tile exactly. A tile of 5 by 4 takes 60 bytes: 20 red, 20
  // green, then 20 blue.
  planes.resize(3 * static_cast<size_t>(x1 - x0) * (y1 - y0));
  uint8_t* out = planes.data();
  const int step = pixmap.Components();
  for (int k = 0; k < 3; ++k) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* sample = pixmap.Row(y) + static_cast<ptrdiff_t>(x0) * step + k;
      for (int x = x0; x < x1; ++x, sample += step) *out++ = *sample;
    }
  }
}

/// Hands the pixels to `codec` tile by tile, in the order of their indices.
bool WriteTiles(opj_codec_t* codec, opj_stream_t* stream, const XPixmap& pixmap) {
  XBytes planes;
  OPJ_UINT32 index = 0;
  for (int y0 = 0; y0 < pixmap.Height(); y0 += kJp2TileSide) {
    for (int x0 = 0; x0 < pixmap.Width(); x0 += kJp2TileSide) {
      CopyTile(pixmap, x0, y0, std::min(x0 + kJp2TileSide, pixmap.Width()),
               std::min(y0 + kJp2TileSide, pixmap.Height()), planes);
      if (!opj_write_tile(codec, index++, planes.data(), static_cast<OPJ_UINT32>(planes.size()),
                          stream)) {
        return false;
      }
    }
  }
  return true;
}

opj_cparameters_t ChooseParameters(const XExportImage& image) {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  // This is a compression ratio: a clamped quality of 80 gives 20, or about a twentieth of the raw
  // size. OpenJPEG heeds it because cp_disto_alloc is set.
  parameters.tcp_rates[0] = static_cast<float>(100 - ClampQuality(image.quality));
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = 1;
  parameters.tile_size_on = OPJ_TRUE;
  parameters.cp_tdx = kJp2TileSide;
  parameters.cp_tdy = kJp2TileSide;
  // Each resolution level halves a tile, and the last must keep a pixel.
  const unsigned shortSide = std::min({image.pixmap.Width(), image.pixmap.Height(), kJp2TileSide});
  // A short side of 5 has a bit width of 3, which allows three resolutions: 5, halved to 2, halved
  // to 1. A larger side keeps OpenJPEG's default number.
  parameters.numresolution = std::min<int>(parameters.numresolution, std::bit_width(shortSide));
  return parameters;
}

void PrintError(const char* message, void*) { PrintDiagnostic("[ERROR] %s", message); }
void PrintWarning(const char* message, void*) { PrintDiagnostic("[WARNING] %s", message); }

}  // namespace

XBytes EncodeJp2ToMemory(const XExportImage& image) {
  const XOpjImage planes = DescribeImage(image.pixmap);
  opj_cparameters_t parameters = ChooseParameters(image);
  XMemoryOutput output;
  const XOpjStream stream = output.OpenStream();

  const XHandle<opj_codec_t, opj_destroy_codec> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) throw XErrPixmapAlloc;
  opj_set_error_handler(codec.get(), PrintError, nullptr);
  opj_set_warning_handler(codec.get(), PrintWarning, nullptr);

  // The order is OpenJPEG's own, and the first step to fail keeps the later ones from running.
  const bool done = opj_setup_encoder(codec.get(), &parameters, planes.get()) &&
                    opj_start_compress(codec.get(), planes.get(), stream.get()) &&
                    WriteTiles(codec.get(), stream.get(), image.pixmap) &&
                    opj_end_compress(codec.get(), stream.get());
  // A stored exception is the cause of the failed step, so it goes before the general
  // XErrJp2Encode.
  output.error.ThrowIfAny();
  if (!done) throw XErrJp2Encode;
  return std::move(output.bytes);
}

void WriteJp2File(const XExportImage& image, const std::string& path, XOutputHealth* health) {
  // Encoding comes before the file is opened, so a failure to encode never gets as far as the
  // path.
  const XBytes encoded = EncodeJp2ToMemory(image);
  XOutputFile file(path, XErrOutputOpen, XErrOutputOpen, health);
  file.Write(encoded);
  file.Finish();
}

}  // namespace inkvale
