/*
 * Finds the core properties part through the package's relationships, then copies its elements
 * into an XCoreProperties by a table that pairs element names with members. Both parts are read
 * through the document context, so their sizes count toward its limit on structure bytes. Without
 * a matching relationship there is no result, while a part without a root element gives a result
 * with nothing filled in.
 */
#include "package/core_properties.h"

#include "base/ascii.h"
#include "base/dates.h"
#include "package/uri.h"

namespace inkvale {
namespace {

constexpr std::string_view kCorePropertiesType =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// `time` stays null for a property that is only text, and ReadProperty tests it before use.
struct XPropertyField {
  std::string_view element;
  std::string XCoreProperties::*text;
  std::optional<int64_t> XCoreProperties::*time = nullptr;
};

constexpr XPropertyField kFields[] = {
    {"dc:title", &XCoreProperties::title},
    {"dc:subject", &XCoreProperties::subject},
    {"dc:creator", &XCoreProperties::creator},
    {"dc:description", &XCoreProperties::description},
    {"dc:identifier", &XCoreProperties::identifier},
    {"dc:language", &XCoreProperties::language},
    {"dc:lastModifiedBy", &XCoreProperties::lastModifiedBy},
    {"dcterms:created", &XCoreProperties::created, &XCoreProperties::createdTime},
    {"dcterms:modified", &XCoreProperties::modified, &XCoreProperties::modifiedTime},
    {"lastPrinted", &XCoreProperties::lastPrinted, &XCoreProperties::lastPrintedTime},
    {"keywords", &XCoreProperties::keywords},
    {"category", &XCoreProperties::category},
    {"contentStatus", &XCoreProperties::contentStatus},
    {"contentType", &XCoreProperties::contentType},
    {"version", &XCoreProperties::version},
    {"revision", &XCoreProperties::revision},
};

/// Empty when the package has no such part.
std::string FindCorePropertiesPart(XDocumentContext& document) {
  const XXmlDocument relationships = document.ReadStructurePart(kPackageRelationships);
  const XXmlNode* root = relationships.Root();
  if (!root || root->name != "Relationships") throw XErrNoRelationshipsRoot;

  std::string partName;
  for (const XXmlNode& child : root->Children()) {
    const auto target = child.FindAttribute("Target");
    // A missing Type is an empty optional, which equals no string, so only Target needs a test of
    // its own.
    if (child.name == "Relationship" && child.FindAttribute("Type") == kCorePropertiesType &&
        target) {
      // The loop goes on after a match, so the last matching relationship decides.
      partName = ResolveUri("", *target);
    }
  }
  return partName;
}

void ReadProperty(const XXmlNode& element, XCoreProperties& properties) {
  // The part's own namespace is the default one for some writers, and "cp" for others.
  std::string_view name = element.name;
  // "cp:keywords" and "keywords" both reach the "keywords" row, while "dc:title" keeps its prefix
  // and matches the row that spells it out.
  Consume(name, "cp:");
  for (const XPropertyField& field : kFields) {
    if (field.element != name) continue;
    properties.*field.text = element.text;
    if (field.time) properties.*field.time = ParseW3cDate(element.text);
  }
}

}  // namespace

std::optional<XCoreProperties> ReadCoreProperties(XDocumentContext& document) {
  const std::string partName = FindCorePropertiesPart(document);
  if (partName.empty()) return std::nullopt;

  XCoreProperties properties;
  const XXmlDocument markup = document.ReadStructurePart(partName);
  if (!markup.Root()) return properties;
  for (const XXmlNode& element : markup.Root()->Children()) {
    // An element with empty text is passed over, so it cannot erase a value that an earlier one of
    // the same name gave.
    if (!element.text.empty()) ReadProperty(element, properties);
  }
  return properties;
}

}  // namespace inkvale
