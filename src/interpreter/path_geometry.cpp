/*
 * Turns geometry markup into a path, from abbreviated text, PathGeometry elements or a mixture of
 * both. ParseGeometry is the way in: it picks the reader, charges the budget for the points that
 * result, and gives none if a point would not be finite on the device. The readers append to one
 * shared path, so several figures build up in order before a geometry's own transform is applied
 * to them all. Element figures depend on whether the caller will fill or stroke, since each use
 * leaves out different parts.
 */
#include "interpreter/path_geometry.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "base/numbers.h"
#include "graphics/arc.h"

namespace inkvale {
namespace {

/// Reads the abbreviated syntax, "F1 M 0,0 L 10,0 10,10 Z", onto the end of a geometry.
class XAbbreviatedGeometryReader {
 public:
  XAbbreviatedGeometryReader(std::string_view text, XGeometry& geometry)
      : rest_(text), geometry_(geometry) {}

  // Reads a command and its arguments in each round. "M 0,0 10,10 20,0 Z" runs as a move to 0,0,
  // lines to 10,10 and 20,0, and a close, because the later pairs reuse the command.
  void Read() {
    char command = 0;
    while (SkipSeparators()) {
      // A number where a letter could stand repeats the command before it.
      const bool isLetter = IsLetter(rest_.front());
      if (isLetter) command = TakeToken().front();
      const size_t count = ArgumentCount(command);
      // A number that has no command to repeat, as at the start or after Z, is dropped. Without
      // taking the token, the loop would never advance.
      if (count == 0 && !isLetter) {
        TakeToken();
        continue;
      }
      for (size_t i = 0; i < count; ++i) {
        // Text that ends in the middle of a command drops that command but keeps what was drawn
        // before it.
        if (!SkipSeparators()) return;
        arguments_[i] = TakeToken();
      }
      Execute(command);
      // Pairs after a move draw lines from it.
      if (ToLower(command) == 'm') command = command == 'M' ? 'L' : 'l';
    }
  }

 private:
  static constexpr size_t ArgumentCount(char command) {
    // The count also decides whether a number may repeat the command: those with 0 arguments
    // cannot be repeated. Unknown letters count as 0, and Execute passes over them.
    switch (ToLower(command)) {
      case 'f':
        return command == 'F' ? 1 : 0;
      case 'h':
      case 'v':
        return 1;
      case 'm':
      case 'l':
        return 2;
      case 's':
      case 'q':
        return 4;
      case 'c':
        return 6;
      case 'a':
        return 7;
      default:
        return 0;
    }
  }

  /// Returns whether a token follows.
  bool SkipSeparators() {
    TakeWhile(rest_, [](char c) { return !IsNumberCharacter(c) && !IsLetter(c); });
    return !rest_.empty();
  }

  /// A single letter, or a run of number characters.
  std::string_view TakeToken() {
    // There must be a character left, so SkipSeparators has to return true before each call.
    if (!IsLetter(rest_.front())) {
      return TakeWhile(rest_, [](char c) { return IsNumberCharacter(c); });
    }
    const std::string_view letter = rest_.substr(0, 1);
    rest_.remove_prefix(1);
    return letter;
  }

  void Execute(char command) {
    XPathData& path = geometry_.path;
    const XPoint current = path.CurrentPoint();
    // Lower-case commands are relative to the current point: from 10,10, "l 5,0" ends at 15,10
    // while "L 5,0" ends at 5,0. H and V take their other coordinate from `current`, as `origin`
    // is zero for capitals.
    const XPoint origin = command == ToLower(command) ? current : XPoint{};
    const auto number = [&](size_t i) { return ReadReal(arguments_[i]); };
    const auto point = [&](size_t i) { return origin + XPoint{number(i), number(i + 1)}; };
    const auto flag = [&](size_t i) { return ReadInteger(arguments_[i]) != 0; };
    // Cleared for each command and set again only by AddCubic, so an S after anything but a cubic
    // curve has its first control point at the current point. After a curve with c2 at 10,20 and
    // its end at 30,20, the reflection is 20,0 and S starts with a control point at 50,20.
    const XPoint reflection = std::exchange(reflection_, {});

    switch (ToLower(command)) {
      case 'm':
        return path.MoveTo(point(0));
      case 'l':
        return path.LineTo(point(0));
      case 'h':
        return path.LineTo({origin.x + number(0), current.y});
      case 'v':
        return path.LineTo({current.x, origin.y + number(0)});
      case 'c':
        return AddCubic(point(0), point(2), point(4));
      case 's':
        return AddCubic(current + reflection, point(0), point(2));
      case 'q':
        return path.QuadraticTo(point(0), point(2));
      case 'a':
        return AddXpsArcSegment(path,
                                {{number(0), number(1)}, number(2), flag(3), flag(4), point(5)});
      case 'z':
        return path.ClosePath();
      default:
        if (command == 'F') geometry_.fillRule = flag(0) ? XFillRule::NonZero : XFillRule::EvenOdd;
    }
  }

