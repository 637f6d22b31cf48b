/*
 * Compares the product's skin with the toolkit's, by drawing both onto canvases and by asking both
 * the same hit questions. Rounded outlines are read from a recording subclass, colours from single
 * pixels, and whole looks from golden images. The fixture makes skins through the singleton, so
 * code under test finds them as the current skin, and clears the skin factory after a test because
 * that factory outlasts the fixture. The last tests swap factories, including one that throws, and
 * draw in the audio role to see the role assertion end the process.
 */
#include "shell/app/LumboSkin.h"

#include "base/globals/GlobalStorage.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/windows/ToolkitStartup.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/support/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A skin that notes the radius and the width (1 or 2) of every rounded outline it draws.
template <class TBase>
class TLumboSkinOutlineRecorder : public TBase {
public:
  // Notes the call and then forwards it, so the recorded skin still draws what its base draws. The
  // override has to match the base's virtual exactly for calls made inside the skin to land here.
  void StrokeRoundedRect(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                         float radius) override {
    mOutlines.emplace_back(radius, 1);
    TBase::StrokeRoundedRect(surface, rect, colour, radius);
  }
  void StrokeRoundedRectThick(TSurface& surface, const TRectT<int>& rect, const TColor& colour,
                              float radius) override {
    mOutlines.emplace_back(radius, 2);
    TBase::StrokeRoundedRectThick(surface, rect, colour, radius);
  }
  // In drawing order, with repeats kept, so comparing the whole vector also checks how many
  // outlines were drawn.
  std::vector<std::pair<float, int>> mOutlines;
};

class TLumboSkinThrowingSkin : public TSkin {
public:
  // The throw leaves the constructor unfinished, so the new expression in the factory frees the
  // memory and no pointer ever reaches the caller.
  TLumboSkinThrowingSkin() { throw TReadableException(TString(u"The skin cannot start.")); }
};

TSkin* LumboSkinThrowingFactory() { return new TLumboSkinThrowingSkin(); }

class LumboSkinTest : public SkinTest {
protected:
  void TearDown() override {
    // The factory is set through a free function and would otherwise still be in force for the
    // next test. It is cleared before the base fixture takes its own state down.
    SetSkinFactory(nullptr);
    SkinTest::TearDown();
  }

  // The product's skin or the toolkit's, with the shipped texture set.
  template <class TSkinClass>
  TSkinClass& MakeSkin() {
    // The texture files are copied before the set is selected by name, and the set is selected
    // before the skin is made, so the skin starts with the textures available.
    CopyShippedDefaultSet();
    mColours->mTextureSet.SetValue(TString(u"Default"));
    // The static cast holds because the instance was created as TSkinClass in the same expression.
    // The singleton owns the skin; callers get only a reference.
    return static_cast<TSkinClass&>(*TSingleton<TSkin>::CreateInstanceOf<TSkinClass>());
  }
};

// ---- inner areas

