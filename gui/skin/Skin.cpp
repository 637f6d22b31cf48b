/*
 * Builds the skin's textures, tints them from the theme colours, and answers for its shades,
 * lengths and hit areas. One table describes the textures in groups: LoadTextures walks it to fill
 * mTextures, then UpdateTextureColors walks it in the same order to tint each slot. The getters
 * reach a slot by a fixed first index plus a variant, so the table, the index enum and both walks
 * must agree. Constructing a skin registers a loader that reloads whichever skin is current when
 * it is called. The colour methods go back to one brightness function, and the hit tests to one
 * inset check.
 */
#include "gui/skin/Skin.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/textures/Texture.h"
#include "base/threads/ThreadManager.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <climits>

namespace {

// Picks the class LoadTextures creates. A plain texture takes just its path, so the axis and bevel
// columns of its rows have no effect; the other kinds are given both.
enum TSkinTextureKind : int {
  kSkinTexturePlain,
  kSkinTexturePanel,
  kSkinTextureButton,
  kSkinTextureRoundButton,
};

// Picks the theme amount whose address goes to the texture. With no bevel, or without theme
// colours, the texture gets a null pointer.
enum TSkinTextureBevel : int {
  kSkinBevelNone,
  kSkinBevelBody,
  kSkinBevelButton,
};

// How a group's tint follows from its colour.
enum TSkinTintRule : int {
  kSkinTintVariant,     // VariantColor(colour, variant)
  kSkinTintButton,      // the colour, lighter by 1.5, darker by 2/3
  // UpdateTextureColors passes over these slots, so a theme change does not overwrite the colour
  // set there.
  kSkinTintCustom,      // set by the drawing code
};

// How a group's base colour follows from the theme.
enum TSkinTintBase : int {
  kSkinBaseBody,
  kSkinBaseInnerBody,   // Body_Back at 0.8
  kSkinBaseSlider,
  kSkinBaseScrollbar,
  kSkinBaseScrollTrack, // Scrollbar at 1 / 1.4
  kSkinBaseButton,
  kSkinBaseSelectedButton,
  // Leaves the base at a default colour, so it belongs only with kSkinTintCustom, where the base
  // is not read.
  kSkinBaseNone,
};

// One row stands for mCount neighbouring slots of mTextures that share a file, a kind and a base
// colour and differ in tint.
struct TSkinTextureGroup {
  const char16_t* mFile;
  TSkinTextureKind mKind;
  // Handed on to the texture's constructor: 1 in the rows of the vertical slider and scroll bar
  // files, 0 in the others.
  int mAxis;
  TSkinTextureBevel mBevel;
  TSkinTintBase mBase;
  TSkinTintRule mRule;
  int mCount;
};

// The groups in the order of the skin's texture references.
const TSkinTextureGroup kSkinTextureGroups[] = {
    {u"BodyTexture.bmp", kSkinTexturePlain, 0, kSkinBevelNone, kSkinBaseBody, kSkinTintVariant, 3},
    {u"InnerBodyTexture.bmp", kSkinTexturePlain, 0, kSkinBevelNone, kSkinBaseInnerBody, kSkinTintVariant, 3},
    {u"PanelBlending.bmp", kSkinTexturePanel, 0, kSkinBevelBody, kSkinBaseBody, kSkinTintVariant, 3},
    {u"ControlBarBlending.bmp", kSkinTexturePanel, 0, kSkinBevelBody, kSkinBaseBody, kSkinTintVariant, 3},
    {u"HSliderBlending.bmp", kSkinTexturePanel, 0, kSkinBevelButton, kSkinBaseSlider, kSkinTintVariant, 3},
    {u"VSliderBlending.bmp", kSkinTexturePanel, 1, kSkinBevelButton, kSkinBaseSlider, kSkinTintVariant, 3},
    {u"HScrollBarBlending.bmp", kSkinTexturePanel, 0, kSkinBevelButton, kSkinBaseScrollbar, kSkinTintVariant, 3},
    {u"VScrollBarBlending.bmp", kSkinTexturePanel, 1, kSkinBevelButton, kSkinBaseScrollbar, kSkinTintVariant, 3},
    {u"VScrollBarBlending.bmp", kSkinTexturePanel, 1, kSkinBevelButton, kSkinBaseScrollTrack, kSkinTintVariant, 3},
    {u"HScrollBarBlending.bmp", kSkinTexturePanel, 0, kSkinBevelButton, kSkinBaseScrollTrack, kSkinTintVariant, 3},
    {u"ButtonBlending.bmp", kSkinTextureButton, 0, kSkinBevelButton, kSkinBaseButton, kSkinTintButton, 3},
    {u"PressedButtonBlending.bmp", kSkinTextureButton, 0, kSkinBevelButton, kSkinBaseSelectedButton,
     kSkinTintButton, 3},
    {u"ButtonBlending.bmp", kSkinTextureButton, 0, kSkinBevelButton, kSkinBaseNone, kSkinTintCustom, 1},
    {u"PressedButtonBlending.bmp", kSkinTextureButton, 0, kSkinBevelButton, kSkinBaseNone, kSkinTintCustom, 1},
    {u"RoundButtonBlending.bmp", kSkinTextureRoundButton, 0, kSkinBevelButton, kSkinBaseButton, kSkinTintButton,
     3},
    {u"PressedRoundButtonBlending.bmp", kSkinTextureRoundButton, 0, kSkinBevelButton, kSkinBaseSelectedButton,
     kSkinTintButton, 3},
};
// Taken from the array, so both walks follow the table when a row is added; the indices below must
// then be changed by hand.
constexpr int kSkinTextureGroupCount = int(sizeof(kSkinTextureGroups) / sizeof(kSkinTextureGroups[0]));

// The first reference of each group, in the order of the getters.
enum TSkinTextureIndex : int {
  // Each value is the sum of the counts of the rows before it: twelve groups of three put the
  // custom button at 36, the two single slots follow, so the round button starts at 38 and the
  // last group fills 41 to 43. A row inserted, moved or given another count shifts every value
  // after it.
  kSkinBody = 0,
  kSkinInnerBody = 3,
  kSkinPanel = 6,
  kSkinControlBar = 9,
  kSkinHorizontalSlider = 12,
  kSkinVerticalSlider = 15,
  kSkinHorizontalScrollHandle = 18,
  kSkinVerticalScrollHandle = 21,
  kSkinVerticalScrollTrack = 24,
  kSkinHorizontalScrollTrack = 27,
  kSkinButton = 30,
  kSkinPressedButton = 33,
  kSkinCustomButton = 36,
  kSkinCustomPressedButton = 37,
  kSkinRoundButton = 38,
  kSkinPressedRoundButton = 41,
};

// The set name that means no texture files; LoadTextures also falls back on it when there are no
// theme colours.
TString SkinNoneSet() { return TString(u"None"); }

// The loader TSkinTextureSets calls for the theme: the current skin's own LoadTextures.
bool LoadTexturesOfCurrentSkin() {
  // Looked up at each call, so the registered function holds no pointer to a particular skin.
  // False tells the caller that nothing was loaded.
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return false;
  }
  skin->LoadTextures();
  return true;
}

}  // namespace

