// What decoding and encoding images costs, in units of the call's allowance for that work
// (kMinImageWork in base/limits.h), measured in a release build. A unit is about what decoding a
// pixel of a JPEG takes, some 8 ns. Encoders take longer on a photograph than on a flat image, but
// a photograph needs a file of its size, and the allowance grows with the file.
#pragma once

namespace inkvale::codec_cost {

/// A pixel decoded from JPEG, PNG or TIFF, or encoded as BMP, PNG, TIFF or JPEG, or into a PDF.
inline constexpr double kPixel = 1;
/// A CMYK pixel beside that, for its conversion to RGB.
inline constexpr double kCmykPixel = 1;
/// A pixel of JPEG XR, which is decoded in a process of its own and passed back.
inline constexpr double kJpegXrPixel = 4;
/// A pixel encoded as JPEG 2000, which takes OpenJPEG 130 to 170 ns.
inline constexpr double kJp2Pixel = 20;

}  // namespace inkvale::codec_cost
