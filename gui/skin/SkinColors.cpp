/*
 * Maps (group, index) pairs to the colour members of one theme object through static tables that
 * also supply XML element names, display names and defaults. Construction registers the members,
 * sets the defaults and then tries the default theme file. Each load is bracketed by two hooks:
 * the first resets everything to defaults, the second takes a new HSV snapshot, clears the live
 * adjustment, settles the texture set and reloads the textures. Adjustments are computed from that
 * snapshot, not from the current colours, so the snapshot has to be retaken whenever the colours
 * are replaced.
 */
#include "gui/skin/SkinColors.h"

#include "base/core/LogEntry.h"
#include "base/core/ScopedFlag.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "gui/skin/SkinTextureSets.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// One row of the colour tables. The rows hold no instance state, so the same static tables serve
// every TSkinColors object.
struct TSkinColorEntry {
  // A pointer to member, to be bound with this->* before use; it selects the colour without
  // storing an address in any one object.
  TObservableBaseType<TColor> TSkinColors::*mMember;
  // The name under which the constructor registers the colour for XML. Changing it changes the
  // theme file format, whereas mDisplay can change without touching files.
  const char16_t* mElement;
  const char16_t* mDisplay;
  // Copied into the member by SetDefaults. For the two alternate main colours that value is then
  // replaced by one derived from the main colours.
  TColor mDefault;
};

