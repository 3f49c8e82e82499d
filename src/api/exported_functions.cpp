// The two functions that the library exports. No exception gets past them.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/limits.h"
#include "base/memory_budget.h"
#include "base/work_budget.h"
#include "inkvale/inkvale.h"
#include "output/exports.h"
#include "package/document_context.h"
#include "platform/resources.h"
#include "platform/unicode.h"

namespace inkvale {
namespace {

/// The format that an extraction mode writes; none for any other mode.
std::optional<int> ExtractionFormat(const XExportArgs& args) {
  switch (args.mode) {
    case XModeExtractJpeg:
      return XFormatJpeg;
    case XModeExtractJpeg2000:
      return XFormatJpeg2000;
    case XModeExtractPng:
      return XFormatPng;
    case XModeExtractTiff:
      return XFormatTiff;
    case XModeExtractBmp:
      return XFormatBmp;
    case XModeExtractImages:
      return args.imageFormat;
    default:
      return std::nullopt;
  }
}

std::string ToPath(const wchar_t* path) { return path ? ConvertToUtf8(path) : std::string(); }

void Export(XDocumentContext& document, XExportArgs& args) {
  const std::optional<int> extractionFormat = ExtractionFormat(args);
  const bool isText = args.mode == XModeTextUtf8 || args.mode == XModeTextUtf16;
  if (!extractionFormat && !isText && args.mode != XModePdf && args.mode != XModePageImages) return;

  if (!args.outputPath) throw XErrOutputOpen;
  const XExportJob job{document, args, ToPath(args.inputPath), ToPath(args.outputPath)};
  const XImageWorkScope imageWork(std::max(
      kMinImageWork, kImageWorkPerPackageByte * static_cast<double>(document.Archive().Size())));
  if (extractionFormat) return ExtractImages(job, *extractionFormat);

  if (args.resolution <= 0 || !std::isfinite(args.resolution)) throw XErrPixmapSize;
  if (args.mode == XModePdf) return ExportPdf(job);
  if (args.mode == XModePageImages) return ExportPageImages(job);
  ExportText(job, args.mode == XModeTextUtf16 ? XTextEncoding::Utf16 : XTextEncoding::Utf8);
}

/// Opens the document and hands it to `use`, even when only a part of it could be opened. Returns
/// the first code of either.
template <class Use>
int32_t WithDocument(const wchar_t* inputPath, Use use) noexcept {
  XFirstError error;
  XMemoryBudget budget(kMaxCallMemoryBytes);
  const XMemoryScope scope(budget);
  try {
    XDocumentContext document;
    error.Try([&] {
      if (!inputPath) throw XErrFileOpen;
      document.Open(ToPath(inputPath));
    });
    error.Try([&] { use(document); });
  } catch (...) {
    // The standard library's other exceptions are all about sizes that it cannot hold.
    error.Note(XErrPixmapAlloc);
  }
  return error.Code() ? *error.Code() : 0;
}

}  // namespace
}  // namespace inkvale

int32_t ExportToAll(XExportArgs* args) {
  if (args->mode == XModeIdentify) return inkvale::GetVersionNumber();
  return inkvale::WithDocument(args->inputPath,
                               [&](auto& document) { inkvale::Export(document, *args); });
}

int32_t GetFileInfo(XFileInfoArgs* args) {
  args->pageCount = 0;
  return inkvale::WithDocument(args->inputPath,
                               [&](auto& document) { args->pageCount = document.PageCount(); });
}
