/*
 * Pairs each device space's component count with a plain function to RGB, and converts single
 * colours by going through RGB. Only DeviceGray as target then reduces the result to one value.
 * The accessors return the same constants each time, so an address identifies a space.
 */
#include "graphics/colour/color_space.h"

#include <algorithm>

namespace inkvale {
namespace {

class XDeviceColorspace final : public XColorSpace {
 public:
  using Conversion = XColorValues (*)(const XColorValues&);

  constexpr XDeviceColorspace(int componentCount, Conversion toRgb)
      : XColorSpace(componentCount), toRgb_(toRgb) {}

 private:
  XColorValues ConvertToRgb(const XColorValues& color) const override { return toRgb_(color); }

  Conversion toRgb_;
};

XColorValues GrayToRgb(const XColorValues& c) { return {c[0], c[0], c[0]}; }
XColorValues RgbToRgb(const XColorValues& c) { return c; }
XColorValues BgrToRgb(const XColorValues& c) { return {c[2], c[1], c[0]}; }

// Black is added to each ink and the sum stops at 1: with black 0.5, ink 0.2 leaves 0.3 of light
// and ink 0.7 leaves 0.
XColorValues CmykToRgb(const XColorValues& c) {
  const auto light = [&](double ink) { return 1 - std::min(1.0, ink + c[3]); };
  return {light(c[0]), light(c[1]), light(c[2])};
}

constexpr XDeviceColorspace kDeviceGray(1, GrayToRgb);
constexpr XDeviceColorspace kDeviceRgb(3, RgbToRgb);
constexpr XDeviceColorspace kDeviceBgr(3, BgrToRgb);
constexpr XDeviceColorspace kDeviceCmyk(4, CmykToRgb);

}  // namespace

XColorValues XColorSpace::ConvertColor(const XColorValues& color, const XColorSpace& target) const {
  if (&target == this) return color;
  const XColorValues rgb = ConvertToRgb(color);
  // Compares with the very object that GetDeviceGray returns.
  if (&target != &kDeviceGray) return rgb;
  return {0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]};
}

const XColorSpace& GetDeviceGray() { return kDeviceGray; }
const XColorSpace& GetDeviceRgb() { return kDeviceRgb; }
const XColorSpace& GetDeviceBgr() { return kDeviceBgr; }
const XColorSpace& GetDeviceCmyk() { return kDeviceCmyk; }

}  // namespace inkvale