  void AddCubic(XPoint c1, XPoint c2, XPoint end) {
    geometry_.path.CurveTo(c1, c2, end);
    reflection_ = end - c2;
  }

  std::string_view rest_;
  XGeometry& geometry_;
  std::array<std::string_view, 7> arguments_;
  /// From the last control point to the end, when the command before was a cubic curve.
  XPoint reflection_;
};

// A text of 80 characters reserves 80 / 8 + 4 = 14 points. The upper limit keeps a long text from
// claiming memory for more than `kMaxPathPoints` in advance.
void ParseAbbreviatedGeometry(std::string_view text, XGeometry& geometry) {
  // Few points are written in under eight characters.
  geometry.path.Reserve(std::min(text.size() / 8 + 4, kMaxPathPoints));
  XAbbreviatedGeometryReader(text, geometry).Read();
}

// A coordinate that cannot be read counts as 0. The separators after each number are consumed too,
// leaving `text` at the next point.
XPoint TakePoint(std::string_view& text) {
  XPoint point;
  for (double* coordinate : {&point.x, &point.y}) {
    *coordinate = TakeReal(text).value_or(0);
    SkipWhitespace(text);
    Consume(text, ',');
  }
  return point;
}

/// Calls `add` with each group of N points of a Points attribute, passing over what is no number.
template <size_t N, class Add>
void ForEachPointGroup(std::string_view text, Add add) {
  // `add` gets full groups only: with N = 3, seven points make two calls and the last point is
  // dropped.
  std::array<XPoint, N> group;
  size_t count = 0;
  for (SkipWhitespace(text); !text.empty(); SkipWhitespace(text)) {
    const size_t before = text.size();
    group[count] = TakePoint(text);
    // Nothing was consumed, so one character is skipped to keep the loop moving. `count` stays,
    // and the next point overwrites this slot.
    if (text.size() == before) {
      text.remove_prefix(1);
    } else if (++count == N) {
      add(group);
      count = 0;
    }
  }
}

/// Reads the segments of one PathFigure onto the end of a path.
class XFigureReader {
 public:
  XFigureReader(XPathData& path, XGeometryUse use) : path_(path), use_(use) {}

  void ParsePathFigure(const XXmlNode& figure) {
    const bool filled = figure.FindAttribute("IsFilled").value_or("true") == "true";
    // An unfilled figure is left out for filling only. The reading for the stroke still takes it.
    if (use_ == XGeometryUse::Fill && !filled) return;

    const XPoint start = ParsePoint(figure.FindAttribute("StartPoint").value_or(""));
    path_.MoveTo(start);
    for (const XXmlNode& segment : figure.Children()) {
      if (segment.name == "ArcSegment") {
        ParseArcSegment(segment);
      } else if (segment.name == "PolyLineSegment") {
        ParsePolySegment<1>(segment, [&](const auto& p) { path_.LineTo(p[0]); });
      } else if (segment.name == "PolyQuadraticBezierSegment") {
        ParsePolySegment<2>(segment, [&](const auto& p) { path_.QuadraticTo(p[0], p[1]); });
      } else if (segment.name == "PolyBezierSegment") {
        ParsePolySegment<3>(segment, [&](const auto& p) { path_.CurveTo(p[0], p[1], p[2]); });
      }
    }
    if (figure.FindAttribute("IsClosed") != "true") return;
    // After a gap, ClosePath would return to the end of the gap.
    hasGap_ ? path_.LineTo(start) : path_.ClosePath();
  }

