// References between the parts of a package, and out of it.
#pragma once

#include <string>
#include <string_view>

namespace inkvale {

/// Whether the text begins with a scheme or with "//".
bool IsAbsoluteUri(std::string_view uri);

/// Drops empty and "." segments and folds ".." into the segment before it. Nothing climbs above the
/// root; a relative path that comes to nothing is ".". An absolute URI is kept as written.
std::string CleanPath(std::string_view path);

/// The cleaned part name that `reference` means inside the folder `base`. A query or a fragment is
/// part of the last segment.
std::string ResolveUri(std::string_view base, std::string_view reference);

/// The form in which all names of one part agree, whether a ZIP item or a reference: without a
/// leading "/", with percent-escapes decoded (the Open Packaging Conventions escape what is not
/// ASCII in ZIP item names) and with ASCII letters in lower case.
std::string PartNameKey(std::string_view name);

/// The part's folder with its closing "/": the base of the references in it.
std::string_view FolderOf(std::string_view partName);

}  // namespace inkvale