// The colour tables, one per group in the group numbering of ColorAt (0 main, 1 pattern,
// 2 automation, 3 VU meter, 4 track colours), each in index order. The members are also
// registered in this order, group after group.
// Group 0 (26 colours).
const TSkinColorEntry kSkinColorsMain[] = {
    {&TSkinColors::mMain_Back, u"Main_Back", u"Main Back", {162, 162, 162}},
    {&TSkinColors::mMain_Font, u"Main_Font", u"Main Font", {0, 0, 0}},
    {&TSkinColors::mAlternate_Main_Back, u"Alternate_Main_Back", u"Alternate Main Back", {153, 153, 153}},
    {&TSkinColors::mAlternate_Main_Font, u"Alternate_Main_Font", u"Alternate Main Font", {0, 0, 0}},
    {&TSkinColors::mBody_Back, u"Body_Back", u"Body Back", {196, 196, 196}},
    {&TSkinColors::mBody_Font, u"Body_Font", u"Body Font", {27, 31, 30}},
    {&TSkinColors::mStrong_Body_Font, u"Strong_Body_Font", u"Strong Body Font", {0, 0, 0}},
    {&TSkinColors::mButton_Back, u"Button_Back", u"Button Back", {251, 251, 251}},
    {&TSkinColors::mButton_Font, u"Button_Font", u"Button Font", {0, 0, 0}},
    {&TSkinColors::mButton_Highlight_Font, u"Button_Highlight_Font", u"Highlighted Button Font", {189, 189, 189}},
    {&TSkinColors::mSelected_Button_Back, u"Selected_Button_Back", u"Selected Button Back", {127, 218, 239}},
    {&TSkinColors::mSelected_Button_Font, u"Selected_Button_Font", u"Selected Button Font", {0, 0, 0}},
    {&TSkinColors::mSelection_Back, u"Selection_Back", u"Selection Back", {255, 239, 89}},
    {&TSkinColors::mSelection_Font, u"Selection_Font", u"Selection Font", {0, 0, 0}},
    {&TSkinColors::mStandBy_Selection_Back, u"StandBy_Selection_Back", u"Selection Back Standby", {189, 189, 189}},
    {&TSkinColors::mStandBy_Selection_Font, u"StandBy_Selection_Font", u"Selection Font Standby", {0, 0, 0}},
    {&TSkinColors::mMidi_Mapping_Back, u"Midi_Mapping_Back", u"MIDI Mapping Back", {255, 0, 0}},
    {&TSkinColors::mMidi_Mapping_Font, u"Midi_Mapping_Font", u"MIDI Mapping Font", {0, 0, 0}},
    {&TSkinColors::mToolTip_Back, u"ToolTip_Back", u"Tooltip Back", {249, 249, 249}},
    {&TSkinColors::mToolTip_Font, u"ToolTip_Font", u"Tooltip Font", {64, 64, 64}},
    {&TSkinColors::mValueBox_Back, u"ValueBox_Back", u"ValueBox Back", {228, 228, 228}},
    {&TSkinColors::mValueBox_Font, u"ValueBox_Font", u"ValueBox Font", {0, 0, 0}},
    {&TSkinColors::mValueBox_Font_Icons, u"ValueBox_Font_Icons", u"ValueBox Icons", {49, 49, 49}},
    {&TSkinColors::mScrollbar, u"Scrollbar", u"Scrollbar", {100, 100, 100}},
    {&TSkinColors::mSlider, u"Slider", u"Slider", {120, 235, 254}},
    {&TSkinColors::mFolder, u"Folder", u"Folder", {150, 178, 202}},
};
// Group 1 (29 colours).
const TSkinColorEntry kSkinColorsPattern[] = {
    {&TSkinColors::mPattern_Default_Back, u"Pattern_Default_Back", u"Default Back", {134, 134, 134}},
    {&TSkinColors::mPattern_Default_Font, u"Pattern_Default_Font", u"Default Font", {0, 0, 0}},
    {&TSkinColors::mPattern_Default_Font_Volume, u"Pattern_Default_Font_Volume", u"Default Font Volume", {235, 238, 70}},
    {&TSkinColors::mPattern_Default_Font_Panning, u"Pattern_Default_Font_Panning", u"Default Font Pan", {71, 178, 255}},
    {&TSkinColors::mPattern_Default_Font_Pitch, u"Pattern_Default_Font_Pitch", u"Default Font Pitch", {0, 255, 158}},
    {&TSkinColors::mPattern_Default_Font_Delay, u"Pattern_Default_Font_Delay", u"Default Font Delay", {255, 176, 84}},
    {&TSkinColors::mPattern_Default_Font_Global, u"Pattern_Default_Font_Global", u"Default Font Global FX", {219, 219, 219}},
    {&TSkinColors::mPattern_Default_Font_Other, u"Pattern_Default_Font_Other", u"Default Font Other FX", {0, 0, 0}},
    {&TSkinColors::mPattern_Default_Font_DspFx, u"Pattern_Default_Font_DspFx", u"Default Font DSP FX", {0, 0, 0}},
    {&TSkinColors::mPattern_Default_Font_Unused, u"Pattern_Default_Font_Unused", u"Default Font Unused FX", {0, 0, 0}},
    {&TSkinColors::mPattern_Highlighted_Back, u"Pattern_Highlighted_Back", u"Highlighted Back", {100, 100, 100}},
    {&TSkinColors::mPattern_Highlighted_Font, u"Pattern_Highlighted_Font", u"Highlighted Font", {255, 255, 255}},
    {&TSkinColors::mPattern_Highlighted_Font_Volume, u"Pattern_Highlighted_Font_Volume", u"Highlighted Font Volume", {235, 238, 70}},
    {&TSkinColors::mPattern_Highlighted_Font_Panning, u"Pattern_Highlighted_Font_Panning", u"Highlighted Font Pan", {61, 153, 218}},
    {&TSkinColors::mPattern_Highlighted_Font_Pitch, u"Pattern_Highlighted_Font_Pitch", u"Highlighted Font Pitch", {0, 174, 108}},
    {&TSkinColors::mPattern_Highlighted_Font_Delay, u"Pattern_Highlighted_Font_Delay", u"Highlighted Font Delay", {246, 170, 82}},
    {&TSkinColors::mPattern_Highlighted_Font_Global, u"Pattern_Highlighted_Font_Global", u"Highlighted Font Global FX", {93, 93, 93}},
    {&TSkinColors::mPattern_Highlighted_Font_Other, u"Pattern_Highlighted_Font_Other", u"Highlighted Font Other FX", {0, 0, 0}},
    {&TSkinColors::mPattern_Highlighted_Font_DspFx, u"Pattern_Highlighted_Font_DspFx", u"Highlighted Font DSP FX", {0, 0, 0}},
    {&TSkinColors::mPattern_Highlighted_Font_Unused, u"Pattern_Highlighted_Font_Unused", u"Highlighted Font Unused", {0, 0, 0}},
    {&TSkinColors::mPattern_PlayPosition_Back, u"Pattern_PlayPosition_Back", u"Play Position Back", {255, 255, 255}},
    {&TSkinColors::mPattern_PlayPosition_Font, u"Pattern_PlayPosition_Font", u"Play Position Font", {69, 69, 69}},
    {&TSkinColors::mPattern_CenterBar_Back, u"Pattern_CenterBar_Back", u"CenterBar Back", {195, 195, 195}},
    {&TSkinColors::mPattern_CenterBar_Font, u"Pattern_CenterBar_Font", u"CenterBar Font", {40, 40, 40}},
    {&TSkinColors::mPattern_CenterBar_Back_StandBy, u"Pattern_CenterBar_Back_StandBy", u"CenterBar Back Standby", {118, 118, 118}},
    {&TSkinColors::mPattern_CenterBar_Font_StandBy, u"Pattern_CenterBar_Font_StandBy", u"CenterBar Font Standby", {62, 62, 62}},
    {&TSkinColors::mPattern_Selection, u"Pattern_Selection", u"Selection", {188, 205, 215}},
    {&TSkinColors::mPattern_StandBy_Selection, u"Pattern_StandBy_Selection", u"Selection Standby", {120, 147, 174}},
    {&TSkinColors::mPattern_Mute_State, u"Pattern_Mute_State", u"Mute State", {0, 0, 0}},
};
// Group 2 (8 colours).
const TSkinColorEntry kSkinColorsAutomation[] = {
    {&TSkinColors::mAutomation_Grid, u"Automation_Grid", u"Grid", {231, 224, 224}},
    {&TSkinColors::mAutomation_Line_Edge, u"Automation_Line_Edge", u"Line Edge", {245, 250, 0}},
    {&TSkinColors::mAutomation_Line_Fill, u"Automation_Line_Fill", u"Line Fill", {126, 126, 126}},
    {&TSkinColors::mAutomation_Point, u"Automation_Point", u"Point", {245, 250, 0}},
    {&TSkinColors::mAutomation_Marker_Play, u"Automation_Marker_Play", u"Play Marker", {173, 160, 128}},
    {&TSkinColors::mAutomation_Marker_Single, u"Automation_Marker_Single", u"Single Marker", {241, 241, 241}},
    {&TSkinColors::mAutomation_Marker_Pair, u"Automation_Marker_Pair", u"Marker Pair", {208, 244, 2}},
    {&TSkinColors::mAutomation_Marker_Diamond, u"Automation_Marker_Diamond", u"Diamond Marker", {241, 241, 241}},
};
// Group 3 (7 colours).
const TSkinColorEntry kSkinColorsVuMeter[] = {
    {&TSkinColors::mVuMeter_Meter, u"VuMeter_Meter", u"Meter", {254, 0, 0}},
    {&TSkinColors::mVuMeter_Meter_Low, u"VuMeter_Meter_Low", u"Meter Low", {255, 123, 0}},
    {&TSkinColors::mVuMeter_Meter_Middle, u"VuMeter_Meter_Middle", u"Meter Mid", {254, 254, 0}},
    {&TSkinColors::mVuMeter_Meter_High, u"VuMeter_Meter_High", u"Meter High", {255, 0, 0}},
    {&TSkinColors::mVuMeter_Peak, u"VuMeter_Peak", u"Peak", {250, 211, 17}},
    {&TSkinColors::mVuMeter_Back_Normal, u"VuMeter_Back_Normal", u"Back Normal", {252, 151, 47}},
    {&TSkinColors::mVuMeter_Back_Clipped, u"VuMeter_Back_Clipped", u"Back Clipped", {255, 0, 0}},
};
// Group 4 (16 colours).
const TSkinColorEntry kSkinColorsTrack[] = {
    {&TSkinColors::mDefault_Color_01, u"Default_Color_01", u"Default Color 01", {99, 99, 140}},
    {&TSkinColors::mDefault_Color_02, u"Default_Color_02", u"Default Color 02", {120, 99, 140}},
    {&TSkinColors::mDefault_Color_03, u"Default_Color_03", u"Default Color 03", {140, 99, 140}},
    {&TSkinColors::mDefault_Color_04, u"Default_Color_04", u"Default Color 04", {140, 99, 120}},
    {&TSkinColors::mDefault_Color_05, u"Default_Color_05", u"Default Color 05", {140, 99, 99}},
    {&TSkinColors::mDefault_Color_06, u"Default_Color_06", u"Default Color 06", {140, 120, 99}},
    {&TSkinColors::mDefault_Color_07, u"Default_Color_07", u"Default Color 07", {140, 140, 99}},
    {&TSkinColors::mDefault_Color_08, u"Default_Color_08", u"Default Color 08", {120, 140, 99}},
    {&TSkinColors::mDefault_Color_09, u"Default_Color_09", u"Default Color 09", {99, 140, 99}},
    {&TSkinColors::mDefault_Color_10, u"Default_Color_10", u"Default Color 10", {99, 140, 120}},
    {&TSkinColors::mDefault_Color_11, u"Default_Color_11", u"Default Color 11", {99, 140, 140}},
    {&TSkinColors::mDefault_Color_12, u"Default_Color_12", u"Default Color 12", {99, 120, 140}},
    {&TSkinColors::mDefault_Color_13, u"Default_Color_13", u"Default Color 13", {133, 133, 168}},
    {&TSkinColors::mDefault_Color_14, u"Default_Color_14", u"Default Color 14", {168, 168, 194}},
    {&TSkinColors::mDefault_Color_15, u"Default_Color_15", u"Default Color 15", {168, 168, 133}},
    {&TSkinColors::mDefault_Color_16, u"Default_Color_16", u"Default Color 16", {194, 194, 168}},
};

