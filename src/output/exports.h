// The four drivers. Each clamps the record's page range and writes it back, and finishes its output
// with the pages that were done before it throws the first code that it met.
#pragma once

#include <string>

#include "inkvale/inkvale.h"
#include "package/document_context.h"

namespace inkvale {

/// One call of ExportToAll.
struct XExportJob {
  XDocumentContext& document;
  XExportArgs& args;
  /// The record's paths in UTF-8.
  std::string inputPath;
  std::string outputPath;
};

enum class XTextEncoding { Utf8, Utf16 };

/// Makes no file when no page is drawn.
void ExportPdf(const XExportJob& job);
void ExportText(const XExportJob& job, XTextEncoding encoding);
/// `format` is an XImageFormat; under any other value nothing is written.
void ExtractImages(const XExportJob& job, int format);
void ExportPageImages(const XExportJob& job);

}  // namespace inkvale