TSkin::TSkin() {
  SetCurrentSkinTextureLoader(&LoadTexturesOfCurrentSkin);
  // During construction this runs TSkin's own LoadTextures, whatever a derived class declares,
  // because the derived part does not exist yet.
  LoadTextures();
}

TSkin::~TSkin() = default;

// ---- textures

void TSkin::LoadTextures() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkinColors* colours = TSkinColors::Instance();
  const TString textureSet = colours ? CheckedTextureSet(colours->mTextureSet.Value()) : SkinNoneSet();
  // One decision for the whole skin: a set that fails the completeness check makes every slot
  // flat, so textured and flat slots are not mixed. The check is not made for the None set.
  const bool flat = textureSet == SkinNoneSet() || !IsTextureSetComplete(textureSet);
  int index = 0;
  for (int group = 0; group < kSkinTextureGroupCount; ++group) {
    const TSkinTextureGroup& entry = kSkinTextureGroups[group];
    TObservableBaseType<float>* bevel = nullptr;
    if (colours && entry.mBevel == kSkinBevelBody) {
      bevel = &colours->mBodyBevalAmount;
    } else if (colours && entry.mBevel == kSkinBevelButton) {
      bevel = &colours->mButtonBevalAmount;
    }
    // The index runs on across the groups and is not reset, which is what puts each group at its
    // place in TSkinTextureIndex.
    for (int variant = 0; variant < entry.mCount; ++variant, ++index) {
      if (flat) {
        // Flat slots still get an object, so the getters can dereference any slot and the tinting
        // below works the same way.
        mTextures[size_t(index)] = new TVoidRecolorableTexture();
        continue;
      }
      // The path is the same for all variants of a group, yet each variant gets its own object
      // because each carries its own tint.
      const TString path = TexturePath(textureSet, TString(entry.mFile));
      switch (entry.mKind) {
        case kSkinTexturePlain:
          mTextures[size_t(index)] = new TTexture(path);
          break;
        case kSkinTexturePanel:
          mTextures[size_t(index)] = new TPanelTexture(path, entry.mAxis, bevel);
          break;
        case kSkinTextureButton:
          mTextures[size_t(index)] = new TButtonTexture(path, entry.mAxis, bevel);
          break;
        case kSkinTextureRoundButton:
          mTextures[size_t(index)] = new TRoundButtonTexture(path, entry.mAxis, bevel);
          break;
      }
    }
  }
  // The new objects have not been given their theme colours yet, so a reload has to end with this.
  UpdateTextureColors();
}

