// The second pass of a PDF export: cairo's finished file is copied, and gains its structure.
#pragma once

#include "output/pdf/structure/pdf_structure.h"
#include "platform/files.h"

namespace inkvale {

/// Writes the pages of `cairoPdf` with the links, destinations, outline and information of
/// `structure`, which may have fewer pages but not more. The caller finishes `output`.
/// Throws XErrOutputOpen for a PDF of a form that we do not understand, or a failed read or write.
void WritePdfWithStructure(const XFile& cairoPdf, const XPdfStructure& structure,
                           XOutputFile& output);

}  // namespace inkvale
