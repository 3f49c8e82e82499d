// The names of image files, and the rule that keeps existing ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output/exports.h"

namespace inkvale {

/// Gives none for a number that is no format.
std::optional<XImageFormat> ToImageFormat(int format);

/// The file name of the path, without its folder and its last extension.
std::string_view GetBaseName(std::string_view path);

/// "_Page_" and the page's number.
std::string PageSuffix(const XPage& page);

/// In the job's output folder: the input's base name, `suffix` and the format's extension. Unless
/// the job may overwrite, a taken name gets " 1", " 2", ... before its extension.
std::string MakeUniqueOutputPath(const XExportJob& job, std::string_view suffix,
                                 XImageFormat format);

}  // namespace inkvale
