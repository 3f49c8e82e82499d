// Properties, which markup gives as an attribute, as a property element or as a resource reference.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "interpreter/parse_context.h"

namespace inkvale {

/// Markup may give both a text and an element; each property has its rule for that.
struct XProperty {
  /// The attribute, unless it is a reference that was found.
  std::optional<std::string_view> text;
  /// The resource that the attribute refers to, or else the content of the property element.
  const XXmlNode* element = nullptr;
  /// What relative references in the value start from.
  std::string_view baseUri;

  explicit operator bool() const { return text || element; }
};

/// The first child of the last child of `owner` that has one of these names, or null.
const XXmlNode* FindPropertyElement(const XXmlNode& owner,
                                    std::initializer_list<std::string_view> names);

XProperty ReadProperty(XParseContext& context, const XScope& scope, const XXmlNode& owner,
                       std::string_view attribute,
                       std::initializer_list<std::string_view> elementNames);

/// Up to six numbers between commas; those missing are the identity's.
XMatrix ParseMatrix(std::string_view text);

/// "x,y,width,height"; those missing are the unit square's.
XRect ParseRectangle(std::string_view text);

/// The matrix of a transform property. An element holds over a text, and is the identity unless it
/// is a MatrixTransform.
XMatrix ParseTransform(const XProperty& transform);

}  // namespace inkvale
