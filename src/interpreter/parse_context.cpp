/*
 * Carries the state of one page's interpretation: it derives scopes for children, charges repeated
 * drawing to the work budget, and ties links and named destinations to the page. A scope is a
 * value that is copied and changed, while the context is shared and refers to the page and
 * settings, which must outlive it.
 */
#include "interpreter/parse_context.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/numbers.h"
#include "package/links.h"

namespace inkvale {
namespace {

constexpr int kOpacityLevels = 63;
constexpr double kOrdinaryPagePixels = 1 << 20;

}  // namespace

// Two factors of 0.5 give 0.25 at depth 2. From depth 63 on, the copy is returned unchanged.
XOpacity XOpacity::Times(double factor) const {
  XOpacity product = *this;
  if (depth_ < kOpacityLevels) {
    product.value_ *= ClampToUnit(factor);
    ++product.depth_;
  }
  return product;
}

// The identity returns early and needs no inversion test, since `ctm` is already invertible.
std::optional<XScope> XScope::Transformed(const XMatrix& transform) const {
  if (transform == XMatrix{}) return *this;
  XScope inner = *this;
  inner.ctm = ConcatMatrix(transform, ctm);
  if (!InvertMatrix(inner.ctm)) return std::nullopt;
  return inner;
}

bool XRenderSettings::IsCancelled() const {
  // The host may set the flag from a signal handler or from another thread.
  return progress && __atomic_load_n(&progress->cancel, __ATOMIC_RELAXED) != 0;
}

XParseContext::XParseContext(XPage& page, XDrawingContext& target, XVariant kind,
                             const XRenderSettings& settings)
    : device(target),
      variant(kind),
      resources(settings.resources),
      errors(settings.errors),
      dictionaries(resources.Document().Archive(), errors),
      page_(page),
      settings_(settings),
      pagePixels_(std::max(page.GetBounds(settings.resolution).Area(), kOrdinaryPagePixels)) {
  // The map keeps pointers into `page.targets`, which must therefore not move its elements while
  // the context lives. Of targets with the same name, the first is kept.
  for (XLinkTarget& linkTarget : page.targets) targets_.emplace(linkTarget.name, &linkTarget);
}

// An area of a quarter of `pagePixels_` costs a quarter of `kRepeatedPage`. Vector output pays
// nothing here.
void XParseContext::SpendOnPixels(double pixels) {
  if (variant == XVariant::Raster) budget.Spend(work::kRepeatedPage * pixels / pagePixels_);
}

// The charge grows with nesting: three open visuals cost three times `kRepeatedElement`, and none
// still counts as one. Pixels outside the visible area are free.
void XParseContext::SpendOnRepetition(const XScope& scope, const XRect& bounds) {
  if (!scope.repeated) return;
  budget.Spend(work::kRepeatedElement *
               static_cast<double>(std::max<size_t>(openVisuals.size(), 1)));
  SpendOnPixels(IntersectRect(bounds, scope.visibleArea).Area());
}

std::optional<size_t> XParseContext::AddLink(const XRect& bounds, std::string_view baseUri,
                                             std::string_view uri) {
  if (!device.WantsLinks()) return std::nullopt;
  XDestination destination = MakeLinkDestination(resources.Document(), baseUri, uri);
  std::vector<XPageLink>& links = page_.links;
  int64_t bytes = HeldBytesOf(destination);
  // A full vector has to reallocate, so its growth is charged as a doubling: with 4 links in 4
  // places, 4 more entries are added to the destination's bytes.
  if (links.size() == links.capacity()) {
    bytes += static_cast<int64_t>(std::max<size_t>(links.size(), 1) * sizeof(XPageLink));
  }
  page_.linksCharge.Grow(bytes);
  links.push_back({bounds, std::move(destination)});
  return links.size() - 1;
}

// If a name is placed again, the later bounds replace the earlier ones.
void XParseContext::AddNamedDestination(std::string_view name, const XRect& bounds) {
  const auto found = targets_.find(name);
  if (found == targets_.end()) return;
  device.AddDestination(name, page_.index, bounds.TopLeft());
  found->second->bounds = bounds;
  found->second->placed = true;
}

}  // namespace inkvale
