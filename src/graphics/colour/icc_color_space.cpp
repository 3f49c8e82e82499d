/*
 * Converts colours of an ICC profile to RGB through a transform that is built once, in the
 * constructors, and held with its memory charge. Each conversion clamps the components, brings
 * them to the sample type that the transform takes, and returns fractions of 0 to 1.
 */
#include "graphics/colour/icc_color_space.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "base/limits.h"
#include "base/numbers.h"
#include "graphics/colour/srgb_transform.h"

namespace inkvale {
namespace {

constexpr double kLightnessScale = 128;

size_t CountChannels(const XSrgbTransform& transform) {
  return cmsChannelsOf(transform.SourceSpace());
}

/// What LittleCMS takes for `profile`; for no bytes it opens nothing.
int64_t ProfileBytes(XByteView profile, int64_t ratio, int64_t slack) {
  return profile.empty() ? 0 : slack + ratio * std::ssize(profile);
}

}  // namespace

XICCBasedColorspace::XICCBasedColorspace(XByteView profile)
    : XICCBasedColorspace(
          XMemoryCharge(ProfileBytes(profile, kProfileOpeningRatio, kProfileOpeningSlack)),
          profile) {}

// The charge for opening the profile is already made when this builds the transform, so a budget
// that is too small throws before LittleCMS starts. Afterwards the charge shrinks to what stays
// held.
XICCBasedColorspace::XICCBasedColorspace(XMemoryCharge charge, XByteView profile)
    : XICCBasedColorspace(std::move(charge), std::make_unique<XSrgbTransform>(profile)) {
  // A transform of 16-bit samples holds a table of its own, whatever the profile's size.
  charge_.ShrinkTo(transform_->IsOf16BitSamples()
                       ? kProfileHeldSlack
                       : ProfileBytes(profile, kProfileHeldRatio, kProfileHeldSlack));
}

// The base comes first, so the channels are counted before `transform` is moved from.
XICCBasedColorspace::XICCBasedColorspace(XMemoryCharge charge,
                                         std::unique_ptr<const XSrgbTransform> transform)
    : XColorSpace(static_cast<int>(std::min(CountChannels(*transform), kMaxColorComponents))),
      charge_(std::move(charge)),
      transform_(std::move(transform)) {}

XICCBasedColorspace::~XICCBasedColorspace() = default;

XColorValues XICCBasedColorspace::ConvertToRgb(const XColorValues& color) const {
  // Must precede Apply, which needs a transform that exists.
  if (!transform_->IsUsable()) return {color[0], color[1], color[2]};

  // A profile may have more channels than a colour has components; those stay 0.
  std::array<double, cmsMAXCHANNELS> channels{};
  std::transform(color.begin(), color.end(), channels.begin(), ClampToUnit);
  if (transform_->SourceSpace() == cmsSigLabData) channels[0] *= kLightnessScale;

  if (transform_->IsOf16BitSamples()) {
    // A component of 0.2 becomes 13107, the same sample that ConvertPixmap makes of the byte 51 as
    // 51 * 257.
    std::array<uint16_t, cmsMAXCHANNELS> inks{};
    std::transform(channels.begin(), channels.end(), inks.begin(),
                   [](double ink) { return static_cast<uint16_t>(std::lround(ink * 65535)); });
    std::array<uint16_t, 3> rgb{};
    transform_->Apply(inks.data(), rgb.data(), 1);
    return {FromSample16(rgb[0]), FromSample16(rgb[1]), FromSample16(rgb[2])};
  }
  XColorValues rgb{};
  transform_->Apply(channels.data(), rgb.data(), 1);
  // Results in doubles can leave the range of 0 to 1, unlike 16-bit samples.
  return {ClampToUnit(rgb[0]), ClampToUnit(rgb[1]), ClampToUnit(rgb[2])};
}

}  // namespace inkvale
