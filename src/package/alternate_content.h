// Markup compatibility (ECMA-376 part 3): choosing a branch of mc:AlternateContent.
#pragma once

#include "package/xml.h"

namespace inkvale {

inline constexpr std::string_view kAlternateContent = "mc:AlternateContent";

/// The first child of the first branch that is a fallback or requires nothing but "xps"; the rest
/// of the branch are its siblings. Null when no branch qualifies or that one is empty.
const XXmlNode* ResolveAlternateContent(const XXmlNode& element);

}  // namespace inkvale
