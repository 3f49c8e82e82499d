// The input is the content of a page, which is exported in FUZZED_MODE.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "base/numbers.h"
#include "platform/resources.h"
#include "support/conversion.h"

using namespace inkvale;
using namespace inkvale::test;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr size_t kLongestPage = 16384;

/// The package is written once, with room for the page: a zero byte ends the markup, and checksums
/// are not verified.
std::string MakePackage() {
  return XTestPackage()
      .AddStandardParts()
      .AddPage("PAGE" + std::string(kLongestPage, '\0'), 100, 100, {"Here"})
      .AddPart("Gray.jpg", ReadFile(FixturePath("images/gray.jpg")))
      .AddPart("Press.icc", std::string(AsText(GetCmykProfile())))
      .AddPart("Remote.dict", "<ResourceDictionary>" + ImageBrush("x:Key='r'"))
      .Zip();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string package = MakePackage();
  static const auto pageOffset = static_cast<std::streamoff>(package.rfind(">PAGE") + 1);
  static XConversion conversion(package);
  std::fstream(conversion.Input()).seekp(pageOffset)
      << AsText({data, std::min(size, kLongestPage)}) << '\0';

  conversion.args.flags = XFlagOverwrite;
  conversion.args.imageFormat = XFormatBmp;
  conversion.args.pdfImageCompression = XPdfImagesJpeg;
  // The folder is writable, so this code would mean that markup has put cairo into error.
  if (conversion.Run(FUZZED_MODE) == XErrOutputOpen) std::abort();
  return 0;
}

/// Random bytes mostly break the XML, so half of all mutations exchange one number instead.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  constexpr std::string_view kNumbers[] = {
      "0",     "1",    "-1",    "3",      "0.5",   "0.011",  "-40",   "77",   "250",
      "1e-9",  "1e-4", "4e3",   "7e4",    "2e6",   "-3e7",   "3e9",   "1e13", "1e18",
      "-1e18", "1e39", "1e150", "1e-150", "1e308", "-1e308", "1e-308"};
  std::minstd_rand random(seed);
  if (size == 0 || random() % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);

  std::string text(AsText({data, size}));
  const auto digit = std::find_if(text.begin() + random() % size, text.end(), IsDigit);
  const auto begin =
      std::find_if_not(std::make_reverse_iterator(digit), text.rend(), IsNumberCharacter).base();
  text.replace(begin, std::find_if_not(digit, text.end(), IsNumberCharacter),
               kNumbers[random() % std::size(kNumbers)]);
  return text.copy(reinterpret_cast<char*>(data), maxSize);
}
