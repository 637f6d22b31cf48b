#pragma once

// TSkinColors: the theme of one plug-in instance: 86 named colours in five groups, the bevel
// amounts and contrast of the skin, and the name of the skin's texture set. It is a document
// node ("SkinColors"), so a theme file is this node written as XML; the product's preferences
// hold it as their child "mpSkinColors". Views read a colour from its member at every paint
// (TSkinColors::Instance()->mBody_Font.Value()) and keep no copy.
//
// Groups, as ColorAt, BaseHsvAt and ColorName number them:
//   0 main (26)   1 pattern (29)   2 automation (8)   3 VU meter (7)   4 track colours (16)
// The members are declared (and their base HSV triples stored) in another order: main,
// automation, pattern, VU meter, track colours.
//
// On top of the stored colours a live adjustment (hue shift, saturation and value offsets,
// contrast, inversion) recomputes every colour from its base HSV snapshot; the theme
// preferences set the fields and call ApplyAdjustments. Every load and SetDefaults clears it.
//
// Theme files are outside input: a file that fails to load throws its reader's text to the
// caller after the default theme was loaded over the defaults; a colour text that does not
// parse keeps that colour's default; an unknown texture set falls back to "Default", then
// "None".
//
// GUI thread only.

#include "base/globals/Singleton.h"
#include "base/values/Color.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "gui/skin/GuiGlobalStorageSlots.h"

#include <array>
#include <vector>

