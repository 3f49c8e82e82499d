// The dispatch of page markup to its handlers, and the steps that Canvas, Path and Glyphs share.
#pragma once

#include <optional>

#include "interpreter/parse_context.h"
#include "interpreter/property.h"

namespace inkvale {

/// Draws a Canvas, Path, Glyphs or mc:AlternateContent element, and passes over any other.
void ParseElement(XParseContext& context, const XScope& scope, const XXmlNode& element);

void ParseCanvas(XParseContext& context, const XScope& scope, const XXmlNode& canvas);
void ParsePath(XParseContext& context, const XScope& scope, const XXmlNode& path);
void ParseGlyphs(XParseContext& context, const XScope& scope, const XXmlNode& glyphs);

/// Puts the dictionary of a FixedPage.Resources or Canvas.Resources element in force, through
/// `own`, which must outlive the scope. Does nothing once `own` has a dictionary.
void AddResources(XParseContext& context, const XXmlNode& resources, XResourceChain& own,
                  XScope& scope);

/// The clip, the opacity and the opacity mask of an element, from Begin to End.
class XEffects {
 public:
  /// Opens them on the device and applies the opacity to `scope`. `area` is a device box around
  /// what the element draws. Gives none, with nothing opened, when the clip cannot be drawn.
  static std::optional<XEffects> Begin(XParseContext& context, XScope& scope,
                                       const XXmlNode& element, const XProperty& clip,
                                       const XProperty& mask, const XRect& area);

  void End(XParseContext& context) const;

 private:
  bool clipped_ = false;
  bool masked_ = false;
};

/// Whether RecordElement has a use for the element's bounds.
bool NeedsRecording(const XScope& scope, const XXmlNode& element);

/// Notes a Path or Glyphs element with these device bounds as a hyperlink, a named destination, a
/// part of a linked Canvas and as work, wherever it is one.
void RecordElement(XParseContext& context, const XScope& scope, const XXmlNode& element,
                   const XRect& bounds);

}  // namespace inkvale