TEST_F(LumboSkinTest, InnerAreasAreTheRectangleShrunkByTheLooksInset) {
  using THit = std::function<bool(TSkin&, const TRectT<int>&, const TRectT<int>&)>;
  struct TCase {
    const char* mName;
    THit mHit;
    int mToolkitInset;  // -1: the toolkit has no such test
    int mProductInset;
  };
  // An inset of 0 means the full rectangle counts as inside; the toolkit's texture boxes behave
  // so, while the product keeps 2 pixels for its frame. The last entry casts to TLumboSkin and may
  // therefore run on the product's skin only.
  const std::vector<TCase> cases = {
      {"caption panel", [](TSkin& s, auto& r, auto& q) { return s.HitRoundedBox(r, q); }, 2, 1},
      {"label box", [](TSkin& s, auto& r, auto& q) { return s.HitInnerBodyBox(r, q); }, 2, 1},
      {"texture state box", [](TSkin& s, auto& r, auto& q) { return s.HitPanelBox(r, q); }, 0, 2},
      {"texture box", [](TSkin& s, auto& r, auto& q) { return s.HitControlBarBox(r, q); }, 0, 2},
      {"inset box",
       [](TSkin& s, auto& r, auto& q) { return static_cast<TLumboSkin&>(s).CoversInsetBox(r, q); }, -1, 2},
  };
  // Position, width and height all differ, so a mix-up of axes shows. Inset 2 gives the inner area
  // {12, 22, 36, 12}, inset 1 gives {11, 21, 38, 14}.
  const TRectT<int> rect(10, 20, 40, 16);
  // The rectangle shrunk by n, and the same reaching one pixel further out on each side.
  const auto inner = [&](int n) {
    return TRectT<int>(rect.mX + n, rect.mY + n, rect.mWidth - 2 * n, rect.mHeight - 2 * n);
  };
  // The first two probes move by one pixel and keep their size, so they cross only the left or the
  // top edge; the last two grow and cross only the right or the bottom one. With inset 2 the first
  // is {11, 22, 36, 12}. A failure thus points at one side.
  const auto outwards = [&](int n) {
    const TRectT<int> q = inner(n);
    return std::vector<TRectT<int>>{{q.mX - 1, q.mY, q.mWidth, q.mHeight},
                                    {q.mX, q.mY - 1, q.mWidth, q.mHeight},
                                    {q.mX, q.mY, q.mWidth + 1, q.mHeight},
                                    {q.mX, q.mY, q.mWidth, q.mHeight + 1}};
  };
  const auto check = [&](TSkin& skin, const TCase& entry, int inset) {
    SCOPED_TRACE(std::string(entry.mName) + " inset " + std::to_string(inset));
    EXPECT_TRUE(entry.mHit(skin, rect, inner(inset)));
    // A small box well inside must be accepted too, so a test for equality with the inner area
    // would not pass. With inset 2 it is {15, 25, 4, 4}.
    EXPECT_TRUE(entry.mHit(skin, rect, {rect.mX + inset + 3, rect.mY + inset + 2, 4, 4}));
    for (const TRectT<int>& probe : outwards(inset)) {
      EXPECT_FALSE(entry.mHit(skin, rect, probe))
          << probe.mX << "," << probe.mY << " " << probe.mWidth << "x" << probe.mHeight;
    }
  };
  mColours->mTextureSet.SetValue(TString(u"None"));
  TSkin& toolkit = *TSkin::CreateInstance();
  for (const TCase& entry : cases) {
    // Skips the entry marked -1, whose cast to TLumboSkin would be undefined behaviour on the
    // toolkit's skin.
    if (entry.mToolkitInset >= 0) {
      check(toolkit, entry, entry.mToolkitInset);
    }
  }
  TSkin& product = *TSingleton<TSkin>::CreateInstanceOf<TLumboSkin>();
  for (const TCase& entry : cases) {
    check(product, entry, entry.mProductInset);
  }
}

// ---- rounding and frames

TEST_F(LumboSkinTest, RoundingsAreHalfTheToolkitsAndFramesOnePixelThin) {
  struct TCase {
    int mScale;
    std::pair<float, int> mToolkit;
    std::pair<float, int> mProduct;
  };
  // The second scale shows that the radius follows the surface while the line width does not: 4
  // becomes 6 and 2 becomes 3, yet the frames stay 2 and 1 pixels wide.
  for (const TCase& entry : {TCase{1, {4.0f, 2}, {2.0f, 1}}, TCase{2, {6.0f, 2}, {3.0f, 1}}}) {
    SCOPED_TRACE(entry.mScale);
    const TPtr<TSurface> surface = Canvas(64, 24, 8 * entry.mScale);
    auto& toolkit = MakeSkin<TLumboSkinOutlineRecorder<TSkin>>();
    toolkit.DrawRoundedBox(*surface, {0, 0, 64, 24}, TString(), kTextAlignLeft, 0);
    toolkit.DrawInnerBodyBox(*surface, {0, 0, 64, 24}, 1, TString(), kTextAlignLeft, 0);
    // Two boxes drawn, two equal outlines expected; a box that stroked twice would fail here as
    // well.
    EXPECT_EQ(toolkit.mOutlines, (std::vector<std::pair<float, int>>{entry.mToolkit, entry.mToolkit}));
    auto& product = MakeSkin<TLumboSkinOutlineRecorder<TLumboSkin>>();
    product.DrawRoundedBox(*surface, {0, 0, 64, 24}, TString(), kTextAlignLeft, 0);
    product.DrawInnerBodyBox(*surface, {0, 0, 64, 24}, 1, TString(), kTextAlignLeft, 0);
    // The flat frame of the state box and the frame of the base-line box are rounded the same way.
    product.DrawRaisedBox(*surface, {0, 0, 64, 24}, 0, TString(), kTextAlignLeft, 0);
    product.DrawControlBarWithBottomLine(*surface, {0, 0, 64, 24});
    // The parentheses make four copies of the expected pair, one for each of the four draw calls
    // above.
    EXPECT_EQ(product.mOutlines, (std::vector<std::pair<float, int>>(4, entry.mProduct)));
  }
}

