// Calling the exported functions on a package, as a host would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "inkvale/inkvale.h"
#include "support/files.h"
#include "support/package_builder.h"

namespace inkvale::test {

std::wstring ToWide(const std::filesystem::path& path);

/// One input, "doc.xps", and a folder for what is made of it.
class XConversion {
 public:
  explicit XConversion(std::string_view packageBytes);
  explicit XConversion(const XTestPackage& package) : XConversion(package.Zip()) {}

  /// Preset to 96 dpi and PNG. Paths that are left null are filled in for each run.
  XExportArgs args{.imageFormat = XFormatPng, .quality = 90, .resolution = 96};

  /// Writes Pdf(), Text() or files into the output folder, by the mode.
  int Run(int mode);

  std::string Input() const { return folder_ / "doc.xps"; }
  std::filesystem::path OutputFolder() const { return folder_ / "out"; }
  std::vector<std::string> Outputs() const { return ListFolder(OutputFolder()); }
  std::string Pdf() const { return OutputFolder() / "doc.pdf"; }
  std::string TextFile() const { return OutputFolder() / "doc.txt"; }
  /// The UTF-8 text after its byte-order mark.
  std::string Text() const { return ReadFile(TextFile()).substr(3); }
  std::string PageImage(int page = 1) const {
    return OutputFolder() / ("doc_Page_" + std::to_string(page) + ".png");
  }

 private:
  XScratchFolder folder_;
};

/// A mode for each of the four devices.
inline constexpr XExportMode kDeviceModes[] = {XModePdf, XModeTextUtf8, XModeExtractPng,
                                               XModePageImages};

}  // namespace inkvale::test
