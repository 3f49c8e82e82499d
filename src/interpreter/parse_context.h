// The state of the interpreter: what belongs to the page, and what an element hands to its
// children.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "graphics/drawing_context.h"
#include "interpreter/document_resources.h"
#include "interpreter/resource_dictionary.h"
#include "interpreter/work_costs.h"
#include "package/page.h"

namespace inkvale {

/// One set of handlers serves all devices. For pixels they plan the cells of a tile themselves,
/// count painted area as work, leave JPEG XR out, and let a mask that is no brush hide everything.
enum class XVariant { Vector, Raster };

/// The product of the opacities around an element.
class XOpacity {
 public:
  double Value() const { return value_; }

  /// Opacities nested deeper than 63 are ignored.
  XOpacity Times(double factor) const;

 private:
  double value_ = 1;
  int depth_ = 0;
};

/// What an element inherits. Handlers pass changed copies down, so nothing has to be undone.
struct XScope {
  const XResourceChain* resources = nullptr;
  std::string_view baseUri;
  /// From user space to the device; always invertible.
  XMatrix ctm;
  XOpacity opacity;
  /// A device box outside of which nothing drawn here can show.
  XRect visibleArea;
  /// Collects the device bounds of what is drawn, inside a Canvas that is a hyperlink.
  XRect* linkBounds = nullptr;
  int elementDepth = 0;
  /// A brush is drawing this markup for a second or further time.
  bool repeated = false;

  /// The scope inside a further transform; none when that leaves nothing to draw.
  std::optional<XScope> Transformed(const XMatrix& transform) const;
};

/// What the drivers set for all pages of an export.
struct XRenderSettings {
  XDocumentResources& resources;
  /// Notes the codes of what a page leaves out and goes on without.
  XFirstError& errors;
  /// Device units per inch.
  double resolution = kUnitsPerInch;
  /// May be null.
  const XProgressBlock* progress = nullptr;

  bool IsCancelled() const;
};

/// One interpretation of one page.
class XParseContext {
 public:
  XParseContext(XPage& page, XDrawingContext& target, XVariant kind,
                const XRenderSettings& settings);

  XDrawingContext& device;
  const XVariant variant;
  XDocumentResources& resources;
  XFirstError& errors;
  XDictionaryLoader dictionaries;
  XWorkBudget budget{kMaxPageWork, XErrXmlSyntax};
  /// The visuals that brushes are drawing now, outermost first, and all that they have drawn.
  std::vector<const XXmlNode*> openVisuals;
  std::unordered_set<const XXmlNode*> drawnVisuals;

  bool IsCancelled() const { return settings_.IsCancelled(); }
  XPage& Page() { return page_; }

  /// The pixels of the page image, or of an ordinary one when that is more.
  double PagePixels() const { return pagePixels_; }
  void SpendOnPixels(double pixels);
  /// Charges for drawing within `bounds`, if `scope` is a repetition.
  void SpendOnRepetition(const XScope& scope, const XRect& bounds);

  /// Returns the link's index in the page's list, or none when the device makes no links.
  std::optional<size_t> AddLink(const XRect& bounds, std::string_view baseUri,
                                std::string_view uri);
  /// Places the page's link target of that name, if it has one, at `bounds`.
  void AddNamedDestination(std::string_view name, const XRect& bounds);

 private:
  XPage& page_;
  const XRenderSettings& settings_;
  double pagePixels_;
  std::unordered_map<std::string_view, XLinkTarget*> targets_;
};

}  // namespace inkvale
