// The way from an ICC profile to sRGB, through LittleCMS.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <type_traits>

#include "base/bytes.h"

namespace inkvale {

/// From doubles in the profile's space to three doubles of 0 to 1, at full precision. Works in a
/// LittleCMS context of its own, apart from the host's plug-ins and error handler.
class XSrgbTransform {
 public:
  /// Prints a diagnostic when the bytes are no profile. Keeps no reference to them.
  explicit XSrgbTransform(XByteView profile);

  /// RGB when the profile could not be opened.
  cmsColorSpaceSignature SourceSpace() const { return sourceSpace_; }
  bool IsUsable() const { return transform_ != nullptr; }

  void Apply(const void* source, void* destination, uint32_t count) const {
    cmsDoTransform(transform_.get(), source, destination, count);
  }

 private:
  cmsColorSpaceSignature sourceSpace_ = cmsSigRgbData;
  XHandle<std::remove_pointer_t<cmsContext>, cmsDeleteContext> context_;
  XHandle<void, cmsDeleteTransform> transform_;
};

}  // namespace inkvale
