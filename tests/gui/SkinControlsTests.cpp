/*
 * Draws buttons, tabs, sliders, knobs and blended strips onto small canvases and checks the result
 * in three ways. Some tests read single pixels or the bounds of what was drawn; others use a skin
 * that records each texture request before passing it on, so the choice of look can be checked
 * without comparing pictures. The golden test draws a sheet of controls per scale and texture set
 * and compares it with a stored image. Tests that change colours on a living skin call
 * UpdateTextureColors before drawing.
 */
#include "app/graphics/textures/Texture.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A skin that notes which texture groups and variants the looks ask for.
class TTextureNotingSkin : public TSkin {
public:
  // Requests in the order they came, repeats included. It grows until cleared, so a test clears it
  // before a draw it wants to judge alone.
  std::vector<std::pair<std::string, int>> mAsked;

  // Looks for the group and the variant together; AskedAny ignores the variant, which suits checks
  // that a part was not drawn in whatever look.
  bool Asked(const std::string& group, int variant) const {
    return std::find(mAsked.begin(), mAsked.end(), std::make_pair(group, variant)) != mAsked.end();
  }
  bool AskedAny(const std::string& group) const {
    return std::any_of(mAsked.begin(), mAsked.end(), [&](const auto& entry) { return entry.first == group; });
  }

  // Each override notes the request and then returns the base class's texture, so drawing goes on
  // as with a plain TSkin. The group names are this test's own labels and must match the strings
  // the tests compare with.
  TTexture& HorizontalSliderTexture(int variant) override {
    mAsked.emplace_back("hslider", variant);
    return TSkin::HorizontalSliderTexture(variant);
  }
  TTexture& VerticalSliderTexture(int variant) override {
    mAsked.emplace_back("vslider", variant);
    return TSkin::VerticalSliderTexture(variant);
  }
  TTexture& ButtonTexture(int variant) override {
    mAsked.emplace_back("button", variant);
    return TSkin::ButtonTexture(variant);
  }
  TTexture& PressedButtonTexture(int variant) override {
    mAsked.emplace_back("pressed", variant);
    return TSkin::PressedButtonTexture(variant);
  }
  TTexture& RoundButtonTexture(int variant) override {
    mAsked.emplace_back("round", variant);
    return TSkin::RoundButtonTexture(variant);
  }
  TTexture& ControlBarTexture(int variant) override {
    mAsked.emplace_back("controlbar", variant);
    return TSkin::ControlBarTexture(variant);
  }
};

class SkinControlsTest : public SkinTest {
protected:
  // The singleton is created as the derived type, so the cast down holds and the skin's virtual
  // texture calls arrive in the overrides.
  TTextureNotingSkin& NotingSkin() {
    return static_cast<TTextureNotingSkin&>(*TSingleton<TSkin>::CreateInstanceOf<TTextureNotingSkin>());
  }

