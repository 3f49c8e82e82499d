// The way from an ICC profile to sRGB, through LittleCMS.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <type_traits>

#include "base/bytes.h"

namespace inkvale {

/// From the profile's space to sRGB. Works in a LittleCMS context of its own, apart from the host's
/// plug-ins and error handler.
///
/// A CMYK profile takes 16-bit samples in and out, which LittleCMS reduces to one table of the
/// whole way: a pixel then costs a few dozen nanoseconds and not some hundreds, and the colours of
/// images and of the markup take that one table alike, so that the same inks give the same bytes.
/// Other spaces take doubles of 0 to 1, at full precision.
class XSrgbTransform {
 public:
  /// Prints a diagnostic when the bytes are no profile. Keeps no reference to them.
  explicit XSrgbTransform(XByteView profile);

  /// RGB when the profile could not be opened.
  cmsColorSpaceSignature SourceSpace() const { return sourceSpace_; }
  bool IsUsable() const { return transform_ != nullptr; }
  /// Whether it takes and gives 16-bit samples, and not doubles.
  bool IsOf16BitSamples() const { return sourceSpace_ == cmsSigCmykData; }

  void Apply(const void* source, void* destination, uint32_t count) const {
    cmsDoTransform(transform_.get(), source, destination, count);
  }

 private:
  cmsColorSpaceSignature sourceSpace_ = cmsSigRgbData;
  XHandle<std::remove_pointer_t<cmsContext>, cmsDeleteContext> context_;
  XHandle<void, cmsDeleteTransform> transform_;
};

/// A 16-bit sample as a fraction of 0 to 1. A device rounds it to the nearest byte, and so do
/// image pixels.
inline double FromSample16(uint16_t sample) { return sample / 65535.0; }

}  // namespace inkvale