// A table together with its length, so that tables of different sizes can sit in one array and be
// walked by the same loops.
struct TSkinColorGroup {
  const TSkinColorEntry* mEntries;
  int mSize;
};

// N is deduced from the array itself, so a group's size follows its table when a row is added.
// kColorCount and kSkinColorBaseOffsets are written out by hand and have to be changed along with
// it.
template <int N>
constexpr TSkinColorGroup SkinColorGroupOf(const TSkinColorEntry (&entries)[N]) {
  return {entries, N};
}

// A group's position here is its TGroup value, so the order has to match the enum. A missing
// initialiser would still compile and leave a group with a null table, which the lookups would
// then dereference.
const TSkinColorGroup kSkinColorGroups[TSkinColors::kGroupCount] = {
    SkinColorGroupOf(kSkinColorsMain),       SkinColorGroupOf(kSkinColorsPattern),
    SkinColorGroupOf(kSkinColorsAutomation), SkinColorGroupOf(kSkinColorsVuMeter),
    SkinColorGroupOf(kSkinColorsTrack),
};

// The groups in member order: the order the colours are declared in, and of the base HSV
// triples (main 0-25, automation 26-33, pattern 34-62, VU meter 63-69, track 70-85).
const int kSkinColorMemberOrder[TSkinColors::kGroupCount] = {
    TSkinColors::kGroupMain, TSkinColors::kGroupAutomation, TSkinColors::kGroupPattern,
    TSkinColors::kGroupVuMeter, TSkinColors::kGroupTrack,
};

