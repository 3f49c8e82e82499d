// Colour spaces: the four device spaces, and the conversion of single colours.
#pragma once

#include <array>
#include <cstddef>

namespace inkvale {

inline constexpr size_t kMaxColorComponents = 8;

/// The components of one colour, each 0 to 1; those that its space does not have are 0.
using XColorValues = std::array<double, kMaxColorComponents>;

/// Spaces are compared by address.
class XColorSpace {
 public:
  constexpr explicit XColorSpace(int componentCount) : componentCount_(componentCount) {}
  XColorSpace(const XColorSpace&) = delete;
  XColorSpace& operator=(const XColorSpace&) = delete;

  int ComponentCount() const { return componentCount_; }

  /// `target` is DeviceRGB or DeviceGray.
  XColorValues ConvertColor(const XColorValues& color, const XColorSpace& target) const;

 protected:
  // Not virtual, so that the device spaces are constants that need no set-up and no teardown.
  ~XColorSpace() = default;

 private:
  virtual XColorValues ConvertToRgb(const XColorValues& color) const = 0;

  int componentCount_;
};

const XColorSpace& GetDeviceGray();
const XColorSpace& GetDeviceRgb();
/// Blue, green, red. Like DeviceCMYK, it only describes the pixels of decoded images.
const XColorSpace& GetDeviceBgr();
const XColorSpace& GetDeviceCmyk();

/// A plain colour with its opacity, 0 to 1.
struct XColor {
  const XColorSpace* space = &GetDeviceRgb();
  XColorValues values{};
  double alpha = 1;

  XColorValues ConvertTo(const XColorSpace& target) const {
    return space->ConvertColor(values, target);
  }
};

}  // namespace inkvale
