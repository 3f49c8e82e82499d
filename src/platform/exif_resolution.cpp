/*
 * Loads a JPEG's Exif data with libexif and converts the resolution of each axis to dots per inch
 * on its own, so one axis can be 0 while the other has a value.
 */
#include "platform/exif_resolution.h"

#include <libexif/exif-data.h>

#include <new>

namespace inkvale {
namespace {

constexpr double kUnknownDpi = 72;
constexpr ExifShort kUnitCentimetre = 3;

/// The first value of a tag of the main image, or null.
const uint8_t* FindValue(ExifData& exif, ExifTag tag, ExifFormat format) {
  // Format and size are checked here because the libexif getters read a fixed number of bytes
  // without knowing the entry's length.
  const ExifEntry* entry = exif_content_get_entry(exif.ifd[EXIF_IFD_0], tag);
  if (!entry || entry->format != format || entry->size < exif_format_get_size(format)) {
    return nullptr;
  }
  return entry->data;
}

double ReadDpi(ExifData& exif, ExifTag tag) {
  const uint8_t* value = FindValue(exif, tag, EXIF_FORMAT_RATIONAL);
  if (!value) return 0;
  const ExifByteOrder order = exif_data_get_byte_order(&exif);
  const ExifRational ratio = exif_get_rational(value, order);
  if (ratio.denominator == 0) return 0;

  // Without a unit the ratio counts as per inch. 11811/100 per centimetre becomes 118.11 * 2.54,
  // about 300.
  double dpi = static_cast<double>(ratio.numerator) / ratio.denominator;
  const uint8_t* unit = FindValue(exif, EXIF_TAG_RESOLUTION_UNIT, EXIF_FORMAT_SHORT);
  if (unit && exif_get_short(unit, order) == kUnitCentimetre) dpi *= 2.54;
  // Compared after the conversion, so 72 per centimetre is kept as 182.88.
  return dpi == kUnknownDpi ? 0 : dpi;
}

}  // namespace

XExifResolution ProbeImageResolution(XByteView jpeg) {
  const XHandle<ExifData, exif_data_unref> exif(exif_data_new());
  if (!exif) throw std::bad_alloc();
  // By default libexif invents the mandatory tags that a file lacks.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), jpeg.data(), static_cast<unsigned>(jpeg.size()));
  return {ReadDpi(*exif, EXIF_TAG_X_RESOLUTION), ReadDpi(*exif, EXIF_TAG_Y_RESOLUTION)};
}

}  // namespace inkvale