// The first base triple of each group (group numbering), from the member order.
const int kSkinColorBaseOffsets[TSkinColors::kGroupCount] = {0, 34, 26, 63, 70};

// Maps an unknown group to 0, so both -1 and 5 select the main colours, while 0 to 4 pass
// unchanged.
int SkinColorGroupIndex(int group) { return group >= 0 && group < TSkinColors::kGroupCount ? group : 0; }

// Indexes come from documents: one outside its group reads as the group's first colour.
int SkinColorEntryIndex(int group, int index) {
  // The group is used unchecked to index the array, so callers pass it through SkinColorGroupIndex
  // or check its range first. In group 2, with 8 colours, index 7 stays 7 and index 8 becomes 0.
  return index >= 0 && index < kSkinColorGroups[group].mSize ? index : 0;
}

TString SkinNoneTextureSet() { return TString(u"None"); }

// Set once by the product's start-up, before any instance runs.
std::u16string& SkinThemeFilePattern() {
  // A function-local static is built on the first call, so the pattern is ready even for a caller
  // that runs during static initialisation. Later assignments through the returned reference take
  // no lock, which is why the pattern has to be set early.
  static std::u16string pattern = u"*.xml";
  return pattern;
}

}  // namespace

// Replaces the process-wide pattern; paths already returned by DefaultThemePath keep the old
// suffix.
void SetThemeFilePattern(const TString& pattern) { SkinThemeFilePattern() = std::u16string(pattern.Chars()); }

