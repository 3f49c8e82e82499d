#include "raster/flatten.h"

#include "raster/dasher.h"
#include "raster/stroker.h"

namespace inkvale {
namespace {

class XFillFlattener {
 public:
  XFillFlattener(const XMatrix& ctm, XEdgeList& edges)
      : ctm_(ctm), flatness_(FlatnessFor(ctm)), edges_(edges) {}

  void MoveTo(XPoint p) {
    ClosePath();
    start_ = current_ = p;
    sample_ = XEdgeList::ToSample(TransformPoint(ctm_, p));
  }

  void LineTo(XPoint p) {
    const XEdgeList::Sample to = XEdgeList::ToSample(TransformPoint(ctm_, p));
    edges_.Insert(sample_, to);
    current_ = p;
    sample_ = to;
  }

  void CurveTo(XPoint c1, XPoint c2, XPoint end) {
    FlattenBezier(current_, c1, c2, end, flatness_, [this](XPoint p) { LineTo(p); });
  }

  void ClosePath() {
    if (current_ != start_) LineTo(start_);
  }

 private:
  const XMatrix ctm_;
  const double flatness_;
  XEdgeList& edges_;
  XPoint start_;
  XPoint current_;
  /// The current point on the sample grid.
  XEdgeList::Sample sample_{};
};

}  // namespace

void FlattenFillPath(const XPathData& path, const XMatrix& ctm, XEdgeList& edges) {
  XFillFlattener flattener(ctm, edges);
  path.Walk(flattener);
  flattener.ClosePath();
  edges.Flush();
}

void FlattenStrokePath(const XPathData& path, const XStrokeState& stroke, const XMatrix& ctm,
                       XEdgeList& edges) {
  if (!stroke.dashArray.empty()) {
    if (FlattenDashedStrokePath(path, stroke, ctm, edges)) return;
    edges.Reset(edges.Scissor());
  }
  XStroker stroker(stroke, ctm, edges);
  path.Walk(stroker);
  stroker.Flush(stroke.startCap, stroke.endCap);
  edges.Flush();
}

}  // namespace inkvale
