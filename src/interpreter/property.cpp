/*
 * Reads properties out of markup and turns their values into matrices and rectangles. ReadProperty
 * settles whether a value comes from a resource, the attribute's text or a property element, and
 * ParseTransform takes its result. The number parsers write over defaults in place, so a short
 * list leaves the remaining defaults standing.
 */
#include "interpreter/property.h"

#include <algorithm>

#include "base/numbers.h"

namespace inkvale {
namespace {

/// Reads as many of the fields as the text has numbers for.
void ReadNumberList(std::string_view text, std::initializer_list<double*> fields) {
  for (double* field : fields) {
    if (text.empty()) return;
    *field = ReadReal(TakeField(text, ','));
  }
}

}  // namespace

const XXmlNode* FindPropertyElement(const XXmlNode& owner,
                                    std::initializer_list<std::string_view> names) {
  // A later match replaces an earlier one, so an empty second property element gives null even
  // when the first had content.
  const XXmlNode* content = nullptr;
  for (const XXmlNode& child : owner.Children()) {
    if (std::find(names.begin(), names.end(), child.name) != names.end()) {
      content = child.firstChild;
    }
  }
  return content;
}

XProperty ReadProperty(XParseContext& context, const XScope& scope, const XXmlNode& owner,
                       std::string_view attribute,
                       std::initializer_list<std::string_view> elementNames) {
  const std::optional<std::string_view> text = owner.FindAttribute(attribute);
  if (const auto resource = text ? ResolveStaticResource(scope.resources, *text) : std::nullopt) {
    // A resource can be referred to many times, so its markup size is charged at each reference.
    context.budget.Spend(static_cast<double>(resource->node->markupSize));
    return {std::nullopt, resource->node, resource->baseUri};
  }
  return {text, FindPropertyElement(owner, elementNames), scope.baseUri};
}

XMatrix ParseMatrix(std::string_view text) {
  XMatrix m;
  ReadNumberList(text, {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f});
  return m;
}

XRect ParseRectangle(std::string_view text) {
  XPoint origin;
  // "10,20" keeps this size and gives the corners (10, 20) and (11, 21).
  XPoint size{1, 1};
  ReadNumberList(text, {&origin.x, &origin.y, &size.x, &size.y});
  return {origin.x, origin.y, origin.x + size.x, origin.y + size.y};
}

XMatrix ParseTransform(const XProperty& transform) {
  if (!transform.element) return ParseMatrix(transform.text.value_or(""));
  if (transform.element->name != "MatrixTransform") return {};
  return ParseMatrix(transform.element->FindAttribute("Matrix").value_or(""));
}

}  // namespace inkvale