TString ThemeFilePattern() { return TString(SkinThemeFilePattern().c_str()); }

// The object registers its own members, so their addresses have to stay valid for as long as the
// base class uses the registrations.
TSkinColors::TSkinColors() {
  for (const TSkinColorGroup& group : kSkinColorGroups) {
    for (int i = 0; i < group.mSize; ++i) {
      // Registers this instance's own member under the table's element name, marked for both
      // reading and writing.
      AddObservableMember(this->*group.mEntries[i].mMember, TString(group.mEntries[i].mElement), kXmlReadWrite);
    }
  }
  // These settings are in no table, so their element names are derived from the member names. The
  // spelling "Beval" is therefore part of the file format and cannot be corrected on its own.
  AddObservableMember(mButtonBevalAmount, MemberNameToElementName(TString(u"mButtonBevalAmount")), kXmlReadWrite);
  AddObservableMember(mBodyBevalAmount, MemberNameToElementName(TString(u"mBodyBevalAmount")), kXmlReadWrite);
  AddObservableMember(mContrastAdjustment, MemberNameToElementName(TString(u"mContrastAdjustment")),
                      kXmlReadWrite);
  AddObservableMember(mTextureSet, MemberNameToElementName(TString(u"mTextureSet")), kXmlReadWrite);
  InitTypeName();
  // Comes before the theme load because LoadDefaultTheme returns without touching anything when no
  // file is found, and these defaults are then what remains. Being called from a constructor, it
  // runs this class's version even if a derived class overrides it.
  SetDefaults();
  LoadDefaultTheme();
}

// An unknown group answers the size of group 0, in step with ColorAt, so a loop over that size
// stays within the table that ColorAt reads.
int TSkinColors::GroupSize(int group) { return kSkinColorGroups[SkinColorGroupIndex(group)].mSize; }

// Returns the live member. Writing through it does not touch the base HSV triple, so the next
// ApplyAdjustments overwrites the new colour unless StoreBaseHsv or a write to BaseHsvAt comes
// first.
TObservableBaseType<TColor>& TSkinColors::ColorAt(int group, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  group = SkinColorGroupIndex(group);
  return this->*kSkinColorGroups[group].mEntries[SkinColorEntryIndex(group, index)].mMember;
}

const TObservableBaseType<TColor>& TSkinColors::ColorAt(int group, int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Casting const away is sound here because the other overload only looks the member up and
  // changes nothing; the result is const again on return.
  return const_cast<TSkinColors*>(this)->ColorAt(group, index);
}

