/*
 * Interprets small pages of markup and compares what reaches a recording device, written as text
 * with "; " between the calls. Many tests pass their markup to Record and compare one string;
 * those that also need the error, the noted code, the links or the stroke states keep the
 * XRecording itself. The text from Record and Calls leaves out the clip and pop that enclose the
 * page, while device.calls holds them. An error takes the place of the calls in that text, whereas
 * a noted code leaves them as they are.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/limits.h"
#include "base/memory_budget.h"
#include "platform/resources.h"
#include "support/recording_device.h"

namespace inkvale::test {
namespace {

using std::string;
using XCases = std::vector<std::pair<string, string>>;

/// A black line from (0, 0) to (1, 1), which records as kLineCall.
string Line(const string& attributes = "", const string& children = "") {
  // The caller's attributes come last because an attribute given twice takes its later value: with
  // "Data='M0,0 L5,5'" the line ends at 5,5, and a second Fill replaces the black. The tests rely
  // on this to vary one property of an otherwise fixed line.
  return "<Path Data='M0,0 L1,1' Fill='#000000' " + attributes + ">" + children + "</Path>";
}
// Opaque black is recorded without a colour, so this is the whole text of a plain line; any other
// paint follows it as " rgba r,g,b,a". A colour that cannot be read leaves just this text too.
const string kLineCall = "fill M0,0 L1,1";

void ExpectCalls(const XCases& cases) {
  for (const auto& [markup, calls] : cases) EXPECT_EQ(Record(markup), calls) << markup;
}

// After z the current point is the figure's start, so l3,0 from 10,10 ends at 13,10. The first
// control point of s mirrors the previous one about the current point, 10,10 about 10,0 giving
// 10,-10; after a line it is the current point itself. A quadratic curve is raised to a cubic
// whose controls lie two thirds of the way to the single one: 9,9 becomes 6,6 and 12,6.
TEST(Geometry, AbbreviatedSyntax) {
  // What can be read of damaged data is kept: numbers before the first command or after Z are
  // dropped, as is a lone number after a whole pair, and L5 before Z gives 5,0. Of two moves in a
  // row only the last starts a figure, so M5,5 m1,0 starts at 6,5.
  const XCases cases = {
      {"M 0,0 L 10,0 10,10 Z", "M0,0 L10,0 L10,10 Z"},
      {"F1M0,0 9,9L5,5", "non-zero M0,0 L9,9 L5,5"},
      {"M 20,20 180,20 180,180 20,180 Z", "M20,20 L180,20 L180,180 L20,180 Z"},
      {"m1,1 2,2 M5,5 m1,0 0,1", "M1,1 L3,3 M6,5 L6,6"},
      {"m10,10 h5 v5 l1,1 H1 V2 z l3,0", "M10,10 L15,10 L15,15 L16,16 L1,16 L1,2 Z L13,10"},
      {"M0,0 C0,10 10,10 10,0 s10,-10 10,0", "M0,0 C0,10 10,10 10,0 C10,-10 20,-10 20,0"},
      {"M0,0 L1,1 S2,2 3,4", "M0,0 L1,1 C1,1 2,2 3,4"},
      {"M0,0 Q9,9 18,0", "M0,0 C6,6 12,6 18,0"},
      {"M0,0 L1e2,1-2", "M0,0 L100,1"},
      {"7 M0,0 L5 Z", "M0,0 L5,0"},
      {"M0,0 T1,1 ?! L2,2 Z 4,4 L9", "M0,0 L2,2 Z"}};
  for (const auto& [data, path] : cases)
    EXPECT_EQ(Record(Line("Data='" + data + "'")), "fill " + path);
}

// The unstroked segment to 5,6 belongs to the fill but is a mere move in the stroke. That breaks
// the outline, so the stroke draws the closing side as a line back to the start instead of Z. The
// second figure is not filled and appears in the stroke alone.
TEST(Geometry, FiguresPartIntoFillAndStroke) {
  // The transform adds 10 to each y, so 1,2 is recorded as 1,12. Characters that are no numbers
  // are passed over in a list of points, an arc without a size adds nothing, and the fourth Bezier
  // point is dropped because a curve takes three.
  EXPECT_EQ(
      Record(
          "<Path Fill='#000000' Stroke='#000000'><Path.Data><PathGeometry Transform='1,0,0,1,0,10'>"
          "<PathFigure StartPoint='0,0' IsClosed='true'><PolyLineSegment Points='1, 2 ?x 3 4'/>"
          "<PolyLineSegment Points='5,6' IsStroked='false'/><ArcSegment Point='9,9'/></PathFigure>"
          "<PathFigure IsFilled='false'><PolyBezierSegment Points='1,0 2,0 3,3 4,4'/></PathFigure>"
          "</PathGeometry></Path.Data></Path>"),
      "fill M0,10 L1,12 L3,14 L5,16 Z; "
      "stroke M0,10 L1,12 L3,14 M5,16 L0,10 M0,10 C1,10 2,10 3,13");
}

TEST(Color, EachSyntax) {
  // Alpha comes first in each form that has one: 0x80 is 128/255, or 0.502. A digit that is not
  // hexadecimal counts as 0, so G3 is 3/255, or 0.012, and of seven digits the first six are used.
  // Components of sc# are clamped, 7 to 1 and -1 to 0, and too few of them give black. A font is
  // no profile, so the three numbers after the alpha are taken as red, green and blue.
  const XCases cases = {{"#80FF0000", " rgba 1,0,0,0.502"},
                        {"#00ffG3", " rgba 0,1,0.012,1"},
                        {"#FF00001", " rgba 1,0,0,1"},
                        {"sc#1,0.5,0.25", " rgba 1,0.5,0.25,1"},
                        {"sc#0.5, 7, -1, 0", " rgba 1,0,0,0.5"},
                        {"sc#1,1", ""},
                        {"Red", ""},
                        {"ContextColor /p", ""},
                        {"ContextColor /Font.ttf 0.5,0.2,0.4,0.6", " rgba 0.2,0.4,0.6,0.5"}};
  for (const auto& [text, paint] : cases)
    EXPECT_EQ(Record(Line("Fill='" + text + "'")), kLineCall + paint);
  // A missing profile converts as one that cannot be opened, and its code is kept for the call.
  const XRecording missing(PackageOf(Line("Fill='ContextColor /gone 0.5,0.2,0.4,0.6'")));
  EXPECT_EQ(missing.Calls(), kLineCall + " rgba 0.2,0.4,0.6,0.5");
  EXPECT_EQ(missing.noted.Code(), XErrPartMissing);
}

TEST(Color, GoesThroughItsProfile) {
  // The 0.5 is the alpha and the four zeros are inks, so the colour is bare paper. The name is
  // relative to the page's own part, which is why it starts with "../".
  const XRecording paper(PackageOf(Line("Fill='ContextColor ../p 0.5,0,0,0,0'"))
                             .AddPart("p", string(AsText(GetCmykProfile()))));
  // The conversion may round white to slightly less than 1, so each component may also read 0.99
  // and one more digit; the alpha does not pass through the profile and must be exact.
  EXPECT_THAT(paper.Calls(), testing::ContainsRegex("rgba ((1|0.99.),){3}0.5$"));
}

TEST(Color, AProfileIsReadOnceWhateverTheSpellingOfItsName) {
  // Each profile that is read costs a page's work; read under each spelling, these would be more
  // than a page may read.
  const string name = "Profiles/" + Repeat("p", 300);
  const string page = Series(300, [&](int i) {
    return Line("Fill='ContextColor /" + Spelling(name, i) + " 0.5,0.2,0.4,0.6'");
  });
  // These bytes are not a profile, so a reading that failed must be remembered as well as one that
  // succeeded.
  const XRecording recording(PackageOf(page).AddPart(name, "no profile"));
  EXPECT_EQ(recording.error, std::nullopt);
  // One fill for each of the 300 lines, and the clip and pop around the page.
  EXPECT_EQ(recording.device.calls.size(), 302);
}

TEST(Stroke, AttributesAreScaledAndMadeSound) {
  // The strokes are returned by value, because the recording they come from ends with this
  // statement.
  const auto read = [](const string& attributes) {
    return XRecording(PackageOf(Line("Stroke='#000000' " + attributes))).device.strokes;
  };
  const XStrokeState stroke =
      read(
          "StrokeThickness='4' StrokeDashArray=' 2  1' StrokeDashOffset='-0.5' "
          "StrokeStartLineCap='Triangle' StrokeLineJoin='round'")
          .at(0);
  // Dashes are given in multiples of the thickness, so 2 and 1 become 8 and 4. The offset of -0.5
  // becomes -2, and one period of 12 is added to bring it to 10. Names of joins are matched by
  // case, so "round" is unknown and leaves the default miter.
  EXPECT_THAT(stroke.dashArray, testing::ElementsAre(8, 4));
  EXPECT_EQ(stroke.dashPhase, 10);
  EXPECT_EQ(stroke.startCap, XLineCap::Triangle);
  EXPECT_EQ(stroke.lineJoin, XLineJoin::Miter);
  // Each list is unusable as a whole: its sum is zero, it has a negative length, its sum overflows
  // a double, or it is empty. The line is then stroked solid, not left out, and at(0) would throw
  // if no stroke were recorded.
  for (const string dashes : {"0 0", "2 -1", "1e308 1e308", ""}) {
    EXPECT_TRUE(read("StrokeDashArray='" + dashes + "'").at(0).dashArray.empty()) << dashes;
  }
  EXPECT_TRUE(read("StrokeThickness='0'").empty());
}

// In the first case the path's own scale applies before the canvas's shift: 1,1 becomes 2,2 and
// then 12,22. The clip is subject to the shift alone. A matrix that is cut short takes the rest
// from the identity, so '2' doubles x and keeps y, which gives L2,1. Without a usable Choice the
// Fallback is drawn, while the children of an unknown element are not.
TEST(Element, TransformsClipsAndAlternatives) {
  const string matrix = "<MatrixTransform Matrix='3,0,0,3'/>";
  // The matrix 1,1,1,1 has the determinant 0, and 1e308 twice in a row passes the largest double.
  // A path whose clip overflows is dropped whole instead of being drawn unclipped. The plain line
  // at the end shows that the page goes on after each of them.
  ExpectCalls({
      {"<Canvas RenderTransform='1,0,0,1,10,20' Clip='M0,0 H5 V5'>" +
           Line("RenderTransform='2,0,0,2'") + "</Canvas>",
       "clip 10,20 15,25; fill M10,20 L12,22; pop"},
      // Given both, a Canvas takes the element and a Path the attribute.
      {"<Canvas RenderTransform='2'><Canvas.RenderTransform>" + matrix +
           "</Canvas.RenderTransform>" + Line() + "</Canvas>",
       "fill M0,0 L3,3"},
      {Line("RenderTransform='2'", "<Path.RenderTransform>" + matrix + "</Path.RenderTransform>"),
       "fill M0,0 L2,1"},
      {"<mc:AlternateContent><mc:Fallback>" + Line() + Line() +
           "</mc:Fallback></mc:AlternateContent><Unknown>" + Line() + "</Unknown>",
       kLineCall + "; " + kLineCall},
      // What is singular or not finite costs only itself.
      {Line("RenderTransform='1,1,1,1'") + Line("Data='m1e308,0 l1e308,0'") +
           Line("Clip='m1e308,0 l1e308,0'") + Glyphs("a", 0, 0, "FontRenderingEmSize='0'") + Line(),
       kLineCall},
  });
}

// An opacity is clamped before it is multiplied, so 7 counts as 1 and leaves the canvas's 0.5. A
// mask of one colour needs no group: its alpha and opacity, 0.5 times 0.5, go straight into the
// paint. A gradient needs one, and there the path's 0.5 applies to the content and not to the
// mask's 0.8.
TEST(Element, OpacitiesMultiplyAndAMaskHasOnlyItsOwn) {
  const string fade = "<Path.OpacityMask>" + LinearBrush("Opacity='0.8'") + "</Path.OpacityMask>";
  // The 70 canvases of the last case are never closed, and the line in them is still drawn. All 70
  // factors would give 0.495, so the depth to which opacities multiply is limited.
  ExpectCalls({
      {"<Canvas Opacity='0.5'>" + Line("Opacity='0.5'") + Line("Opacity='7'") + "</Canvas>",
       kLineCall + " rgba 0,0,0,0.25; " + kLineCall + " rgba 0,0,0,0.5"},
      {Line("",
            "<Path.OpacityMask><SolidColorBrush Color='sc#0.5,0,0,0' "
            "Opacity='0.5'/></Path.OpacityMask>"),
       kLineCall + " rgba 0,0,0,0.25"},
      {Line("Opacity='0.5'", fade),
       "mask 0,0 1,1; shade 0.8 0:1,0 1:0,1; content; " + kLineCall + " rgba 0,0,0,0.5; unmask"},
      // 0.99 to the power of 63.
      {Repeat("<Canvas Opacity='0.99'>", 70) + Line(), kLineCall + " rgba 0,0,0,0.531"},
  });
}

// A line ahead of the page's dictionary finds nothing and stays black. Of two entries with the
// same key the later one counts, hence red and not green. A canvas's dictionary holds for its
// children even where it stands after them, so the first line inside is blue; key c is found
// further out, and behind the canvas b is red again.
TEST(Resources, AreFoundInTheInnermostDictionaryThatPrecedesThem) {
  const auto brush = [](const string& key, const string& color) {
    return "<SolidColorBrush x:Key='" + key + "' Color='" + color + "'/>";
  };
  const string use = Line("Fill='{StaticResource b}'");
  const string red = kLineCall + " rgba 1,0,0,1";
  const string blue = kLineCall + " rgba 0,0,1,1";
  ExpectCalls({
      {use + PageResources("") + PageResources(brush("b", "#00FF00") + brush("b", "#FF0000")) + use,
       kLineCall + "; " + red},
      {PageResources(brush("b", "#FF0000") + brush("c", "#FF0000")) + "<Canvas>" + use +
           Line("Fill='{StaticResource c}'") + "<Canvas.Resources><ResourceDictionary>" +
           brush("b", "#0000FF") + "</ResourceDictionary></Canvas.Resources></Canvas>" + use,
       blue + "; " + red + "; " + red},
  });
}

TEST(Resources, InARemotePartResolveTheirReferencesFromThere) {
  // Each call of record overwrites this, so a check of it must directly follow the call that it is
  // about.
  std::optional<XErrorCode> noted;
  const auto record = [&](const string& remote) {
    const XRecording recording(PackageOf("<FixedPage.Resources><ResourceDictionary "
                                         "Source='../Res/d'/></FixedPage.Resources>"
                                         "<Path Data='M0,0 H9 V9' Fill='{StaticResource b}'/>")
                                   .AddPart("Res/d", remote)
                                   .AddPart("Res/f", TestFont()));
    noted = recording.noted.Code();
    return recording.Calls();
  };
  // The page names the dictionary as ../Res/d, and the dictionary names the font as just f. The
  // text appears only if f is looked up beside the dictionary, as Res/f, and not beside the page.
  EXPECT_THAT(
      record("<ResourceDictionary>" + VisualBrush("x:Key='b'", Glyphs("a", 0, 0, "FontUri='f'"))),
      testing::HasSubstr("text 68:97@0,0"));
  // A dictionary that names itself as its source ends as an empty one, without endless loading and
  // without a noted code; the path then falls back to black.
  EXPECT_EQ(record("<ResourceDictionary Source='d'/>"), "fill M0,0 L9,0 L9,9");
  EXPECT_EQ(noted, std::nullopt);
  // A missing part is an empty dictionary, and the page goes on.
  EXPECT_EQ(record("<ResourceDictionary Source='gone'/>"), "fill M0,0 L9,0 L9,9");
  EXPECT_EQ(noted, XErrPartMissing);
  // A part that is there but has another root element is an error, unlike one that is missing.
  EXPECT_EQ(record("<Canvas/>"), "error -191");
}

TEST(Resources, ARemotePartIsReadOnceAPageWhateverTheSpellingOfItsName) {
  // Read under each spelling, these dictionaries of 2 MiB would be more than a page may read.
  const string name = "Res/" + Repeat("d", 250);
  const string page = Series(200, [&](int i) {
    return "<Canvas><Canvas.Resources><ResourceDictionary Source='/" + Spelling(name, i) +
           "'/></Canvas.Resources>" + Line("Fill='{StaticResource b}'") + "</Canvas>";
  });
  // Each unused entry takes 24 bytes, so 100,000 of them make 2.4 MB, and 200 separate readings
  // would come to 480 MB.
  const string dictionary = "<ResourceDictionary><SolidColorBrush x:Key='b' Color='#FF0000'/>" +
                            Repeat("<Canvas x:Key='unused'/>", 100'000) + "</ResourceDictionary>";
  const XRecording recording(PackageOf(page).AddPart(name, dictionary));
  EXPECT_EQ(recording.error, std::nullopt);
  // Counting the red fills shows that each of the 200 references was resolved; a missing brush
  // would leave a black line without a colour at its end.
  EXPECT_EQ(std::ranges::count_if(recording.device.calls,
                                  [](const string& call) { return call.ends_with("1,0,0,1"); }),
            200);
}

// Left out for want of memory, even when it is reduced, an image costs the call its result, but
// not the page.
TEST(Resources, AnImageBeyondTheCallsMemoryIsLeftOutAndNoted) {
  const string png = MakePng(1000, 1000, [](int, int) { return XRgba{0, 0, 255, 255}; });
  const auto record = [&](int64_t budgetBytes, const string& part) {
    XMemoryBudget budget(budgetBytes);
    // The scope applies the budget to the work of this block, so it has to begin before the
    // recording is made, and the budget has to outlive it.
    const XMemoryScope scope(budget);
    const XRecording recording(
        PackageOf(FilledWith(ImageBrush("ImageSource='/Big.png'"), "M0,0 H9 V9 Z") + Line())
            .AddPart("Big.png", part));
    return std::pair(recording.Calls(), recording.noted.Code());
  };
  // 1000 by 1000 pixels take 4 MB.
  const auto [drawn, none] = record(64 * kMiB, png);
  // Image names are recorded in lower case, whatever their case in the markup.
  EXPECT_THAT(drawn, testing::HasSubstr("image big.png"));
  EXPECT_THAT(drawn, testing::EndsWith(kLineCall));
  EXPECT_EQ(none, std::nullopt);
  // Where the whole does not fit, an eighth of it may: 125 pixels square take 62.5 kB.
  const auto [reduced, noneReduced] = record(2 * kMiB, png);
  EXPECT_EQ(reduced, drawn);
  EXPECT_EQ(noneReduced, std::nullopt);
  // The path's clip stays, with nothing in it.
  const string leftOut = "clip 0,0 9,9; pop; " + kLineCall;
  // 60,000 bytes are fewer than the 62,500 that even the reduced image takes.
  EXPECT_EQ(record(60'000, png), std::pair(leftOut, std::optional(XErrPixmapAlloc)));
  // A damaged image is left out as before.
  EXPECT_EQ(record(64 * kMiB, png.substr(0, 40)), std::pair(leftOut, std::optional<XErrorCode>()));
}

// A link covers the union of what is drawn inside its element. The stroked line runs from 30,30 to
// 40,30 on the device and grows by its thickness of 2 on each side, to 28,28 42,32. The canvas
// also holds the line that starts at 20,20, so its link is 20,20 42,32. An outer link comes before
// those inside it, and a name becomes a destination only if the page lists it.
TEST(Links, CoverWhatTheirElementDraws) {
  const string link = "FixedPage.NavigateUri='a:b' ";
  XRecording recording(XTestPackage().AddStandardParts().AddPage(
      "<Canvas RenderTransform='1,0,0,1,20,20' " + link + ">" + Line("Name='Unlisted'") +
          "<Canvas>" +
          Line(link + "Name='Here' Data='M10,10 H20' Stroke='#000000' StrokeThickness='2'") +
          "</Canvas></Canvas>" + Glyphs("I", 40, 70, link),
      100, 100, {"Here"}));
  const std::vector<XPageLink>& links = recording.Page().links;
  ASSERT_EQ(links.size(), 3);
  EXPECT_EQ(links[0].bounds, (XRect{20, 20, 42, 32}));
  EXPECT_EQ(links[1].bounds, (XRect{28, 28, 42, 32}));
  EXPECT_LT(links[2].bounds.y0, 70 - 14.5) << "the letter stands above its baseline";
  EXPECT_THAT(recording.device.calls, testing::Contains("destination Here 28,28"));
  EXPECT_THAT(recording.Calls(), testing::Not(testing::HasSubstr("Unlisted")));
}

// The clip is still matched by its pop, so that a cancelled page leaves the device balanced.
TEST(Page, IsOnlyClippedOnceCancelled) {
  const XProgressBlock cancelled{.cancel = 1};
  EXPECT_THAT(XRecording(PackageOf(Line()), &cancelled).device.calls,
              testing::ElementsAre("clip 0,0 100,100", "pop"));
}

// In DejaVu Sans "a" is glyph 68 and 1255/2048 wide, and "I" is glyph 44 and 604/2048 wide.
TEST(Glyphs, ArePlacedByIndicesAndByTheFont) {
  // With an em of 2048 one unit of the font is one unit of the page, and an index's hundredths of
  // an em become round numbers: an advance of 50 is 1024. In the third case the second glyph is at
  // 1024 plus an offset of 25, or 512, which makes 1536, and its upward offset of 50 gives y
  // -1024. Each item reads glyph:character@x,y.
  const struct {
    string text, attributes, items;
  } cases[] = {
      {"aI", "", "68:97@0,0 44:73@1255,0"},
      {"{}{", "", "94:123@0,0"},
      {"aII", "Indices=',50;9,,25,50;'", "68:97@0,0 9:73@1536,-1024 44:73@2621,0"},
      {"aI", "BidiLevel='1'", "68:97@-1255,0 44:73@-1859,0"},
      {"aI", "BidiLevel='3' Indices=',50;,,25'", "68:97@-1255,0 44:73@-2140,0"},
      {"I", "IsSideways='true'", "44:73@1901,302"},
      {"", "Indices='44'", "44:63@0,0"},
      {"fiI", "Indices='(2:1)44'", "44:102@0,0 -1:105@0,0 44:73@604,0"},
      {"aI", "Indices='(1:2)44;44'", "44:97@0,0 44:-1@604,0 44:73@1208,0"},
      {"😀a", "Indices='(2:1)44'", "44:128512@0,0 68:97@604,0"},
      {"aII", "Indices='x);(1:99999) 44 ?'", "68:97@0,0 44:73@1255,0 44:73@1859,0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Record(Glyphs(c.text, 0, 0, "FontRenderingEmSize='2048' " + c.attributes)),
              "text " + c.items);
  }
}

TEST(Glyphs, NeedAFontThatCanBeRead) {
  const string name = "00112233-4455-6677-8899-AABBCCDDEEFF.odttf";
  string masked = TestFont();
  // The part's name is the key: its byte pairs run from 00 to FF in steps of 0x11 and are applied
  // in reverse, so byte 0 is combined with 0xFF and byte 15 with 0x00. Only the first 32 bytes are
  // masked, with the 16 bytes of the key used twice.
  for (int i = 0; i < 32; ++i) masked[i] ^= static_cast<char>(0x11 * (15 - i % 16));
  const auto run = [](const string& uri) { return Glyphs("a", 0, 0, "FontUri='" + uri + "'"); };
  const XRecording recording(PackageOf(run("/gone") + run("/Quad.png") + run("/Font.ttf#0") +
                                       run("/Font.ttf#1") + run("/" + name))
                                 .AddPart(name, masked));
  // The missing font, the image and the second face of a file that has one are passed over. Face 0
  // and the masked font remain.
  EXPECT_EQ(recording.Calls(), "text 68:97@0,0; text 68:97@0,0");
}

/// What a brush paints inside the clip to its shape.
string RecordBrush(const string& brush) {
  const string calls = Record(FilledWith(brush));
  const size_t start = calls.find(';') + 2;
  // Cuts away the clip before the first separator and the pop after the last. When the brush
  // paints nothing there is just one separator, the last lies before start, and max turns the
  // length into 0 instead of letting it wrap.
  return calls.substr(start, std::max(calls.rfind(';'), start) - start);
}

TEST(Gradient, StopsAreBroughtToRunFromZeroToOne) {
  const auto red = [](double offset) { return Stop(offset, "#FF0000"); };
  const auto blue = [](double offset) { return Stop(offset, "#0000FF"); };
  // The numbers after each offset are red and blue. Stops are sorted, and an end that falls
  // between two of them is interpolated: 0 lies halfway from red at -0.5 to blue at 0.5, so it
  // gets 0.5,0.5. If all lie on one side of the range, the nearest fills it. Stops with equal
  // offsets keep their order, which makes a hard edge.
  const XCases cases = {
      {blue(0.75) + red(0.25), "0:1,0 0.25:1,0 0.75:0,1 1:0,1"},
      {blue(-1) + red(-0.5) + blue(0.5) + red(1.5) + blue(2), "0:0.5,0.5 0.5:0,1 1:0.5,0.5"},
      {red(-2) + blue(-1), "0:0,1 1:0,1"},
      {red(2) + blue(3), "0:1,0 1:1,0"},
      {red(0) + blue(0.5) + red(0.5) + blue(1), "0:1,0 0.5:0,1 0.5:1,0 1:0,1"},
      {"<GradientStop Offset='0'/>", "0:0,0 1:1,1"}};
  for (const auto& [stops, expected] : cases) {
    EXPECT_EQ(RecordBrush(LinearBrush("", stops)), "shade 1 " + expected);
  }
}

TEST(TilingBrush, MapsTheViewboxOntoTheViewport) {
  // A viewbox of 20 by 10 on 100 by 100 scales x by 5 and y by 10, so the image becomes 200 high
  // and the clip cuts it. With FlipX the tile is two cells wide, 5 to 25, and the second copy is
  // mirrored about x = 15: the box from -5 to 15 becomes 15 to 35. A viewport that is too narrow,
  // or an image that cannot be had, paints nothing.
  const XCases cases = {
      {ImageBrush("Opacity='0.5'"),
       "image tile 0,0 100,100; image quad.png 0,0 100,100 0.5; end tile"},
      {ImageBrush("ImageSource='{ColorConvertedBitmap ../Quad.png p}' Viewbox='0,0,20,10'"),
       "clip 0,0 100,100; image quad.png 0,0 100,200 1; pop"},
      {ImageBrush("Viewbox='10,10,10,10' Viewport='5,5,10,10' TileMode='FlipX'"),
       "tile 5,5 25,15; clip 5,5 15,15; image quad.png -5,-5 15,15 1; pop; "
       "clip 15,5 25,15; image quad.png 15,-5 35,15 1 from 35,-5; pop; end tile"},
      {VisualBrush("Viewbox='1,1,2,2' Viewport='10,10,20,20'", Line()),
       "clip 10,10 30,30; fill M0,0 L10,10; pop"},
      {ImageBrush("Viewport='0,0,0.009,9'"), ""},
      {ImageBrush("ImageSource='/gone'"), ""},
      {ImageBrush("ImageSource='/Font.ttf'"), ""}};
  for (const auto& [brush, calls] : cases) EXPECT_EQ(RecordBrush(brush), calls) << brush;
}

TEST(Resources, APageTriesOnlySoManyThatProveUnreadable) {
  // Damaged images and fonts count; missing ones cost nothing, and do not.
  const auto record = [](int damaged, int missing) {
    string page;
    XParts parts;
    for (int i = 0; i < damaged; ++i) {
      const string name = "b" + std::to_string(i);
      parts[name] = "no image";
      // Images and fonts alternate so that both must count towards one shared limit.
      page += i % 2 ? FilledWith(ImageBrush("ImageSource='/" + name + "'"))
                    : ReplaceAll(Glyphs("a"), "/Font.ttf", "/" + name);
    }
    for (int i = 0; i < missing; ++i) {
      page += FilledWith(ImageBrush("ImageSource='/gone" + std::to_string(i) + "'"));
    }
    XTestPackage package = PackageOf(page + FilledWith(ImageBrush()) + Glyphs("b"));
    for (auto& [name, bytes] : parts) package.AddPart(name, bytes);
    const string calls = XRecording(package).Calls();
    // The sound image and the letter b, character 98, come last on the page, so they show whether
    // parts are still tried after the failures.
    return calls.find("image quad.png") != string::npos && calls.find(":98@") != string::npos;
  };
  // One failure below the limit still leaves room for the two sound parts, even with 100 missing
  // ones; at the limit they are no longer both drawn.
  EXPECT_TRUE(record(kMaxFailedLoadsPerPage - 1, 100));
  EXPECT_FALSE(record(kMaxFailedLoadsPerPage, 0));
}

TEST(Resources, APartThatProvedUnreadableCostsNothingMoreUnderAnySpellingOfItsName) {
  // Twice as many spellings of one damaged image and one damaged font as a page may try parts,
  // which tell apart even names in lower case.
  const string image = "Resources/DamagedImageOfThisDocument.png";
  const string font = "Resources/DamagedFontOfThisDocument.ttf";
  const string page = Series(2 * kMaxFailedLoadsPerPage, [&](int i) {
    return FilledWith(ImageBrush("ImageSource='/" + Spelling(image, i) + "'")) +
           ReplaceAll(Glyphs("a"), "/Font.ttf", "/" + Spelling(font, i));
  });
  const string calls = XRecording(PackageOf(page + FilledWith(ImageBrush()) + Glyphs("b"))
                                      .AddPart(image, "no image")
                                      .AddPart(font, "no font"))
                           .Calls();
  // Only two failures may be counted here, one for each part, or the sound image and font at the
  // end of the page would not be loaded.
  EXPECT_NE(calls.find("image quad.png"), string::npos);
  EXPECT_NE(calls.find(":98@"), string::npos);
}

}  // namespace
}  // namespace inkvale::test
