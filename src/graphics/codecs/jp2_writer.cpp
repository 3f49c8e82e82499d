#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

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
    const size_t size = std::max(out.bytes.size(), out.position + count);
    if (!out.error.Try([&] { out.bytes.resize(size); })) return static_cast<OPJ_SIZE_T>(-1);
    std::copy_n(static_cast<const uint8_t*>(data), count, out.bytes.data() + out.position);
    out.position += count;
    return count;
  }

  static OPJ_OFF_T Skip(OPJ_OFF_T count, void* client) {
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
    opj_stream_set_user_data(stream.get(), this, nullptr);
    opj_stream_set_write_function(stream.get(), Write);
    opj_stream_set_skip_function(stream.get(), Skip);
    opj_stream_set_seek_function(stream.get(), Seek);
    return stream;
  }
};

XOpjImage RawToOpjImage(const XPixmap& pixmap) {
  const OPJ_UINT32 width = pixmap.Width();
  const OPJ_UINT32 height = pixmap.Height();
  std::array<opj_image_cmptparm_t, 3> planes;
  planes.fill({.dx = 1, .dy = 1, .w = width, .h = height, .prec = 8});
  XOpjImage image(opj_image_create(planes.size(), planes.data(), OPJ_CLRSPC_SRGB));
  if (!image) throw XErrPixmapAlloc;
  image->x1 = width;
  image->y1 = height;

  const XByteView samples = pixmap.Samples();
  for (size_t k = 0; k < planes.size(); ++k) {
    OPJ_INT32* const plane = image->comps[k].data;
    for (size_t i = 0; i < samples.size() / 4; ++i) plane[i] = samples[4 * i + k];
  }
  return image;
}

opj_cparameters_t ChooseParameters(const XExportImage& image) {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = static_cast<float>(100 - ClampQuality(image.quality));
  parameters.cp_disto_alloc = 1;
  parameters.tcp_mct = 1;
  // Each resolution level halves the image, and the last must keep a pixel.
  const unsigned shortSide = std::min(image.pixmap.Width(), image.pixmap.Height());
  parameters.numresolution = std::min<int>(parameters.numresolution, std::bit_width(shortSide));
  return parameters;
}

void PrintError(const char* message, void*) { PrintDiagnostic("[ERROR] %s", message); }
void PrintWarning(const char* message, void*) { PrintDiagnostic("[WARNING] %s", message); }

}  // namespace

XBytes EncodeJp2ToMemory(const XExportImage& image) {
  const XOpjImage planes = RawToOpjImage(image.pixmap);
  opj_cparameters_t parameters = ChooseParameters(image);
  XMemoryOutput output;
  const XOpjStream stream = output.OpenStream();

  const XHandle<opj_codec_t, opj_destroy_codec> codec(opj_create_compress(OPJ_CODEC_JP2));
  if (!codec) throw XErrPixmapAlloc;
  opj_set_error_handler(codec.get(), PrintError, nullptr);
  opj_set_warning_handler(codec.get(), PrintWarning, nullptr);

  const bool done = opj_setup_encoder(codec.get(), &parameters, planes.get()) &&
                    opj_start_compress(codec.get(), planes.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) &&
                    opj_end_compress(codec.get(), stream.get());
  output.error.ThrowIfAny();
  if (!done) throw XErrJp2Encode;
  return std::move(output.bytes);
}

void WriteJp2File(const XExportImage& image, const std::string& path) {
  const XBytes encoded = EncodeJp2ToMemory(image);
  XOutputFile file(path);
  file.Write(encoded);
  file.Finish();
}

}  // namespace inkvale