THsvColor& TSkinColors::BaseHsvAt(int group, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  group = SkinColorGroupIndex(group);
  // The triples lie in member order, so the group's offset is added to the checked index. Pattern
  // index 3 gives 34 + 3 = 37; automation index 9 is outside its 8 colours and gives 26 + 0 = 26.
  return mBaseHsv[size_t(kSkinColorBaseOffsets[group] + SkinColorEntryIndex(group, index))];
}

const char16_t* TSkinColors::ColorName(int group, int index, int which) {
  // Unlike ColorAt, an unknown group is not turned into group 0 but answered with null, so callers
  // have to test the result before building a string from it.
  if (group < 0 || group >= kGroupCount) {
    return nullptr;
  }
  const TSkinColorEntry& entry = kSkinColorGroups[group].mEntries[SkinColorEntryIndex(group, index)];
  // Every value of which other than kElementName selects the display name.
  return which == kElementName ? entry.mElement : entry.mDisplay;
}

// Reads constant tables only and so carries no GUI thread check. For the alternate main colours
// the result can differ from what SetDefaults stores.
TColor TSkinColors::DefaultColorAt(int group, int index) {
  group = SkinColorGroupIndex(group);
  return kSkinColorGroups[group].mEntries[SkinColorEntryIndex(group, index)].mDefault;
}

void TSkinColors::SetDefaults() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TSkinColorGroup& group : kSkinColorGroups) {
    for (int i = 0; i < group.mSize; ++i) {
      (this->*group.mEntries[i].mMember).SetValue(group.mEntries[i].mDefault);
    }
  }
  // Has to follow the loop, since it reads the main colours just set. Each channel is scaled: 162
  // * 0.95 = 153.9 for the background, while the black font stays 0. The link is not kept up
  // afterwards, so a later change of mMain_Back leaves the alternate colour alone.
  mAlternate_Main_Back.SetValue(mMain_Back.Value() * 0.95f);
  mAlternate_Main_Font.SetValue(mMain_Font.Value() * 0.95f);
  // The default set is checked for missing bitmaps as well, so the value can end up as "None" and
  // a log entry can be written even from here.
  mTextureSet.SetValue(WholeTextureSet(TString(u"Default")));
  mButtonBevalAmount.SetValue(1.25f);
  mBodyBevalAmount.SetValue(1.25f);
  mContrastAdjustment.SetValue(0.0f);
  // Taken after the alternate colours are derived, or their base triples would hold the table
  // values instead.
  StoreBaseHsv();
  ClearAdjustment();
}

void TSkinColors::StoreBaseHsv() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const int group : kSkinColorMemberOrder) {
    for (int i = 0; i < kSkinColorGroups[group].mSize; ++i) {
      // Both calls use the group numbering, and BaseHsvAt turns it into the storage position. If a
      // live adjustment is showing in the current colours, it becomes part of the new base;
      // clearing the adjustment fields is left to the caller.
      BaseHsvAt(group, i) = RgbToHsv(ColorAt(group, i).Value());
    }
  }
}

