#include "graphics/colour/srgb_transform.h"

#include <cstdint>
#include <optional>

#include "base/error.h"

namespace inkvale {
namespace {

using XProfile = XHandle<void, cmsCloseProfile>;

/// The colour space of a profile's header. LittleCMS hands on the field as it found it, in an
/// enumeration whose values end below 2^31 (the highest signature is 'Yxy ', 0x59787920), while
/// the field can hold any 32 bits. A value beyond them names no space.
std::optional<cmsColorSpaceSignature> ReadColorSpace(cmsHPROFILE profile) {
  constexpr uint32_t kMaxEnumerationValue = 0x7FFFFFFF;
  const auto field = static_cast<uint32_t>(cmsGetColorSpace(profile));
  if (field > kMaxEnumerationValue) return std::nullopt;
  return static_cast<cmsColorSpaceSignature>(field);
}

cmsUInt32Number DoubleFormatOf(cmsColorSpaceSignature space) {
  if (space == cmsSigLabData) return TYPE_Lab_DBL;
  if (space == cmsSigXYZData) return TYPE_XYZ_DBL;
  // A format that names no space runs from 0 to 1, for inks too, which otherwise are percentages.
  return FLOAT_SH(1) | COLORSPACE_SH(PT_ANY) | CHANNELS_SH(cmsChannelsOf(space)) | BYTES_SH(0);
}

}  // namespace

XSrgbTransform::XSrgbTransform(XByteView profile) : context_(cmsCreateContext(nullptr, nullptr)) {
  if (!context_) throw XErrPixmapAlloc;
  const XProfile srgb(cmsCreate_sRGBProfileTHR(context_.get()));
  if (!srgb) throw XErrPixmapAlloc;

  const XProfile source(cmsOpenProfileFromMemTHR(context_.get(), profile.data(),
                                                 static_cast<cmsUInt32Number>(profile.size())));
  if (!source) {
    PrintDiagnostic("Failed to load ICC profile");
    return;
  }
  const std::optional<cmsColorSpaceSignature> space = ReadColorSpace(source.get());
  if (!space) return;
  sourceSpace_ = *space;

  const bool of16Bits = IsOf16BitSamples();
  transform_.reset(cmsCreateTransformTHR(
      context_.get(), source.get(), of16Bits ? TYPE_CMYK_16 : DoubleFormatOf(sourceSpace_),
      srgb.get(), of16Bits ? TYPE_RGB_16 : TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0));
}

}  // namespace inkvale
