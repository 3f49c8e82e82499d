// Writes the built-in CMYK profile: a model of a web offset press on coated paper, mixed from its
// 16 solid overprints. It holds only the tables that lead from inks to colour, as the library never
// separates a colour into inks.

#include <lcms2.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>

#include "base/bytes.h"

namespace inkvale {
namespace {

constexpr int kInks = 4;
constexpr int kGridPoints = 11;
constexpr double kYuleNielsen = 1.5;
constexpr double kDotGain = 0.36;

using XTristimulus = std::array<double, 3>;

// CIE XYZ under D50, from the characterization data of ANSI/CGATS/SWOP TR 003-2007. The bits of an
// index, from the lowest, stand for cyan, magenta, yellow and black.
constexpr XTristimulus kOverprints[1 << kInks] = {
    {78.90, 81.83, 67.53},  // paper
    {16.46, 24.91, 51.39},  // C
    {32.30, 16.67, 14.95},  // M
    {6.44, 5.04, 17.04},    // CM
    {67.12, 72.00, 7.81},   // Y
    {9.25, 20.25, 8.19},    // CY
    {29.57, 15.91, 2.62},   // MY
    {4.21, 4.35, 3.67},     // CMY
    {2.44, 2.53, 2.10},     // K
    {1.15, 1.47, 2.07},     // CK
    {1.54, 1.11, 0.94},     // MK
    {0.88, 0.75, 1.12},     // CMK
    {1.97, 2.18, 0.87},     // YK
    {0.99, 1.46, 0.94},     // CYK
    {1.51, 1.21, 0.65},     // MYK
    {0.84, 0.88, 0.71},     // CMYK
};
constexpr XTristimulus kPaper = kOverprints[0];

/// The share of the paper on which exactly the inks of `overprint` lie.
double AreaOf(size_t overprint, const cmsUInt16Number* inks) {
  double area = 1;
  for (int ink = 0; ink < kInks; ++ink) {
    const double nominal = inks[ink] / 65535.0;
    const double covered = nominal + kDotGain * nominal * (1 - nominal);
    area *= (overprint >> ink & 1) ? covered : 1 - covered;
  }
  return area;
}

/// Neugebauer's mixing with the correction of Yule and Nielsen, relative to the paper.
cmsInt32Number SampleColor(const cmsUInt16Number* inks, cmsUInt16Number* encodedLab, void*) {
  const auto reflected = [&](size_t axis) {
    double sum = 0;
    for (size_t i = 0; i < std::size(kOverprints); ++i) {
      sum += AreaOf(i, inks) * std::pow(kOverprints[i][axis], 1 / kYuleNielsen);
    }
    return std::pow(sum, kYuleNielsen);
  };
  const cmsCIEXYZ paper{kPaper[0], kPaper[1], kPaper[2]};
  const cmsCIEXYZ color{reflected(0), reflected(1), reflected(2)};
  cmsCIELab lab;
  cmsXYZ2Lab(&paper, &lab, &color);
  cmsFloat2LabEncodedV2(encodedLab, &lab);
  return TRUE;
}

bool WriteText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  const XHandle<cmsMLU, cmsMLUfree> localized(cmsMLUalloc(nullptr, 1));
  return cmsMLUsetASCII(localized.get(), "en", "US", text) &&
         cmsWriteTag(profile, tag, localized.get());
}

bool WriteTables(cmsHPROFILE profile) {
  const XHandle<cmsPipeline, cmsPipelineFree> pipeline(cmsPipelineAlloc(nullptr, kInks, 3));
  const auto append = [&](cmsStage* stage) {
    return cmsPipelineInsertStage(pipeline.get(), cmsAT_END, stage);
  };
  return append(cmsStageAllocToneCurves(nullptr, kInks, nullptr)) &&
         append(cmsStageAllocCLut16bit(nullptr, kGridPoints, kInks, 3, nullptr)) &&
         cmsStageSampleCLut16bit(cmsPipelineGetPtrToLastStage(pipeline.get()), SampleColor, nullptr,
                                 0) &&
         append(cmsStageAllocToneCurves(nullptr, 3, nullptr)) &&
         cmsWriteTag(profile, cmsSigAToB0Tag, pipeline.get()) &&
         cmsLinkTag(profile, cmsSigAToB1Tag, cmsSigAToB0Tag) &&
         cmsLinkTag(profile, cmsSigAToB2Tag, cmsSigAToB0Tag);
}

bool WriteProfile(const char* path) {
  const XHandle<void, cmsCloseProfile> profile(cmsCreateProfilePlaceholder(nullptr));
  if (!profile) return false;
  cmsSetProfileVersion(profile.get(), 2.4);
  cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
  cmsSetColorSpace(profile.get(), cmsSigCmykData);
  cmsSetPCS(profile.get(), cmsSigLabData);

  const cmsCIEXYZ white{kPaper[0] / 100, kPaper[1] / 100, kPaper[2] / 100};
  return WriteText(profile.get(), cmsSigProfileDescriptionTag, "Inkvale coated web offset") &&
         WriteText(profile.get(), cmsSigCopyrightTag, "From the data of ANSI/CGATS/SWOP TR 003") &&
         cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, &white) &&
         WriteTables(profile.get()) && cmsSaveProfileToFile(profile.get(), path);
}

/// Replaces the time of creation with 1 January 2000, so that every build gives the same bytes.
bool FixCreationTime(const char* path) {
  constexpr int kOffset = 24;
  constexpr char kTime[12] = {'\x07', '\xD0', 0, 1, 0, 1};
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  return file.seekp(kOffset).write(kTime, sizeof kTime).flush().good();
}

}  // namespace
}  // namespace inkvale

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_cmyk_profile OUTPUT\n";
    return 2;
  }
  if (inkvale::WriteProfile(argv[1]) && inkvale::FixCreationTime(argv[1])) return 0;
  std::cerr << "cannot write " << argv[1] << '\n';
  return 1;
}