// The box is only 4 by 4 pixels, and the caption is a full block, which would change pixels
// wherever it is drawn. Comparing with an empty caption leaves the box's own frame out of the
// result.
TEST_F(LumboSkinTest, ASmallCaptionPanelShowsItsCaptionOnlyInTheProductSkin) {
  const auto draw = [this](TSkin& skin, const char16_t* caption) {
    const TPtr<TSurface> surface = Canvas(8, 8);
    skin.DrawRoundedBox(*surface, {2, 2, 4, 4}, TString(caption), kTextAlignCentre, 0);
    return CaptureSurfaceImage(*surface);
  };
  TSkin& toolkit = MakeSkin<TSkin>();
  EXPECT_EQ(draw(toolkit, u"\u2588"), draw(toolkit, u""));
  TSkin& product = MakeSkin<TLumboSkin>();
  EXPECT_NE(draw(product, u"\u2588"), draw(product, u""));
}

TEST_F(LumboSkinTest, TheLabelBoxIsAFlatShadeOfTheBodyWithoutLabel) {
  TSkin& product = MakeSkin<TLumboSkin>();
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    const TPtr<TSurface> surface = Canvas(64, 24);
    product.DrawInnerBodyBox(*surface, {0, 0, 64, 24}, state, TString(u"\u2588\u2588\u2588\u2588"),
                             kTextAlignCentre, 0);
    // The expected fill is worked out as the skin should do it: the body colour is darkened to
    // five sixths first, and the state's variant is taken from that result.
    const TColor fill =
        product.VariantColor(AdjustBrightness(mColours->mBody_Back.Value(), 0.8333333f), state);
    // The middle, where a label would be, is the fill alone.
    for (int x = 20; x < 44; x += 3) {
      EXPECT_EQ(PixelAt(*surface, x, 12), fill) << x;
    }
  }
}

// ---- golden images of the seven looks, states 0, 1 and 2 side by side

struct TLumboSkinLook {
  const char* mName;
  // The last argument is the state. Looks without states ignore it and so draw the same picture in
  // all three cells.
  std::function<void(TSkin&, TSurface&, const TRectT<int>&, int)> mDraw;
};

const std::vector<TLumboSkinLook>& LumboSkinLooks() {
  // Built once at the first call, so the order is fixed and an index means the same look in both
  // loops of the golden image test.
  static const std::vector<TLumboSkinLook> looks = {
      {"CaptionPanel", [](TSkin& s, TSurface& f, const TRectT<int>& r,
                          int) { s.DrawRoundedBox(f, r, TString(u"Lumbo"), kTextAlignCentre, 0); }},
      {"LabelBox",
       [](TSkin& s, TSurface& f, const TRectT<int>& r, int state) {
         s.DrawInnerBodyBox(f, r, state, TString(u"Lumbo"), kTextAlignCentre, 0);
       }},
      {"TextureStateBox",
       [](TSkin& s, TSurface& f, const TRectT<int>& r, int state) {
         s.DrawPanelBox(f, r, state, TString(u"Lumbo"), kTextAlignCentre, 0);
       }},
      {"StateBox", [](TSkin& s, TSurface& f, const TRectT<int>& r,
                      int state) { s.DrawRaisedBox(f, r, state, TString(u"Lumbo"), kTextAlignCentre, 0); }},
      {"TextureBox",
       [](TSkin& s, TSurface& f, const TRectT<int>& r, int state) {
         s.DrawControlBarBox(f, r, state, TString(u"Lumbo"), kTextAlignCentre, 0);
       }},
      {"TextureBoxWithBaseLine",
       [](TSkin& s, TSurface& f, const TRectT<int>& r, int) { s.DrawControlBarWithBottomLine(f, r); }},
      {"BoxWithBaseLine",
       [](TSkin& s, TSurface& f, const TRectT<int>& r, int) { s.DrawBodyBoxWithBottomLines(f, r); }},
  };
  return looks;
}

// Each state in a 64 × 24 cell; the look 6 pixels in from the cell's edges, so that what it
// draws outside its rectangle shows.
TPtr<TSurface> LumboSkinDrawStates(TSkin& skin, const TLumboSkinLook& look, TPtr<TSurface> surface) {
  for (int state = 0; state < 3; ++state) {
    // State 1, for example, lands at {70, 6, 52, 12}, in the cell that spans x = 64 to 127.
    look.mDraw(skin, *surface, {64 * state + 6, 6, 52, 12}, state);
  }
  return surface;
}