// Tints the textures already in the slots without loading files again. Without theme colours they
// stay as they are.
void TSkin::UpdateTextureColors() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  int index = 0;
  for (int group = 0; group < kSkinTextureGroupCount; ++group) {
    const TSkinTextureGroup& entry = kSkinTextureGroups[group];
    TColor base;
    switch (entry.mBase) {
      case kSkinBaseBody:
        base = colours->mBody_Back.Value();
        break;
      case kSkinBaseInnerBody:
        base = AdjustBrightness(colours->mBody_Back.Value(), 0.8f);
        break;
      case kSkinBaseSlider:
        base = colours->mSlider.Value();
        break;
      case kSkinBaseScrollbar:
        base = colours->mScrollbar.Value();
        break;
      case kSkinBaseScrollTrack:
        base = AdjustBrightness(colours->mScrollbar.Value(), kBrightnessDarker);
        break;
      case kSkinBaseButton:
        base = colours->mButton_Back.Value();
        break;
      case kSkinBaseSelectedButton:
        base = colours->mSelected_Button_Back.Value();
        break;
      case kSkinBaseNone:
        break;
    }
    for (int variant = 0; variant < entry.mCount; ++variant, ++index) {
      TTexture* texture = mTextures[size_t(index)].Get();
      if (!texture || entry.mRule == kSkinTintCustom) {
        // Skips only the tint: the loop header still advances the index, so the round buttons
        // after the custom slots keep their places.
        continue;
      }
      TColor tint = base;
      if (entry.mRule == kSkinTintVariant) {
        tint = VariantColor(base, variant);
      } else if (variant == kVariantHighlighted) {
        // Buttons use their own factors here instead of those of VariantColor. The two are
        // reciprocal, 1.5 and 2/3, and any other variant keeps the base colour.
        tint = AdjustBrightness(base, 1.5f);
      } else if (variant == kVariantDimmed) {
        tint = AdjustBrightness(base, 0.6666667f);
      }
      texture->SetColor(tint, true);
    }
  }
}

// An unknown variant falls back to the group's first slot. The index is not checked and must be
// the start of a group that has a slot for each variant.
TTexture& TSkin::TextureAt(int index, int variant) {
  if (variant < 0 || variant >= kVariantCount) {
    variant = 0;
  }
  return *mTextures[size_t(index + variant)];
}

// The reference is to the object now in the slot. LoadTextures puts new objects there, so fetch it
// again for each drawing instead of holding it across a reload.
TTexture& TSkin::BodyTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinBody, variant);
}
TTexture& TSkin::InnerBodyTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinInnerBody, variant);
}
TTexture& TSkin::PanelTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinPanel, variant);
}
TTexture& TSkin::ControlBarTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinControlBar, variant);
}
TTexture& TSkin::HorizontalSliderTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinHorizontalSlider, variant);
}
TTexture& TSkin::VerticalSliderTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinVerticalSlider, variant);
}
TTexture& TSkin::HorizontalScrollHandleTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinHorizontalScrollHandle, variant);
}
TTexture& TSkin::VerticalScrollHandleTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinVerticalScrollHandle, variant);
}
// The track shares the handle's image file and differs by its darker base colour; the same holds
// for the horizontal pair.
TTexture& TSkin::VerticalScrollTrackTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinVerticalScrollTrack, variant);
}
TTexture& TSkin::HorizontalScrollTrackTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinHorizontalScrollTrack, variant);
}
TTexture& TSkin::ButtonTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinButton, variant);
}
TTexture& TSkin::PressedButtonTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinPressedButton, variant);
}
// Takes no variant because its group has a single slot: going through TextureAt, variant 1 would
// give 36 + 1, the pressed custom button.
TTexture& TSkin::CustomButtonTexture() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return *mTextures[kSkinCustomButton];
}
TTexture& TSkin::CustomPressedButtonTexture() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return *mTextures[kSkinCustomPressedButton];
}
TTexture& TSkin::RoundButtonTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinRoundButton, variant);
}
TTexture& TSkin::PressedRoundButtonTexture(int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TextureAt(kSkinPressedRoundButton, variant);
}

// ---- lengths

