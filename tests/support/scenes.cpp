/*
 * Builds a list of named markup strings; nothing is parsed or drawn here. Scenes() hands one list
 * to six functions in a fixed order, and each appends its own group. Small helpers wrap path data,
 * masks and brushes in markup, so that a scene spells out little more than what sets it apart.
 * Where a feature has several modes, a loop makes one scene or more per mode and puts the mode at
 * the end of the name.
 */
#include "support/scenes.h"

#include <utility>

#include "support/package_builder.h"

namespace inkvale::test {
namespace {

using std::string;
using XSceneList = std::vector<XScene>;

// The outline crosses itself, so the middle is wound twice: a hole under the default even-odd
// rule, filled once "F1 " asks for non-zero. These strings are constructed at program start, so
// Scenes() must not be called from a static initializer in another source file.
const string kStar = "M50,5 L76,90 8,36 92,36 24,90 Z";
// Open, with two inner corners, so it shows caps and joins alike. It starts with its own M and can
// therefore be appended to other path data.
const string kZigzag = "M15,80 L35,30 55,75 85,20";
// Drawn in a box of 10 by 10 units. The triangle has its right angle at the top left and is
// symmetric along neither axis, so a tile mirrored either way looks different.
const string kBadge =
    "<Canvas><Path Data='M0,0 H10 V10 H0 Z' Fill='#FFE080'/>"
    "<Path Data='M1,1 H9 L1,7 Z' Fill='#004080'/></Canvas>";

// Without a Fill only the pen paints, unless `attributes` bring one, as in the "Opacity" scene.
// `data` sits in single quotes and must not contain any.
string Stroked(const string& data, const string& attributes) {
  return "<Path Data='" + data + "' Stroke='#004080' StrokeThickness='10' " + attributes + "/>";
}

// Ends in a space, so that more attributes can follow directly.
string Caps(const string& cap) {
  return "StrokeStartLineCap='" + cap + "' StrokeEndLineCap='" + cap + "' StrokeDashCap='" + cap +
         "' ";
}

// `mask` has to be a whole brush element. `attributes` belong to the canvas that carries the mask,
// so an Opacity there multiplies with it.
string Masked(const string& mask, const string& content, const string& attributes = "") {
  return "<Canvas " + attributes + "><Canvas.OpacityMask>" + mask + "</Canvas.OpacityMask>" +
         content + "</Canvas>";
}

// Both stops are black and only alpha falls, since an opacity mask uses nothing but the brush's
// alpha. With the default points, x = 50 is (50 - 10) / 80 = half way and lets through about half.
// An argument replaces both points, not just the one it names.
string Fade(const string& attributes = "StartPoint='10,0' EndPoint='90,0'") {
  return LinearBrush(attributes, Stop(0, "#FF000000") + Stop(1, "#00000000"));
}

void AddShapes(XSceneList& scenes) {
  // One path mixes the segment kinds with the flags that split fill from stroke: an edge that is
  // filled but not stroked, and a second figure that is stroked but not filled. The geometry's own
  // transform moves the start from 5,5 to 10,10.
  const string geometry =
      "<Path Fill='#FFE080' Stroke='#004080' StrokeThickness='4'><Path.Data>"
      "<PathGeometry Transform='1,0,0,1,5,5'><PathFigure StartPoint='5,5' IsClosed='true'>"
      "<PolyLineSegment Points='40,5'/><PolyLineSegment Points='80, 10' IsStroked='false'/>"
      "<PolyQuadraticBezierSegment Points='95,30 70,45'/>"
      "<ArcSegment Point='30,45' Size='25,12' RotationAngle='0' IsLargeArc='false' "
      "SweepDirection='Clockwise'/></PathFigure><PathFigure StartPoint='5,80' IsFilled='false'>"
      "<PolyBezierSegment Points='30,50 60,110 85,70'/></PathFigure>"
      "</PathGeometry></Path.Data></Path>";
  // Dash lengths and offsets count in pen widths. "NegativeDashOffset" has a period of 3, so -7.5
  // is the same as 1.5, inside the first dash. "DashesFromFarOff" has a period of 2.5 * 10 = 25
  // units, hence 2400 periods of which the page shows 4. "Dots" has dashes of no length, visible
  // only by their round caps. "StretchedPen" scales x alone, so a pen 10 wide becomes an ellipse
  // of 25 by 10. "SolidAfterDashes" would show dashes carried over from the line before.
  scenes.insert(
      scenes.end(),
      {{"EvenOdd", "<Path Data='" + kStar + "' Fill='#C02020'/>"},
       {"NonZero", "<Path Data='F1 " + kStar + "' Fill='sc#0.6,0,0.5,0'/>"},
       {"Curves",
        "<Path Data='m10,50 c0,-50 40,-50 40,0 s40,50 40,0 q-40,80 -80,0' Fill='#208040'/>"},
       {"Arcs",
        Stroked("M30,30 A20,14 30 1 1 50,45 M60,70 a16,16 0 1 0 20,0", "StrokeThickness='4'")},
       {"PathGeometry", geometry},
       {"OffThePage",
        "<Path Data='M-500,-300 L700,90 -90,4000 Z M50,50 L900,60 60,900' Fill='#208040'/>"},
       {"StretchedPen",
        Stroked("M8,40 L20,20 32,70", "RenderTransform='2.5,0,0,1,0,0' " + Caps("Round"))},
       {"ClosedDot", Stroked("M50,50 L50,50 Z", "StrokeThickness='40' " + Caps("Round"))},
       {"WholeImageOnStroke",
        "<Path Data='" + kZigzag + "' StrokeThickness='12'><Path.Stroke>" +
            ImageBrush("ImageSource='/Fine.png' Viewbox='0,0,200,200' Viewport='20,0,60,100'") +
            "</Path.Stroke></Path>"},
       {"ClosedStroke", Stroked("M20,20 H80 V80 Z", "")},
       {"Dashes",
        Stroked(kZigzag, "StrokeThickness='5' StrokeDashArray='3 1 1' StrokeDashOffset='2'")},
       {"NegativeDashOffset", Stroked(kZigzag, "StrokeDashArray='2 1' StrokeDashOffset='-7.5'")},
       {"DashesFromFarOff", Stroked("M-30000,50 H30000", "StrokeDashArray='1 1.5'")},
       {"Dots", Stroked("M10,50 C30,0 70,100 90,50", "StrokeDashArray='0 1.7' " + Caps("Round"))},
       {"SolidAfterDashes", Stroked("M10,20 H90", "StrokeDashArray='1 1'") +
                                Stroked("M10,50 H90", "") +
                                Stroked("M10,80 H90", "StrokeDashArray='1 -1'")},
       {"NestedClips", "<Canvas Clip='" + kStar +
                           "'><Path Clip='M20,50 A30,30 0 1 1 20,51 Z' "
                           "Data='M0,0 H100 V100 H0 Z' Fill='#C02020'/></Canvas>"},
       {"Opacity", "<Canvas Opacity='0.6'>" + Stroked(kZigzag, "Opacity='0.5' Fill='#80FF0000'") +
                       "</Canvas>"}});
  // The loop variable is a string and not a `const char*`, or "Cap" + cap would not compile. Round
  // and square caps lengthen a line by half the pen at both ends: the one from 20 to 80 reaches
  // from 15 to 85.
  for (const string cap : {"Flat", "Round", "Square"}) {
    scenes.push_back({"Cap" + cap, Stroked("M20,25 H80 M25,55 L75,80", Caps(cap))});
  }
  for (const string join : {"Miter", "Round", "Bevel"}) {
    scenes.push_back({"Join" + join, Stroked(kZigzag, "StrokeLineJoin='" + join + "'")});
  }
}

void AddText(XSceneList& scenes) {
  // The matrix takes x,y to 100 - y,x, a quarter turn clockwise, so the run goes down the page and
  // starts at 50,10 instead of 10,50. IsSideways turns the glyphs the other way, which leaves them
  // upright, one below the other.
  const string sideways = "IsSideways='true' RenderTransform='0,1,-1,0,100,0' ";
  const string italic = "StyleSimulations='ItalicSimulation' ";
  // Passed as the children of a run, this paints the same glyphs with a brush instead of a plain
  // colour.
  const string gradient = "<Glyphs.Fill>" + LinearBrush("EndPoint='100,0'") + "</Glyphs.Fill>";
  // In "Text" the entries of Indices go with "abc": a keeps its glyph but advances 0.9 em, b is
  // shifted by 0.1 and 0.3 em, and c becomes two glyphs, 70 and 36. An odd BidiLevel runs
  // leftwards from its origin, hence x = 90. "HugeGlyph" is far larger than the page, which shows
  // only a small part of it.
  scenes.insert(
      scenes.end(),
      {{"Text",
        Glyphs("Hamburg", 4, 30) + Glyphs("abc", 4, 70, "Indices=',90;,,10,30;(1:2)70;36'")},
       {"RightToLeft", Glyphs("שלום", 90, 50, "BidiLevel='1' FontRenderingEmSize='30'")},
       {"Sideways",
        Glyphs("ABC", 10, 50, sideways) + Glyphs("ABC", 10, 20, sideways + italic, gradient)},
       {"Italic", Glyphs("Hill", 10, 40, italic) + Glyphs("Hill", 10, 80, italic, gradient)},
       {"LargeGlyph", Glyphs("g", 0, 72, "FontRenderingEmSize='120'")},
       {"HugeGlyph", Glyphs("O", -2800, 3000, "FontRenderingEmSize='5000'")}});
}

void AddGradients(XSceneList& scenes) {
  // Alpha rises and falls between the stops, and the brush's Opacity multiplies it: the middle
  // stop has 0.75 * 0.6 = 0.45.
  const string glass = Stop(0, "#20FF0000") + Stop(0.4, "#C000C000") + Stop(1, "#600000FF");
  for (const string spread : {"Pad", "Repeat", "Reflect"}) {
    const string method = " SpreadMethod='" + spread + "'";
    // poppler blurs a jump in colour, so a repeating gradient ends in the colour that it began
    // with.
    const string stops =
        spread == "Repeat" ? Stop(0, "#C04040") + Stop(0.7, "#4040C0") + Stop(1, "#C04040") : "";
    const string circle = "Center='50,50' RadiusX='25' RadiusY='18' ";
    // The gradients span only part of the page, so that the spread method decides the rest. The
    // shear moves the axis to run from 41,30 to 85,50, and lines of equal colour no longer cross
    // it at right angles. The off-centre origin 43,46 still lies inside the ellipse.
    scenes.insert(
        scenes.end(),
        {{"Linear" + spread,
          FilledWith(LinearBrush("StartPoint='40,40' EndPoint='62,55'" + method, stops))},
         {"LinearSheared" + spread,
          FilledWith(LinearBrush(
              "StartPoint='10,30' EndPoint='25,50' Transform='2,0,0.7,1,0,0'" + method, stops))},
         {"Radial" + spread,
          FilledWith(RadialBrush(circle + "GradientOrigin='50,50'" + method, stops))},
         {"RadialOffCentre" + spread,
          FilledWith(RadialBrush(circle + "GradientOrigin='43,46'" + method, stops))}});
  }
  // The origin is 50 from the centre with a radius of 22, so the circles widen into a cone that
  // leaves part of the page outside it.
  scenes.insert(
      scenes.end(),
      {{"RadialFromOutside",
        FilledWith(RadialBrush("Center='60,50' GradientOrigin='10,50' RadiusX='22' RadiusY='22'"))},
       {"TranslucentStops", FilledWith(LinearBrush("EndPoint='100,0' Opacity='0.6'", glass))}});
}

void AddTiles(XSceneList& scenes) {
  for (const string mode : {"None", "Tile", "FlipX", "FlipY", "FlipXY"}) {
    // The viewport is smaller than the page, so the mode shows: "None" paints a single tile from
    // 30,20 to 55,50 and the others repeat it. The leading space lets it follow other attributes.
    const string tiling = " Viewport='30,20,25,30' TileMode='" + mode + "'";
    // Sets only `hasSeams`; the markup is the same either way.
    const bool flips = mode.starts_with("Flip");
    // The cropped viewbox runs from 50,30 to 170,180 and so keeps all four colours, which meet at
    // 100,100, but in unequal shares. The visual's viewbox cuts into the badge and scales by 3.33
    // across and 3.64 down, so swapped axes would show.
    scenes.insert(
        scenes.end(),
        {{"Image" + mode,
          FilledWith(ImageBrush("ImageSource='/Fine.png' Viewbox='0,0,200,200'" + tiling)), flips},
         {"CroppedImage" + mode,
          FilledWith(ImageBrush("ImageSource='/Fine.png' Viewbox='50,30,120,150'" + tiling)),
          flips},
         {"Visual" + mode, FilledWith(VisualBrush("Viewbox='0.5,0.5,7.5,8.25'" + tiling, kBadge)),
          flips}});
  }
  // A rotation by about 37 degrees without scaling, as 0.8 * 0.8 + 0.6 * 0.6 = 1, then 50 to the
  // right: 10,10 goes to 52,14.
  const string turned = " Transform='0.8,0.6,-0.6,0.8,50,0'";
  const string fine = "ImageSource='/Fine.png' Viewbox='0,0,200,200' ";
  // "QuarterTurnedImage" maps x,y to 90 - y,x, so its box becomes 20,10 to 80,50. "MagnifiedTile"
  // enlarges by 40, which makes a pen of 0.08 units 3.2 wide. "ViewboxLargerThanPage" shrinks by
  // 100 from an origin of 3000, so 3500 lands at 5 and 7500 at 45; content beyond the page's size
  // must not be dropped before that mapping.
  scenes.insert(
      scenes.end(),
      {{"EnlargedImage", FilledWith(ImageBrush(fine + "Viewbox='60,60,80,80'"))},
       {"TurnedImage", FilledWith(ImageBrush(fine + "Viewport='10,10,40,40'" + turned))},
       {"QuarterTurnedImage",
        FilledWith(ImageBrush(fine + "Viewport='10,10,40,60' Transform='0,1,-1,0,90,0'"))},
       {"TranslucentImage",
        FilledWith(ImageBrush("ImageSource='/Glass.png' Viewport='40,40,4,4'")) +
            FilledWith(ImageBrush(fine + "Viewport='0,0,30,30' Opacity='0'")) +
            FilledWith(ImageBrush(fine + "Viewport='50,50,40,40' Opacity='0.5'"))},
       {"TurnedTile",
        FilledWith(VisualBrush("Viewbox='0,0,10,10' Viewport='0,0,25,25' TileMode='Tile'" + turned,
                               "<Path Data='M1,1 H9 L1,7 Z' Fill='#004080'/>"))},
       {"MagnifiedTile",
        FilledWith(
            VisualBrush("Viewbox='0,0,1,1' Viewport='5,5,40,40' TileMode='FlipX'",
                        "<Path Data='M.1,.1 L.9,.5' Stroke='#004080' StrokeThickness='0.08'/>"))},
       {"ViewboxLargerThanPage",
        FilledWith(VisualBrush("Viewbox='3000,3000,5000,5000' Viewport='0,0,50,50' TileMode='Tile'",
                               "<Path Data='M3500,3500 H7500 V7500 Z' Fill='#208040'/>"))}});
}

void AddBrushTargets(XSceneList& scenes) {
  // The first of each pair ends up in the scene names, so it has to differ from the others.
  const std::pair<string, string> brushes[] = {
      {"Linear", LinearBrush("EndPoint='50,0' Transform='2,0,0,2,0,0'")},
      {"Radial", RadialBrush("Center='50,50' GradientOrigin='50,50' RadiusX='50' RadiusY='25'")},
      {"Image",
       ImageBrush(
           "ImageSource='/Fine.png' Viewbox='0,0,200,200' Viewport='0,0,50,50' TileMode='Tile'")},
      {"CroppedImage",
       ImageBrush("ImageSource='/Fine.png' Viewbox='10,10,180,180' Viewport='20,20,60,60'")},
      {"Visual", VisualBrush("Viewbox='0,0,10,10' Viewport='0,0,100,100'", kBadge)},
      {"Tile", VisualBrush("Viewbox='0,0,10,10' Viewport='0,0,20,20' TileMode='Tile'", kBadge)}};
  for (const auto& [name, brush] : brushes) {
    // Each brush paints both a dashed stroke and text, where the painted area is not a plain fill.
    // Dashes are 5 * 9 = 45 units long with gaps of 9, so the straight line breaks between 55 and
    // 64.
    scenes.insert(scenes.end(),
                  {{"StrokeWith" + name, "<Path Data='M10,12 H90 " + kZigzag +
                                             "' StrokeThickness='9' "
                                             "StrokeDashArray='5 1'><Path.Stroke>" +
                                             brush + "</Path.Stroke></Path>"},
                   {"TextWith" + name, Glyphs("Ag", 5, 70, "FontRenderingEmSize='64'",
                                              "<Glyphs.Fill>" + brush + "</Glyphs.Fill>")}});
  }
}

void AddMasks(XSceneList& scenes) {
  const string sheet = "<Path Data='M5,5 H95 V95 H5 Z' Fill='#004080'/>";
  // Despite the name, the rectangle is what lets content through: 16 by 10 units in each tile of
  // 20 by 20. The gaps around it hide the content.
  const string holes = VisualBrush("Viewbox='0,0,10,10' Viewport='0,0,20,20' TileMode='Tile'",
                                   "<Path Data='M1,1 H9 V6 H1 Z' Fill='#000000'/>");
  // Halves the visual, so a page of 100 by 100 holds four copies.
  const string tiling = "Viewbox='0,0,100,100' Viewport='0,0,50,50' TileMode='Tile'";
  // Opacities multiply: "GradientMask" shows about 0.5 * 0.7 = 0.35 at x = 50, and "SolidMask"
  // about 0.5 * 0.5 = 0.25. "UnreadableImageMask" names a part that the standard parts do not
  // include. The nested scenes put a mask within a mask or a tile, so the state of the outer one
  // has to survive the inner one. "Resources" takes geometry, transform and mask by key; its
  // transform moves the star's tip from 50,5 to 50,14.
  scenes.insert(
      scenes.end(),
      {{"GradientMask", Masked(Fade(), sheet, "Opacity='0.7'")},
       {"ImageMask", Masked(ImageBrush("ImageSource='/Glass.png' Viewport='20,20,60,60'"), sheet)},
       {"UnreadableImageMask",
        Masked(ImageBrush("ImageSource='/Missing.png' Viewport='20,20,60,60'"), sheet)},
       {"TileMask", Masked(holes, sheet)},
       {"SolidMask", Masked("<SolidColorBrush Color='#80000000' Opacity='0.5'/>", sheet)},
       {"MaskOnStroke",
        "<Path Data='M15,20 L80,50 15,80' Stroke='#C02020' StrokeThickness='14'>"
        "<Path.OpacityMask>" +
            Fade("StartPoint='0,0' EndPoint='0,100'") + "</Path.OpacityMask></Path>"},
       {"MaskOnText", Glyphs("Ag", 5, 70, "FontRenderingEmSize='64'",
                             "<Glyphs.OpacityMask>" + Fade() + "</Glyphs.OpacityMask>")},
       {"MaskInMask", Masked(Fade(), Masked(holes, sheet))},
       {"MaskInTile", FilledWith(VisualBrush(tiling, Masked(Fade(), sheet)))},
       {"MaskInTileOffThePage",
        FilledWith(VisualBrush(tiling + " Viewport='-300,170,40,40'", Masked(Fade(), sheet)))},
       {"MaskInLargeTile",
        FilledWith(
            VisualBrush(tiling + " Viewport='60,60,90,90'",
                        Masked(Fade(), "<Path Data='M70,70 H95 V95 H70 Z' Fill='#004080'/>")))},
       {"TileInTile", FilledWith(VisualBrush(tiling, FilledWith(holes, "M0,0 H80 V80 H0 Z")))},
       {"Resources", PageResources("<PathGeometry x:Key='g' Figures='" + kStar +
                                   "' FillRule='NonZero'/>"
                                   "<MatrixTransform x:Key='t' Matrix='0.8,0,0,0.8,10,10'/>" +
                                   Fade("x:Key='m' EndPoint='100,0'")) +
                         "<mc:AlternateContent><mc:Choice Requires='other'/><mc:Fallback>"
                         "<Path Data='{StaticResource g}' RenderTransform='{StaticResource t}' "
                         "OpacityMask='{StaticResource m}' Fill='#208040' Name='Here' "
                         "FixedPage.NavigateUri='#Here'/></mc:Fallback></mc:AlternateContent>"}});
}

}  // namespace

std::vector<XScene> Scenes() {
  XSceneList scenes;
  // The braces deduce one type, so a new function needs this same signature, and its scenes appear
  // only once it is listed here.
  for (const auto add : {AddShapes, AddText, AddGradients, AddTiles, AddBrushTargets, AddMasks}) {
    add(scenes);
  }
  return scenes;
}

}  // namespace inkvale::test