TEST_F(LumboSkinTest, TheSevenLooksMatchTheirGoldenImagesAndDifferFromTheToolkits) {
  TSkin& toolkit = MakeSkin<TSkin>();
  std::vector<TGoldenImage> toolkitImages;
  // The toolkit's pictures are all taken before the product's skin is created, since both skins go
  // through the same singleton.
  for (const TLumboSkinLook& look : LumboSkinLooks()) {
    toolkitImages.push_back(CaptureSurfaceImage(*LumboSkinDrawStates(toolkit, look, Canvas(3 * 64, 24))));
  }
  TSkin& product = MakeSkin<TLumboSkin>();
  for (size_t i = 0; i < LumboSkinLooks().size(); ++i) {
    const TLumboSkinLook& look = LumboSkinLooks()[i];
    SCOPED_TRACE(look.mName);
    const TPtr<TSurface> surface = LumboSkinDrawStates(product, look, Canvas(3 * 64, 24));
    // Without this a product look that fell back to the toolkit's drawing could go unnoticed once
    // its golden image had been made from it.
    EXPECT_NE(CaptureSurfaceImage(*surface), toolkitImages[i]);
    ExpectSurfaceMatchesGoldenImage(*surface, std::string("shell/LumboSkin-") + look.mName,
                                    "golden images made with DejaVu Sans and the shipped texture set");
  }
}

// ---- the factory

TEST_F(LumboSkinTest, TheFactoryMakesEveryInstancesSkinAndAFailingOneLeavesNone) {
  mColours->mTextureSet.SetValue(TString(u"None"));
  TSkin* plain = CreateToolkitSkin();
  EXPECT_EQ(TSkin::Current(), plain);
  // With no factory set the toolkit makes its own skin, which is not a TLumboSkin.
  EXPECT_EQ(dynamic_cast<TLumboSkin*>(plain), nullptr);

  SetSkinFactory(&CreateLumboSkin);
  TSkin* const first = CreateToolkitSkin();
  EXPECT_EQ(TSkin::Current(), first);
  EXPECT_NE(dynamic_cast<TLumboSkin*>(first), nullptr);
  // A second global storage stands for a second instance in the same process. The current skin
  // depends on the storage in scope, so the factory has to be used again there and give a
  // different object.
  const int32_t second = CreateGlobalStorage();
  {
    const TGlobalStorageScope secondInstance(second);
    EXPECT_NE(dynamic_cast<TLumboSkin*>(TSkin::Current()), nullptr);
    EXPECT_NE(TSkin::Current(), first);
  }
  // The scope has ended by now, so the storage being destroyed is no longer the current one. The
  // first instance's skin must survive this.
  DestroyGlobalStorage(second);
  EXPECT_EQ(TSkin::Current(), first);

  SetSkinFactory(&LumboSkinThrowingFactory);
  try {
    CreateToolkitSkin();
    ADD_FAILURE() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message().ToStdString(TString::kEncodingUtf8), "The skin cannot start.");
  }
  // The previous skin is gone as well: a failed creation leaves no skin rather than the old one.
  EXPECT_EQ(TSkin::Current(), nullptr);
}

using LumboSkinDeathTest = LumboSkinTest;

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(LumboSkinDeathTest, TheLooksAreNeverDrawnOnTheAudioThread) {
  if (!kThreadRoleAssertionsActive) {
    GTEST_SKIP() << "role assertions are compiled out of this build";
  }
  // In this style the child process runs the test again from its start up to the death statement,
  // instead of forking in the middle of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TSkin& product = MakeSkin<TLumboSkin>();
  const TPtr<TSurface> surface = Canvas(64, 24);
  for (const TLumboSkinLook& look : LumboSkinLooks()) {
    SCOPED_TRACE(look.mName);
    // Drawing once in the normal role first shows that the look itself works, so the death below
    // comes from the role alone.
    look.mDraw(product, *surface, {0, 0, 64, 24}, 0);
    EXPECT_DEATH(
        {
          const TScopedThreadRole audio(kThreadRoleAudio);
          look.mDraw(product, *surface, {0, 0, 64, 24}, 0);
        },
        "must run in the GUI role, runs in Audio");
  }
}

}  // namespace