  // The columns and rows that differ from the ground colour.
  static TRectT<int> DrawnBounds(const TSurface& surface, const TColor& ground = TColor(200, 200, 200)) {
    const TPointT<int> size = surface.Size();
    // Starting with the limits crossed over lets the first differing pixel set all four; right
    // stays at −1 if there is none.
    int left = size.mX, top = size.mY, right = -1, bottom = -1;
    for (int y = 0; y < size.mY; ++y) {
      for (int x = 0; x < size.mX; ++x) {
        if (!(PixelAt(surface, x, y) == ground)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    // The limits are inclusive while the rectangle takes a width and height, hence the + 1:
    // columns 2 to 21 give a width of 20.
    return right < 0 ? TRectT<int>() : TRectT<int>(left, top, right - left + 1, bottom - top + 1);
  }
};

// Shrinking takes one pixel off each side, so a size of 3 leaves 1 and a size of 2 leaves nothing.
// Width and height are both tried.
TEST_F(SkinControlsTest, ButtonsShrinkByOneAndVanishBelowThree) {
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> narrow = Canvas(10, 50);
  skin.DrawButton(*narrow, {2, 2, 2, 40}, 1, 0, nullptr, TString(), kTextAlignCentre, 0, false, true);
  skin.DrawColoredButton(*narrow, {2, 2, 40, 2}, 1, 0, TColor(0, 0, 0), TColor(40, 120, 200), nullptr, TString(),
                         kTextAlignCentre, 0, true);
  skin.DrawRoundButton(*narrow, {2, 2, 2, 2}, 1, nullptr, TString(), kTextAlignCentre, 0, false, true);
  // The three buttons share one canvas, so a single pixel from whichever of them fails this.
  EXPECT_TRUE(DrawnBounds(*narrow).IsEmpty());

  const TPtr<TSurface> thin = Canvas(10, 50);
  skin.DrawButton(*thin, {2, 2, 3, 40}, 1, 0, nullptr, TString(), kTextAlignCentre, 0, false, true);
  // The 1-pixel face at x = 3; the anti-aliased outline may touch the next column.
  const TRectT<int> drawn = DrawnBounds(*thin);
  // From {2, 2, 3, 40} the face becomes x = 2 + 1 = 3 and y = 3, with a height of 40 − 2 = 38.
  EXPECT_EQ(drawn.mX, 3);
  EXPECT_LE(drawn.mWidth, 2);
  EXPECT_EQ(drawn.mY, 3);
  EXPECT_EQ(drawn.mHeight, 38);
  // Bounds alone could come from a few stray pixels; this one shows that the face is painted
  // halfway down as well.
  EXPECT_NE(PixelAt(*thin, 3, 20), TColor(200, 200, 200));

  // The plain button covers its whole rectangle.
  const TPtr<TSurface> plain = Canvas(30, 30);
  skin.DrawPlainButton(*plain, {2, 2, 20, 18}, 0, nullptr, TString(), kTextAlignCentre, 0, true);
  EXPECT_EQ(DrawnBounds(*plain), TRectT<int>(2, 2, 20, 18));
}

// States 1 and 2 use the raised texture and the others tried here the pressed one; variant 1 is
// the highlighted look. Being disabled overrides the highlight: state 2 goes from variant 1 to 2.
TEST_F(SkinControlsTest, ButtonStatesPickTheirTexturesAndDisabledOnesTheDimmedVariant) {
  TTextureNotingSkin& skin = NotingSkin();
  const TPtr<TSurface> surface = Canvas(64, 24);
  struct TCase {
    int mState;
    bool mEnabled;
    const char* mGroup;
    int mVariant;
  };
  // State 7 is outside the usual 0 to 3 and shows that such a value falls back to the plain
  // pressed look.
  for (const TCase c : {TCase{1, true, "button", 0}, TCase{2, true, "button", 1}, TCase{0, true, "pressed", 0},
                        TCase{3, true, "pressed", 1}, TCase{7, true, "pressed", 0}, TCase{2, false, "button", 2},
                        TCase{3, false, "pressed", 2}}) {
    SCOPED_TRACE(c.mState);
    skin.mAsked.clear();
    skin.DrawButton(*surface, {0, 0, 64, 24}, c.mState, 0, nullptr, TString(u"Go"), kTextAlignCentre, 0, false,
                    c.mEnabled);
    // A fatal check, because the next line reads the first entry, which must exist.
    ASSERT_EQ(skin.mAsked.size(), 1u);
    EXPECT_EQ(skin.mAsked[0], std::make_pair(std::string(c.mGroup), c.mVariant));
  }
  // A disabled round button has no dimmed texture.
  skin.mAsked.clear();
  // State 2 is highlighted, so with the enabled flag off the request is still for variant 1.
  skin.DrawRoundButton(*surface, {0, 0, 24, 24}, 2, nullptr, TString(), kTextAlignCentre, 0, false, false);
  EXPECT_TRUE(skin.Asked("round", 1));
  // Tabs: selected 0, selected and highlighted 1, not selected 2, not selected highlighted 0;
  // other states draw no background.
  for (const auto& [state, variant] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
    skin.mAsked.clear();
    skin.DrawTab(*surface, {0, 4, 64, 18}, state, 0, nullptr, TString(u"Tab"), kTextAlignCentre, 0, true);
    // Comparing the whole list also proves that a tab asks for one texture and no more.
    EXPECT_EQ(skin.mAsked, (std::vector{std::make_pair(std::string("controlbar"), variant)})) << state;
  }
  skin.mAsked.clear();
  skin.DrawTab(*surface, {0, 4, 64, 18}, 5, 1, nullptr, TString(u"Tab"), kTextAlignCentre, 0, true);
  EXPECT_TRUE(skin.mAsked.empty());
}

TEST_F(SkinControlsTest, ADisabledStateTwoButtonKeepsTheBrightenedFaceForItsCaption) {
  TSkin& skin = *TSkin::CreateInstance();
  mColours->mButton_Back.SetValue(TColor(100, 100, 100));
  mColours->mButton_Font.SetValue(TColor(255, 255, 255));
  // Comes after both colours are set, so that the textures follow the new values before anything
  // is drawn.
  skin.UpdateTextureColors();
  const TPtr<TSurface> up = Canvas(64, 24);
  const TPtr<TSurface> hovered = Canvas(64, 24);
  // Both buttons are disabled and differ only in their state, 1 against 2, so a difference in the
  // pictures stems from the state.
  skin.DrawButton(*up, {0, 0, 64, 24}, 1, 0, nullptr, TString(u"WWWW"), kTextAlignCentre, 0, false, false);
  skin.DrawButton(*hovered, {0, 0, 64, 24}, 2, 0, nullptr, TString(u"WWWW"), kTextAlignCentre, 0, false, false);
  // Both dimmed textures fill alike; the caption blends onto different faces.
  EXPECT_EQ(PixelAt(*up, 4, 12), PixelAt(*hovered, 4, 12));
  EXPECT_NE(CaptureSurfaceImage(*up), CaptureSurfaceImage(*hovered));
}

// The last argument of the horizontal sliders picks the mode: 1 draws the bar from the centre, 0
// does not. The two flags before it are highlighted and enabled.
TEST_F(SkinControlsTest, SliderBarsFollowModePositionAndTheEnabledLook) {
  TTextureNotingSkin& skin = NotingSkin();
  const TPtr<TSurface> surface = Canvas(64, 64);
  // Width 36: travel 18, centre 9, position 2 × f.
  skin.DrawHorizontalSlider(*surface, {0, 0, 36, 18}, 18, false, true, 1);
  EXPECT_FALSE(skin.AskedAny("hslider"));
  skin.DrawHorizontalSlider(*surface, {0, 0, 36, 18}, 24, false, true, 1);  // 3 past the centre: too narrow
  EXPECT_FALSE(skin.AskedAny("hslider"));
  // 26 / 2 = 13 is 4 past the centre, the first whole step at which the bar appears. The list
  // needs no clearing before this, as the checks above found no bar in it.
  skin.DrawHorizontalSlider(*surface, {0, 0, 36, 18}, 26, false, true, 1);
  EXPECT_TRUE(skin.Asked("hslider", 0));
  skin.mAsked.clear();
  // In mode 0 a bar is requested even at position 0, and the highlighted flag selects its variant
  // 1.
  skin.DrawHorizontalSlider(*surface, {0, 0, 36, 18}, 0, true, true, 0);
  EXPECT_TRUE(skin.Asked("hslider", 1));
  // Under 19 wide nothing at all.
  skin.mAsked.clear();
  skin.DrawHorizontalSlider(*surface, {0, 0, 18, 18}, 0, false, true, 0);
  // The list is wholly empty, so the thumb is left out along with the bar.
  EXPECT_TRUE(skin.mAsked.empty());

  // The horizontal ones dim their thumb; the vertical slider, the fader and the vertical compact
  // slider keep the enabled thumb.
  skin.mAsked.clear();
  skin.DrawHorizontalSlider(*surface, {0, 0, 36, 18}, 10, false, false, 0);
  EXPECT_TRUE(skin.Asked("button", 2));
  skin.mAsked.clear();
  skin.DrawHorizontalMiniSlider(*surface, {4, 4, 40, 10}, 20, false, false, 0);
  EXPECT_TRUE(skin.Asked("button", 2));
  EXPECT_TRUE(skin.Asked("hslider", 2));
  // Draws the three vertical controls in turn, all disabled, and expects the enabled thumb from
  // each.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    skin.mAsked.clear();
    if (which == 0) {
      skin.DrawVerticalSlider(*surface, {0, 0, 18, 60}, 30, false, false);
    } else if (which == 1) {
      skin.DrawFader(*surface, {0, 0, 24, 60}, 30, false, false);
    } else {
      skin.DrawVerticalMiniSlider(*surface, {4, 4, 10, 50}, 30, false, false, 0);
    }
    EXPECT_TRUE(skin.Asked("button", 0));
    EXPECT_FALSE(skin.Asked("button", 2));
  }
  // The vertical slider's bar keeps the caller's enabled flag.
  skin.mAsked.clear();
  // Same disabled slider as in the loop, this time for its bar: variant 2 there goes with variant
  // 0 on the thumb.
  skin.DrawVerticalSlider(*surface, {0, 0, 18, 60}, 30, false, false);
  EXPECT_TRUE(skin.Asked("vslider", 2));
}

// The colours are set far apart, a red arc on a grey ring, so that one pixel tells whether the arc
// covers it.
TEST_F(SkinControlsTest, KnobRingsRunClockwiseFromStraightDown) {
  TSkin& skin = *TSkin::CreateInstance();
  const TColor arc(255, 0, 0);
  mColours->mSlider.SetValue(arc);
  mColours->mButton_Back.SetValue(TColor(90, 90, 90));
  skin.UpdateTextureColors();
  // A 42 × 42 knob: r = 20, centre (21.5, 21.5), the ring between 11 and 20.
  const auto ringPixel = [](const TSurface& surface, int dx, int dy) { return PixelAt(surface, 21 + dx, 21 + dy); };
  // The limits leave room for shading and blended edges, where the arc is not pure red.
  const auto isArc = [&](const TColor& colour) { return colour.mRed > 200 && colour.mGreen < 80; };

  const TPtr<TSurface> full = Canvas(42, 42);
  skin.DrawKnob(*full, {0, 0, 42, 42}, 1.0f, false, true, 0);
  // Straight down is left out because the arc starts and ends there; (10, 11) tests the last
  // stretch, about 15 from the centre on the lower right.
  for (const auto& [dx, dy] : {std::pair{0, -15}, std::pair{15, 0}, std::pair{-15, 0}, std::pair{10, 11}}) {
    EXPECT_TRUE(isArc(ringPixel(*full, dx, dy))) << dx << "," << dy;
  }

  const TPtr<TSurface> centred = Canvas(42, 42);
  skin.DrawKnob(*centred, {0, 0, 42, 42}, 0.5f, false, true, 1);
  EXPECT_TRUE(isArc(ringPixel(*centred, 0, -15)));
  // In mode 1 the value 0.5 is the centre and leaves just a short mark at the top: (4, −15), about
  // 15 degrees to the side, is already outside it.
  for (const auto& [dx, dy] : {std::pair{15, 0}, std::pair{-15, 0}, std::pair{0, 15}, std::pair{4, -15}}) {
    EXPECT_FALSE(isArc(ringPixel(*centred, dx, dy))) << dx << "," << dy;
  }

  // A quarter turn from straight down reaches the left side (clockwise on screen).
  const TPtr<TSurface> quarter = Canvas(42, 42);
  // 0.3 of a whole turn is 108 degrees, which passes the left side at 90 and stops far short of
  // the right side at 270.
  skin.DrawKnob(*quarter, {0, 0, 42, 42}, 0.3f, false, true, 0);
  EXPECT_TRUE(isArc(ringPixel(*quarter, -15, 0)));
  EXPECT_FALSE(isArc(ringPixel(*quarter, 15, 0)));
}

TEST_F(SkinControlsTest, BlendIntoNeighborsShadesBetweenThePixelsAboveAndBelow) {
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(20, 20);
  surface->FillRect({0, 0, 20, 5}, TColor(0, 0, 0), 1.0f);
  surface->FillRect({0, 15, 20, 5}, TColor(200, 100, 0), 1.0f);
  // The strip covers rows 5 to 14 and takes its end colours from rows 4 and 15, just outside it.
  // Row y gets (y − 5) / 10 of the lower colour: 5/10 of (200, 100, 0) in row 10 and 9/10 in row
  // 14.
  skin.BlendIntoNeighbors(*surface, {0, 5, 12, 10}, true);
  EXPECT_EQ(PixelAt(*surface, 3, 5), TColor(0, 0, 0));
  EXPECT_EQ(PixelAt(*surface, 3, 10), TColor(100, 50, 0));
  EXPECT_EQ(PixelAt(*surface, 3, 14), TColor(180, 90, 0));
  EXPECT_EQ(PixelAt(*surface, 0, 10), TColor(200, 200, 200));   // left column kept
  EXPECT_EQ(PixelAt(*surface, 10, 10), TColor(200, 200, 200));  // width − 1, less one at each end
  // The flag turns the direction round, so the top row now starts with the colour from below. Rows
  // 4 and 15 were not touched by the first call and can serve again.
  skin.BlendIntoNeighbors(*surface, {0, 5, 12, 10}, false);
  EXPECT_EQ(PixelAt(*surface, 3, 5), TColor(200, 100, 0));
  // A neighbour outside the surface: nothing.
  const TPtr<TSurface> top = Canvas(20, 20);
  // The strip starts at row 0, so there is no row above it to take a colour from.
  skin.BlendIntoNeighbors(*top, {0, 0, 12, 10}, true);
  EXPECT_EQ(PixelAt(*top, 3, 3), TColor(200, 200, 200));
}

// Every control look in 64 × 24 and 24 × 24 cells.
class SkinControlsGoldenTest : public SkinControlsTest,
                               public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

// The position of each control is part of the stored image, so moving, adding or resizing one here
// means that the images for both scales and both sets must be made again.
TEST_P(SkinControlsGoldenTest, ControlsMatchTheirGoldenImages) {
  const auto [scale, set] = GetParam();
  // The set is copied and selected before the skin is created, so that the skin starts out with
  // it.
  CopyShippedDefaultSet();
  mColours->mTextureSet.SetValue(TString(set, TString::kEncodingUtf8));
  TSkin& skin = *TSkin::CreateInstance();
  const TPtr<TSurface> surface = Canvas(8 * 64, 6 * 24, 8 * scale);
  // Both helpers count rows of 24 pixels, but columns of 64 and of 24, so the two kinds of column
  // number do not line up within a row.
  const auto cell = [](int column, int row) { return TRectT<int>(64 * column, 24 * row, 64, 24); };
  const auto square = [](int column, int row) { return TRectT<int>(24 * column, 24 * row, 24, 24); };
  const TString caption(u"Lumbo");
  const TColor white(255, 255, 255);
  const TColor blue(40, 120, 200);
  // One pass per state fills rows 0 to 2 and the start of row 3; comparisons such as state == 2
  // mix in other flags without further cells.
  for (int state = 0; state < 4; ++state) {
    skin.DrawButton(*surface, cell(state, 0), state, state, nullptr, caption, kTextAlignCentre, 0, state == 2, true);
    skin.DrawColoredButton(*surface, cell(4 + state, 0), state, 1, white, blue, nullptr, caption, kTextAlignCentre, 0,
                           true);
    skin.DrawPlainButton(*surface, cell(state, 1), state, nullptr, caption, kTextAlignLeft, 0, state != 1);
    skin.DrawTab(*surface, cell(4 + state, 1), state, 0, nullptr, caption, kTextAlignCentre, 0, true);
    skin.DrawTab(*surface, cell(state, 2), state, 1, nullptr, caption, kTextAlignCentre, 0, state != 3);
    skin.DrawRoundButton(*surface, square(state, 3), state, nullptr, TString(u"R"), kTextAlignCentre, 0, false,
                         true);
  }
  skin.DrawButton(*surface, cell(4, 2), 1, 0, nullptr, caption, kTextAlignCentre, 0, false, false);
  skin.DrawButton(*surface, cell(5, 2), 2, 0, nullptr, caption, kTextAlignCentre, 0, false, false);
  skin.DrawRadioItem(*surface, cell(6, 2), caption, true, true);
  skin.DrawRadioItem(*surface, cell(7, 2), caption, false, false);
  // Knobs: unipolar, bipolar at the centre and beyond, full, disabled, highlighted.
  skin.DrawKnob(*surface, square(4, 3), 0.3f, false, true, 0);
  skin.DrawKnob(*surface, square(5, 3), 0.5f, false, true, 1);
  skin.DrawKnob(*surface, square(6, 3), 0.8f, false, true, 1);
  skin.DrawKnob(*surface, square(7, 3), 1.0f, false, true, 0);
  skin.DrawKnob(*surface, square(8, 3), 0.6f, false, false, 0);
  skin.DrawKnob(*surface, square(9, 3), 0.6f, true, true, 0);
  // The ten squares before this end at 10 · 24 = 240, where the scroll bar parts begin; they are
  // placed by hand within row 3, which starts at y = 72.
  skin.DrawHorizontalScrollHandle(*surface, {240, 76, 60, 16}, false);
  skin.DrawHorizontalScrollTrack(*surface, {310, 76, 60, 16}, true);
  skin.DrawVerticalScrollHandle(*surface, {380, 72, 16, 24}, true);
  skin.DrawVerticalScrollTrack(*surface, {400, 72, 16, 24}, false);
  skin.DrawHorizontalSlider(*surface, cell(0, 4), 30, false, true, 0);
  skin.DrawHorizontalSlider(*surface, cell(1, 4), 50, true, true, 1);
  skin.DrawHorizontalSlider(*surface, cell(2, 4), 20, false, false, 1);
  skin.DrawHorizontalMiniSlider(*surface, {64 * 3 + 4, 24 * 4 + 7, 56, 10}, 20, false, true, 0);
  skin.DrawHorizontalMiniSlider(*surface, {64 * 4 + 4, 24 * 4 + 7, 56, 10}, 44, true, true, 1);
  skin.DrawHorizontalMiniSlider(*surface, {64 * 5 + 4, 24 * 4 + 7, 56, 10}, 8, false, false, 1);
  // Only 8 pixels high, to cover the horizontal slider in a flat shape; the vertical one gets its
  // 8-pixel width at the end of row 5.
  skin.DrawHorizontalSlider(*surface, {64 * 6, 24 * 4 + 8, 64, 8}, 40, false, true, 0);
  skin.DrawVerticalSlider(*surface, square(0, 5), 10, false, true);
  skin.DrawVerticalSlider(*surface, square(1, 5), 4, true, false);
  skin.DrawFader(*surface, square(2, 5), 12, false, true);
  skin.DrawVerticalMiniSlider(*surface, {24 * 3 + 7, 24 * 5 + 2, 10, 20}, 12, false, true, 0);
  skin.DrawVerticalMiniSlider(*surface, {24 * 4 + 7, 24 * 5 + 2, 10, 20}, 17, true, true, 1);
  skin.DrawVerticalMiniSlider(*surface, {24 * 5 + 7, 24 * 5 + 2, 10, 20}, 3, false, false, 1);
  skin.DrawVerticalSlider(*surface, {24 * 6 + 6, 24 * 5, 8, 24}, 14, false, true);
  // The name holds the set and the scale, for example gui/SkinControls-Default@2x, so each
  // combination has its own image.
  ExpectSurfaceMatchesGoldenImage(*surface,
                                  std::string("gui/SkinControls-") + set + "@" + std::to_string(scale) + "x",
                                  "golden images made with DejaVu Sans and the shipped texture set");
}

// Combine pairs each scale with each set, which makes four tests and needs four golden images.
INSTANTIATE_TEST_SUITE_P(ScalesAndSets, SkinControlsGoldenTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values("Default", "None")));

}  // namespace
