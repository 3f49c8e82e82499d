/*
 * Runs ExportToAll on a package written to a scratch folder. The constructor lays down the input
 * file and the output folder, so Run can be called again and again, taking its settings from
 * `args`.
 */
#include "support/conversion.h"

namespace inkvale::test {

std::wstring ToWide(const std::filesystem::path& path) {
  const std::u32string characters = path.u32string();
  return {characters.begin(), characters.end()};
}

XConversion::XConversion(std::string_view packageBytes) {
  WriteFile(Input(), packageBytes);
  std::filesystem::create_directory(OutputFolder());
}

int XConversion::Run(int mode) {
  const bool isText = mode == XModeTextUtf8 || mode == XModeTextUtf16;
  const std::wstring input = ToWide(Input());
  const std::wstring output = ToWide(mode == XModePdf ? Pdf()
                                     : isText         ? TextFile()
                                                      : OutputFolder().string());
  XExportArgs call = args;
  call.mode = mode;
  if (!call.inputPath) call.inputPath = input.c_str();
  if (!call.outputPath) call.outputPath = output.c_str();
  const int result = ExportToAll(&call);
  // Just the page range goes back, as the filled-in paths point into strings local to this call.
  args.firstPage = call.firstPage;
  args.lastPage = call.lastPage;
  return result;
}

}  // namespace inkvale::test