class TSkinColors : public TSingleton<TSkinColors>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSkinColors;
  using TSingleton<TSkinColors>::CreateInstance;

  enum TGroup : int {
    kGroupMain = 0,
    kGroupPattern = 1,
    kGroupAutomation = 2,
    kGroupVuMeter = 3,
    kGroupTrack = 4,
  };
  static constexpr int kGroupCount = 5;
  static constexpr int kColorCount = 86;
  // ColorName's texts.
  enum TNameKind : int {
    kElementName = 0,
    kDisplayName = 1,
  };

  TSkinColors();

  // Every colour and setting to its default, the snapshot taken, the adjustment cleared.
  virtual void SetDefaults();
  // The base HSV of every colour becomes that of its current value.
  virtual void StoreBaseHsv();
  // Every colour recomputed from its base HSV and the adjustment.
  virtual void ApplyAdjustments();

  void OnBeforeLoading() override;
  void OnAfterLoading(bool succeeded) override;

  // The colour of a group at an index. A group outside 0..4 reads as 0; an index outside the
  // group answers the group's first colour (indexes reach here from documents).
  TObservableBaseType<TColor>& ColorAt(int group, int index);
  const TObservableBaseType<TColor>& ColorAt(int group, int index) const;
  // The modifiable base HSV triple of that colour (same numbering and clamping).
  THsvColor& BaseHsvAt(int group, int index);
  // The element name (kElementName) or the display name of the preferences; null for an
  // unknown group; an index outside the group names the group's first colour.
  static const char16_t* ColorName(int group, int index, int which);
  static int GroupSize(int group);
  // The default colour of the table (the alternate main colours are derived in SetDefaults).
  static TColor DefaultColorAt(int group, int index);
  static constexpr TColor DefaultMainBack() { return TColor(162, 162, 162); }

  // The path of the default theme file: "Skin/DefaultTheme" or else "Themes/Default" plus the
  // theme file suffix, below the resource folder; empty when neither file exists.
  static TString DefaultThemePath();
  // Loads the default theme file when there is one; its failures are swallowed.
  void LoadDefaultTheme();

  // Recomputes one colour from its base triple and the adjustment, as ApplyAdjustments does.
  void ApplyAdjustmentTo(int group, int index);

  // ---- main colours (group 0)
  TObservableBaseType<TColor> mMain_Back;
  TObservableBaseType<TColor> mMain_Font;
  TObservableBaseType<TColor> mAlternate_Main_Back;
  TObservableBaseType<TColor> mAlternate_Main_Font;
  TObservableBaseType<TColor> mBody_Back;
  TObservableBaseType<TColor> mBody_Font;
  TObservableBaseType<TColor> mStrong_Body_Font;
  TObservableBaseType<TColor> mButton_Back;
  TObservableBaseType<TColor> mButton_Font;
  TObservableBaseType<TColor> mButton_Highlight_Font;
  TObservableBaseType<TColor> mSelected_Button_Back;
  TObservableBaseType<TColor> mSelected_Button_Font;
  TObservableBaseType<TColor> mSelection_Back;
  TObservableBaseType<TColor> mSelection_Font;
  TObservableBaseType<TColor> mStandBy_Selection_Back;
  TObservableBaseType<TColor> mStandBy_Selection_Font;
  TObservableBaseType<TColor> mMidi_Mapping_Back;
  TObservableBaseType<TColor> mMidi_Mapping_Font;
  TObservableBaseType<TColor> mToolTip_Back;
  TObservableBaseType<TColor> mToolTip_Font;
  TObservableBaseType<TColor> mValueBox_Back;
  TObservableBaseType<TColor> mValueBox_Font;
  TObservableBaseType<TColor> mValueBox_Font_Icons;
  TObservableBaseType<TColor> mScrollbar;
  TObservableBaseType<TColor> mSlider;
  TObservableBaseType<TColor> mFolder;

  // ---- automation colours (group 2)
  TObservableBaseType<TColor> mAutomation_Grid;
  TObservableBaseType<TColor> mAutomation_Line_Edge;
  TObservableBaseType<TColor> mAutomation_Line_Fill;
  TObservableBaseType<TColor> mAutomation_Point;
  TObservableBaseType<TColor> mAutomation_Marker_Play;
  TObservableBaseType<TColor> mAutomation_Marker_Single;
  TObservableBaseType<TColor> mAutomation_Marker_Pair;
  TObservableBaseType<TColor> mAutomation_Marker_Diamond;

  // ---- pattern colours (group 1)
  TObservableBaseType<TColor> mPattern_Default_Back;
  TObservableBaseType<TColor> mPattern_Default_Font;
  TObservableBaseType<TColor> mPattern_Default_Font_Volume;
  TObservableBaseType<TColor> mPattern_Default_Font_Panning;
  TObservableBaseType<TColor> mPattern_Default_Font_Pitch;
  TObservableBaseType<TColor> mPattern_Default_Font_Delay;
  TObservableBaseType<TColor> mPattern_Default_Font_Global;
  TObservableBaseType<TColor> mPattern_Default_Font_Other;
  TObservableBaseType<TColor> mPattern_Default_Font_DspFx;
  TObservableBaseType<TColor> mPattern_Default_Font_Unused;
  TObservableBaseType<TColor> mPattern_Highlighted_Back;
  TObservableBaseType<TColor> mPattern_Highlighted_Font;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Volume;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Panning;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Pitch;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Delay;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Global;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Other;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_DspFx;
  TObservableBaseType<TColor> mPattern_Highlighted_Font_Unused;
  TObservableBaseType<TColor> mPattern_PlayPosition_Back;
  TObservableBaseType<TColor> mPattern_PlayPosition_Font;
  TObservableBaseType<TColor> mPattern_CenterBar_Back;
  TObservableBaseType<TColor> mPattern_CenterBar_Font;
  TObservableBaseType<TColor> mPattern_CenterBar_Back_StandBy;
  TObservableBaseType<TColor> mPattern_CenterBar_Font_StandBy;
  TObservableBaseType<TColor> mPattern_Selection;
  TObservableBaseType<TColor> mPattern_StandBy_Selection;
  TObservableBaseType<TColor> mPattern_Mute_State;

  // ---- VU meter colours (group 3)
  TObservableBaseType<TColor> mVuMeter_Meter;
  TObservableBaseType<TColor> mVuMeter_Meter_Low;
  TObservableBaseType<TColor> mVuMeter_Meter_Middle;
  TObservableBaseType<TColor> mVuMeter_Meter_High;
  TObservableBaseType<TColor> mVuMeter_Peak;
  TObservableBaseType<TColor> mVuMeter_Back_Normal;
  TObservableBaseType<TColor> mVuMeter_Back_Clipped;

  // ---- track colours (group 4)
  TObservableBaseType<TColor> mDefault_Color_01;
  TObservableBaseType<TColor> mDefault_Color_02;
  TObservableBaseType<TColor> mDefault_Color_03;
  TObservableBaseType<TColor> mDefault_Color_04;
  TObservableBaseType<TColor> mDefault_Color_05;
  TObservableBaseType<TColor> mDefault_Color_06;
  TObservableBaseType<TColor> mDefault_Color_07;
  TObservableBaseType<TColor> mDefault_Color_08;
  TObservableBaseType<TColor> mDefault_Color_09;
  TObservableBaseType<TColor> mDefault_Color_10;
  TObservableBaseType<TColor> mDefault_Color_11;
  TObservableBaseType<TColor> mDefault_Color_12;
  TObservableBaseType<TColor> mDefault_Color_13;
  TObservableBaseType<TColor> mDefault_Color_14;
  TObservableBaseType<TColor> mDefault_Color_15;
  TObservableBaseType<TColor> mDefault_Color_16;

  // One triple per colour in member order (main 0-25, automation 26-33, pattern 34-62,
  // VU meter 63-69, track 70-85).
  std::array<THsvColor, kColorCount> mBaseHsv{};

  // Bevel strength of buttons and sliders, and of bodies and panels (element names
  // "ButtonBevalAmount", "BodyBevalAmount"), the skin's contrast and its texture set ("None":
  // plain drawing without textures).
  TObservableBaseType<float> mButtonBevalAmount{0.0f};
  TObservableBaseType<float> mBodyBevalAmount{0.0f};
  TObservableBaseType<float> mContrastAdjustment{0.0f};
  TObservableBaseType<TString> mTextureSet;

  // The live adjustment, never stored: hue shift in degrees, offsets to saturation and value,
  // contrast (0 off, towards -1 flatter, towards +1 steeper), inversion.
  float mHueShift = 0.0f;
  float mSaturationOffset = 0.0f;
  float mValueOffset = 0.0f;
  float mContrast = 0.0f;
  bool mInverted = false;

private:
  void ClearAdjustment();
  void ValidateTextureSet();
  // The set when it is whole; else "Default" when that is, else "None". A set given up for a
  // missing file is named in the log under "Skin" with that file and what is drawn instead, once
  // for each missing file until a theme's set is whole again.
  TString WholeTextureSet(const TString& textureSet);
  void ReloadSkinTextures();

  // Set while the default theme is reloaded after a failed load.
  bool mLoadingDefaultAfterFailure = false;
  // The missing texture files the log has named.
  std::vector<TString> mReportedMissingTextures;
};

// The pattern of theme files, "*.xml" until the product's start-up sets its own ("*.xkvc");
// its suffix (the pattern without the "*") ends the default theme's file name. Process-wide;
// set before any instance starts.
void SetThemeFilePattern(const TString& pattern);
TString ThemeFilePattern();
