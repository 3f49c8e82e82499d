/*
 * Serves constants fixed at build time; the profile's view stays valid throughout the program.
 */
#include "platform/resources.h"

namespace inkvale {
namespace {

constexpr uint8_t kCmykProfile[] = {
#include "cmyk_profile.inc"
};

}  // namespace

int32_t GetVersionNumber() { return INKVALE_VERSION_NUMBER; }

XByteView GetCmykProfile() { return kCmykProfile; }

}  // namespace inkvale