// Starts from the base triple each time, so repeated changes do not pile up rounding errors and
// going back to a zero adjustment returns to the base colour. The contrast used is the live
// mContrast, not the stored mContrastAdjustment.
void TSkinColors::ApplyAdjustmentTo(int group, int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const THsvColor& base = BaseHsvAt(group, index);
  // Hue runs from 0 to 1 for a full turn while the shift is in degrees. A base of 0.9 shifted by
  // 90 gives 1.15, which wraps to 0.15; a base of 0.1 shifted by -90 gives -0.15, which wraps to
  // 0.85.
  float hue = base.mHue + mHueShift / 360.0f;
  if (std::isfinite(hue)) {
    // The same as stepping by whole turns until 0 <= hue < 1, without a loop per turn.
    hue -= std::floor(hue);
  } else {
    // An infinite or NaN shift cannot be wrapped, so the colour keeps its base hue.
    hue = base.mHue;
  }
  // fmax returns the other operand when one is NaN, so a NaN offset ends as 0 here instead of
  // reaching the conversion.
  const float saturation = std::fmin(std::fmax(base.mSaturation + mSaturationOffset, 0.0f), 1.0f);
  float value = std::fmin(std::fmax(base.mValue + mValueOffset, 0.0f), 1.0f);
  // Scales the distance from mid-value 0.5 by a tangent. Contrast 0 would give tan(45 degrees) = 1
  // and so is skipped; -1 gives 0 and flattens every value to 0.5; 0.5 gives about 2.414, which
  // moves 0.6 to about 0.74 and 0.9 to about 1.47.
  if (mContrast != 0.0f) {
    // Not clamped here: the conversion clamps.
    value = 0.5f + (value - 0.5f) * std::tan((mContrast + 1.0f) * 3.14159265f * 0.25f);
  }
  TColor colour = ColorFromHsv(hue, saturation, value);
  // Inverts the converted RGB result, after all the other steps, so 162 becomes 93. The base
  // triple is untouched, and switching inversion off and recomputing brings the colour back.
  if (mInverted) {
    colour = TColor(255 - colour.mRed, 255 - colour.mGreen, 255 - colour.mBlue);
  }
  ColorAt(group, index).SetValue(colour);
}

void TSkinColors::ApplyAdjustments() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const int group : kSkinColorMemberOrder) {
    for (int i = 0; i < kSkinColorGroups[group].mSize; ++i) {
      ApplyAdjustmentTo(group, i);
    }
  }
}

// Resets the fields without recomputing any colour. Callers take the snapshot first, so that the
// colours on show and the cleared adjustment agree.
void TSkinColors::ClearAdjustment() {
  mHueShift = 0.0f;
  mSaturationOffset = 0.0f;
  mValueOffset = 0.0f;
  mContrast = 0.0f;
  mInverted = false;
}

// Resolved afresh on each call from the current pattern and the files present; the "Skin" location
// wins when both files exist.
TString TSkinColors::DefaultThemePath() {
  TString suffix = ThemeFilePattern();
  // Turns the pattern into a suffix: "*.xml" becomes ".xml", and the first candidate ends in
  // "Skin/DefaultTheme.xml".
  suffix.RemoveAll(TString(u"*"));
  const TDirectory resources = ResourceBaseDirectory();
  // No separator is inserted, so the resource path has to end in one.
  const TString skinTheme = resources.Path() + u"Skin/DefaultTheme" + suffix;
  if (FileExists(skinTheme)) {
    return skinTheme;
  }
  const TString themesTheme = resources.Path() + u"Themes/Default" + suffix;
  if (FileExists(themesTheme)) {
    return themesTheme;
  }
  return TString();
}

void TSkinColors::LoadDefaultTheme() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString path = DefaultThemePath();
  // Without a file nothing is loaded, and the colours stay as the caller left them.
  if (path.IsEmpty()) {
    return;
  }
  try {
    // Only TReadableException is absorbed below; an exception of another type passes on to the
    // caller, which may be the constructor.
    LoadFromXmlFile(path);
  } catch (const TReadableException&) {
    // What was read stays; the default theme's own failure is not the user's concern.
  }
}

void TSkinColors::OnBeforeLoading() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Starting from defaults means that a colour the file does not set comes out as its default, not
  // as a leftover of the previous theme. It also clears any live adjustment.
  SetDefaults();
}

void TSkinColors::OnAfterLoading(bool succeeded) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The default theme is loaded through the same mechanism and may end up here again. The flag
  // stops a failing default theme from starting yet another load of itself.
  if (!succeeded && !mLoadingDefaultAfterFailure) {
    // Holds for the nested load only and is reset at the end of this block, even when an exception
    // leaves it, so a later failed load can fall back again.
    const TScopedFlag loadingDefault(mLoadingDefaultAfterFailure);
    LoadDefaultTheme();
  }
  // Taken from the colours as they now stand, whether from the requested theme or the fallback.
  // Without it the first adjustment would recompute from the defaults stored before loading and
  // lose the theme.
  StoreBaseHsv();
  ClearAdjustment();
  // Comes before the reload so that the textures are loaded after the set's name has been checked
  // and, if need be, replaced.
  ValidateTextureSet();
  ReloadSkinTextures();
}

