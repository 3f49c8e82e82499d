// What the build compiles into the library.
#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace inkvale {

/// 10000 major + 100 minor + patch.
int32_t GetVersionNumber();

/// The ICC profile of the press for which CMYK images are taken to be meant.
XByteView GetCmykProfile();

}  // namespace inkvale