 private:
  /// Whether the pen is lifted over this segment.
  bool IsGap(const XXmlNode& segment) {
    // Filling ignores IsStroked, because the outline has to stay whole there.
    const bool gap = use_ == XGeometryUse::Stroke && segment.FindAttribute("IsStroked") == "false";
    hasGap_ = hasGap_ || gap;
    return gap;
  }

  void ParseArcSegment(const XXmlNode& segment) {
    const auto point = segment.FindAttribute("Point");
    const auto size = segment.FindAttribute("Size");
    const auto rotation = segment.FindAttribute("RotationAngle");
    const auto isLarge = segment.FindAttribute("IsLargeArc");
    const auto direction = segment.FindAttribute("SweepDirection");
    // This test comes before IsGap, so an incomplete arc is skipped without marking the figure as
    // having a gap.
    if (!point || !size || !rotation || !isLarge || !direction) return;
    if (IsGap(segment)) return path_.MoveTo(ParsePoint(*point));
    AddXpsArcSegment(path_, {ParsePoint(*size), ReadReal(*rotation), isLarge == "true",
                             direction == "Clockwise", ParsePoint(*point)});
  }

  template <size_t N, class Draw>
  void ParsePolySegment(const XXmlNode& segment, Draw draw) {
    const auto points = segment.FindAttribute("Points");
    if (!points) return;
    // Asked once for the segment. In a gap, each group only moves to its last point, so the next
    // segment starts where it would have if this one had been drawn.
    const bool gap = IsGap(segment);
    ForEachPointGroup<N>(*points, [&](const std::array<XPoint, N>& group) {
      gap ? path_.MoveTo(group.back()) : draw(group);
    });
  }

  XPathData& path_;
  XGeometryUse use_;
  // Stays set for the rest of the figure, which is why each PathFigure needs a reader of its own.
  bool hasGap_ = false;
};

void ParsePathGeometry(XParseContext& context, const XScope& scope, const XXmlNode& element,
                       XGeometryUse use, XGeometry& geometry) {
  // Set before the figures are read, so an F command in abbreviated Figures text overrides it.
  if (element.FindAttribute("FillRule") == "NonZero") geometry.fillRule = XFillRule::NonZero;

  const XProperty figures = ReadProperty(context, scope, element, "Figures", {});
  if (figures.text) ParseAbbreviatedGeometry(*figures.text, geometry);
  if (figures.element) XFigureReader(geometry.path, use).ParsePathFigure(*figures.element);
  for (const XXmlNode& child : element.Children()) {
    if (child.name == "PathFigure") XFigureReader(geometry.path, use).ParsePathFigure(child);
  }

  const XProperty transform =
      ReadProperty(context, scope, element, "Transform", {"PathGeometry.Transform"});
  // Comes last because it moves the points already in the path; figures added later would miss it.
  if (transform) geometry.path.Transform(ParseTransform(transform));
}

}  // namespace

// A property with neither text nor element gives an empty geometry, not none.
std::optional<XGeometry> ParseGeometry(XParseContext& context, const XScope& scope,
                                       const XProperty& property, XGeometryUse use) {
  XGeometry geometry;
  if (property.text) {
    ParseAbbreviatedGeometry(*property.text, geometry);
  } else if (property.element) {
    ParsePathGeometry(context, scope, *property.element, use, geometry);
  }
  const std::span<const XPoint> points = geometry.path.Points();
  context.budget.Spend(work::kPoint * static_cast<double>(points.size()));
  // Finite coordinates can still overflow under the scope's matrix, so the test is made on the
  // transformed points.
  const auto isDrawable = [&](XPoint p) { return IsFinite(TransformPoint(scope.ctm, p)); };
  if (!std::all_of(points.begin(), points.end(), isDrawable)) return std::nullopt;
  return geometry;
}

// Text after the first point is ignored: "3,4 5,6" gives 3,4.
XPoint ParsePoint(std::string_view text) { return TakePoint(text); }

}  // namespace inkvale