void TSkinColors::ValidateTextureSet() {
  // A name that is no set's folder (a path out of the skin) goes at once, and is told.
  const TString checked = TSkinTextureSets::CheckedTextureSet(mTextureSet.Value());
  if (!(checked == mTextureSet.Value())) {
    mTextureSet.SetValue(checked);
  }
  // Now tests the checked name for completeness. If a theme names a set lacking a bitmap and
  // "Default" is complete, this answers "Default", which differs from the member and is stored at
  // the end.
  const TString whole = WholeTextureSet(mTextureSet.Value());
  if (whole == mTextureSet.Value()) {
    // The theme's set of bitmaps is whole (again): a file missing later is named anew.
    if (!(whole == SkinNoneTextureSet())) {
      mReportedMissingTextures.clear();
    }
    return;
  }
  mTextureSet.SetValue(whole);
}

// Besides choosing the set it may write to the log and extend mReportedMissingTextures, but it
// does not change mTextureSet; callers store the result.
TString TSkinColors::WholeTextureSet(const TString& textureSet) {
  const TString missing = TSkinTextureSets::MissingTextureFile(textureSet);
  if (missing.IsEmpty()) {
    return textureSet;
  }
  // A set that lacks a bitmap would draw some looks flat and others not: the whole set goes, and
  // the log names the file that took it away.
  const auto report = [this](const TString& set, const TString& file, bool toDefault) {
    // The file alone is the key, so a file already listed is not logged again whichever set is
    // asked for. SetDefaults runs before every load, and without this check an incomplete default
    // set would be logged each time.
    if (std::find(mReportedMissingTextures.begin(), mReportedMissingTextures.end(), file) !=
        mReportedMissingTextures.end()) {
      return;
    }
    mReportedMissingTextures.push_back(file);
    WriteLogEntry(TString(u"Skin"),
                  FormatWithStrings2(TString(toDefault ? u"The texture set '%s' is incomplete ('%s' is missing): the "
                                                         u"set 'Default' is used instead."
                                                       : u"The texture set '%s' is incomplete ('%s' is missing): the "
                                                         u"skin is drawn without textures."),
                                     set, file));
  };
  const TString fallback(u"Default");
  // When the requested set is "Default" itself, the first answer is reused and the files are not
  // searched twice.
  const TString fallbackMissing = textureSet == fallback ? missing : TSkinTextureSets::MissingTextureFile(fallback);
  // The fallback is examined before this entry is written because the wording depends on whether
  // "Default" can be used.
  report(textureSet, missing, fallbackMissing.IsEmpty());
  if (fallbackMissing.IsEmpty()) {
    return fallback;
  }
  // Reached when "Default" is incomplete too. For another requested set this adds a second entry
  // naming the default set's missing file; for "Default" itself the entry above has already said
  // so.
  if (!(textureSet == fallback)) {
    report(fallback, fallbackMissing, false);
  }
  return SkinNoneTextureSet();
}

void TSkinColors::ReloadSkinTextures() {
  try {
    if (!TSkinTextureSets::LoadCurrentSkinTextures()) {
      return;
    }
  } catch (const TReadableException& error) {
    // The name is saved first because the next statement overwrites it and the status message
    // still needs it.
    const TString failedSet = mTextureSet.Value();
    mTextureSet.SetValue(SkinNoneTextureSet());
    // Runs again with the set now "None". This call is inside the handler, so an exception from it
    // leaves the method before the message is shown.
    TSkinTextureSets::LoadCurrentSkinTextures();
    ShowStatusMessage(FormatWithStrings2(TString(u"The texture set '%s' seems incomplete or broken. Switching back to "
                                                 u"the default set. (Error: '%s')"),
                                         failedSet, error.Message()),
                      2);
  }
}