float TSkin::ScaledLength(float length, const TSurface& surface) {
  // Gives the mean of the plain and the fully scaled length, so lengths grow half as fast as the
  // surface: 4 at scale 2 becomes 4 * 3 / 2 = 6. A zero denominator counts as scale 1 and returns
  // the length unchanged.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRatio ratio = surface.ScaleRatio();
  const float scale = ratio.mDenominator == 0 ? 1.0f : float(ratio.mNumerator) / float(ratio.mDenominator);
  return length * (scale + 1.0f) / 2.0f;
}

// The counterpart of ScaledLength for lengths that ignore the surface's scale; the surface is
// taken but not read.
float TSkin::UnscaledLength(float length, const TSurface&) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return length;
}

// ---- colours

TColor TSkin::AdjustBrightness(const TColor& colour, float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The leading :: is needed: without it the name would find this method again and recurse without
  // end.
  return ::AdjustBrightness(colour, factor);
}

TColor TSkin::VariantColor(const TColor& colour, int variant) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (variant) {
    case kVariantHighlighted:
      return AdjustBrightness(colour, kBrightnessLighter);
    case kVariantDimmed:
      return AdjustBrightness(colour, kBrightnessDarker);
    // Any number other than the two named variants leaves the colour unchanged.
    default:
      return colour;
  }
}

TColor TSkin::OutlineColor(const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AdjustBrightness(colour, kBrightnessOutline);
}

TColor TSkin::FrameColor(const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AdjustBrightness(colour, kBrightnessSunken);
}

TColor TSkin::MutedTextColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors& colours = *TSkinColors::Instance();
  // A copy, so the blend below does not touch the theme's own font colour.
  TColor muted = colours.mMain_Font.Value();
  muted.Blend(colours.mBody_Back.Value(), 0.5f);
  return muted;
}

TColor TSkin::LineColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AdjustBrightness(TSkinColors::Instance()->mBody_Back.Value(), 0.6896551f);
}

TColor TSkin::DarkBodyColor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AdjustBrightness(TSkinColors::Instance()->mBody_Back.Value(), kBrightnessSunken);
}

// ---- hits

bool TSkin::HitInside(const TRectT<int>& rect, const TRectT<int>& probe, int inset) {
  // The whole probe must lie within the rectangle shrunk by the inset on each side. The far edges
  // are exclusive, hence <=: with mX 0, width 20 and inset 2, a probe one pixel wide hits from x 2
  // to 17, since 17 + 1 <= 18. A rectangle narrower than twice the inset takes no hit: width 3
  // gives left 2 and right 1.
  const int left = rect.mX + inset;
  const int top = rect.mY + inset;
  const int right = rect.mX + rect.mWidth - inset;
  const int bottom = rect.mY + rect.mHeight - inset;
  return probe.mX >= left && probe.mY >= top && probe.mX + probe.mWidth <= right &&
         probe.mY + probe.mHeight <= bottom;
}

bool TSkin::HitFlatBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 0);
}
// The inset of 2 applies to all four sides, not just the corners, so a probe touching the outer
// two pixels of a straight edge misses too.
bool TSkin::HitRoundedBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 2);
}
bool TSkin::HitBodyBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 0);
}
bool TSkin::HitInnerBodyBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 2);
}
bool TSkin::HitBevelBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 1);
}
bool TSkin::HitPanelBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 0);
}
bool TSkin::HitControlBarBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 0);
}
bool TSkin::HitValueBox(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 1);
}
bool TSkin::HitValueField(const TRectT<int>& rect, const TRectT<int>& probe) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return HitInside(rect, probe, 2);
}

// ---- the measures and shades of the looks

float TSkin::CornerRadius(float base, const TSurface& surface) { return ScaledLength(base, surface); }

// Line widths stay fixed while corner radii grow: at scale 2 a width of 1 stays 1, but a radius of
// 4 becomes 6.
float TSkin::LineWidth(float width, const TSurface& surface) { return UnscaledLength(width, surface); }

TColor TSkin::ShadeColor(const TColor& colour, float factor) { return AdjustBrightness(colour, factor); }

// The state is read as a variant number, so states other than highlighted and dimmed return the
// colour as given.
TColor TSkin::StateColor(const TColor& colour, int state) { return VariantColor(colour, state); }

TColor TSkin::FrameColorOf(const TColor& colour) { return FrameColor(colour); }

TColor TSkin::PanelFrameColor() { return LineColor(); }

// Gives the same shade as FrameColorOf applied to the body background, whereas PanelFrameColor
// darkens that background by a factor of its own.
TColor TSkin::BodyFrameColor() { return DarkBodyColor(); }
