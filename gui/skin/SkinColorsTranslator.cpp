/*
 * Builds the chain of steps that brings an older "SkinColors" document up to the present layout,
 * and registers it under that document name. The first step reshapes the XML itself: it lifts
 * nested properties to the root, renames them and turns each into an element that the reader
 * knows. Ten further steps each carry one post-load fixup, which works on the loaded TSkinColors
 * object and fills newer colours from older ones. A last step renames three elements. The order
 * matters, because a fixup may read or overwrite what an earlier one has set.
 */
#include "gui/skin/SkinColorsTranslator.h"

#include "base/text/String.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The renames of the first version's properties, in the order they run: each old name becomes
// the new one and the property moves up to the root. An entry without an old name removes the
// group property of that name (its members have all moved up by then).
struct TSkinPropertyRename {
  const char16_t* mOldName;
  const char16_t* mNewName;
};

// "Folder" keeps its name but still needs its entry, since the entry is also what moves the
// property to the root and later turns it into an element. A group's null entry has to stay below
// all of that group's members, or they would be removed along with it.
const TSkinPropertyRename kSkinPropertyRenames[] = {
    {u"MainBack", u"Main Back"},
    {u"MainText", u"Main Font"},
    {u"SelectedText", u"Selection Font"},
    {u"SelectionBar", u"Selection Back"},
    {u"Body", u"Body Back"},
    {u"BodyFont", u"Body Font"},
    {u"Button", u"Button Back"},
    {u"ButtonFont", u"Button Font"},
    {u"selected ButtonFont", u"Selected Button Font"},
    {u"Slider", u"Fader"},
    {u"Folder", u"Folder"},
    {u"ValueFont", u"ValueBox Font"},
    {u"ValueBack", u"ValueBox Back"},
    {u"ToolTipBack", u"ToolTip Back"},
    {u"ToolTipText", u"ToolTip Font"},
    {nullptr, u"mMain"},
    {u"Line", u"Automation Line Edge"},
    {u"Point", u"Automation Point"},
    {u"LineFill", u"Automation Line Fill"},
    {u"Grid", u"Automation Grid"},
    {u"PlayingPos", u"Automation Marker Play"},
    {u"SingleMarker", u"Automation Marker Single"},
    {u"LoopMarker", u"Automation Marker Pair"},
    {nullptr, u"mEnvelope"},
    {u"default", u"Pattern Default Font"},
    {u"default back", u"Pattern Default Back"},
    {u"highlighted", u"Pattern Highlighted Font"},
    {u"highlighted back", u"Pattern Highlighted Back"},
    {u"PlayerPosition", u"Pattern PlayPosition Font"},
    {u"PlayerPosition Back", u"Pattern PlayPosition Back"},
    {u"marked back", u"Pattern Selection"},
    {u"center bar", u"Pattern CenterBar Font"},
    {u"center bar back", u"Pattern CenterBar Back"},
    {nullptr, u"mPatternSmall"},
    {u"Meter", u"VuMeter Meter"},
    {u"Back normal", u"VuMeter Back Normal"},
    {u"Back clipped", u"VuMeter Back Clipped"},
    {u"Peak", u"VuMeter Peak"},
    {nullptr, u"mVuMeter"},
};

// The settings the first version stored as properties under their member names.
const char16_t* const kSkinPropertySettings[] = {u"TextureSet", u"ButtonBevalAmount", u"BodyBevalAmount"};

// The prefix sets the reach of the search: "//" finds the property at any depth, "/SkinColors/"
// only directly under the root. The name goes between single quotes as it is, so it must not
// contain one.
TString SkinPropertyPath(const TString& prefix, const char16_t* name) {
  return prefix + u"Property[@name='" + TString(name) + u"']";
}

// An XML element name cannot contain spaces, so "Pattern Default Font" becomes
// "Pattern_Default_Font".
TString SkinElementNameOfProperty(const char16_t* name) {
  TString element(name);
  element.ReplaceChar(u' ', u'_');
  return element;
}

// A rough brightness used for comparisons and ratios: black gives 0 and white, with 255 in each
// channel, gives 765. Hue plays no part in it.
int SkinColorSum(const TColor& colour) { return colour.mRed + colour.mGreen + colour.mBlue; }
// The integer division drops the remainder: (200, 40, 40) sums to 280 and averages 93.
int SkinColorAverage(const TColor& colour) { return SkinColorSum(colour) / 3; }

// Gives null for a node of another type; each fixup then leaves the node as it is.
TSkinColors* SkinColorsOf(TDocumentNode& node) { return dynamic_cast<TSkinColors*>(&node); }

void SkinFixupStep1(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  c->mVuMeter_Peak.SetValue(TColor(200, 40, 40));
  // Has to run before the next line overwrites the selected font. The old selected font colour
  // becomes the selected face, and the normal button face becomes the text on it.
  c->mSelected_Button_Back.SetValue(c->mSelected_Button_Font.Value());
  c->mSelected_Button_Font.SetValue(c->mButton_Back.Value());
  c->mScrollbar.SetValue(c->mButton_Back.Value() * 1.15f);
  c->mPattern_CenterBar_Back.SetValue(BlendedColor(c->mSelection_Back.Value(), c->mMain_Back.Value(), 0.5f));
  c->mPattern_CenterBar_Font.SetValue(c->mSelection_Font.Value());
}

void SkinFixupStep2(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  // These five tints are the same for every theme. The highlighted versions below are scaled from
  // them, so they must be set first.
  c->mPattern_Default_Font_Volume.SetValue(TColor(189, 255, 199));
  c->mPattern_Default_Font_Panning.SetValue(TColor(235, 235, 151));
  c->mPattern_Default_Font_Pitch.SetValue(TColor(255, 190, 135));
  c->mPattern_Default_Font_Delay.SetValue(TColor(174, 199, 249));
  c->mPattern_Default_Font_Global.SetValue(TColor(246, 171, 229));
  // The sums are made float so that the ratio keeps its fraction. With a default sum of 300 and a
  // highlighted sum of 600 the ratio is 0.5, and dividing a tint by it doubles the tint, just as
  // the highlighted font is twice as bright as the default one.
  const float defaultSum = float(SkinColorSum(c->mPattern_Default_Font.Value()));
  const float highlightedSum = float(SkinColorSum(c->mPattern_Highlighted_Font.Value()));
  // Two black fonts have no ratio; they are equally bright.
  const float ratio = highlightedSum == 0.0f && defaultSum == 0.0f ? 1.0f : defaultSum / highlightedSum;
  c->mPattern_Highlighted_Font_Volume.SetValue(c->mPattern_Default_Font_Volume.Value() / ratio);
  c->mPattern_Highlighted_Font_Panning.SetValue(c->mPattern_Default_Font_Panning.Value() / ratio);
  c->mPattern_Highlighted_Font_Pitch.SetValue(c->mPattern_Default_Font_Pitch.Value() / ratio);
  c->mPattern_Highlighted_Font_Delay.SetValue(c->mPattern_Default_Font_Delay.Value() / ratio);
  c->mPattern_Highlighted_Font_Global.SetValue(c->mPattern_Default_Font_Global.Value() / ratio);
}

void SkinFixupStep3(TDocumentNode& node) {
  if (TSkinColors* c = SkinColorsOf(node)) {
    // A barely visible step away from the main colours: a channel of 200 becomes about 197.
    c->mAlternate_Main_Back.SetValue(c->mMain_Back.Value() * 0.985f);
    c->mAlternate_Main_Font.SetValue(c->mMain_Font.Value() * 0.985f);
  }
}

void SkinFixupStep4(TDocumentNode& node) {
  if (TSkinColors* c = SkinColorsOf(node)) {
    // Converts a linear amount to an exponential one with a ceiling of 2. An old 1.0 stays 1.0,
    // 0.0 becomes 0.1, and 1.5 would give about 3.16 and is cut to 2. A second pass over a
    // converted value would change it again, so this may run only once per document.
    c->mButtonBevalAmount.SetValue(std::min(std::pow(10.0f, c->mButtonBevalAmount.Value() - 1.0f), 2.0f));
    c->mBodyBevalAmount.SetValue(std::min(std::pow(10.0f, c->mBodyBevalAmount.Value() - 1.0f), 2.0f));
  }
}

void SkinFixupStep5(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  // Saves the full body font colour before the next line blends that font with the body
  // background; in the other order the strong font would start from the faded colour.
  c->mStrong_Body_Font.SetValue(c->mBody_Font.Value());
  c->mBody_Font.SetValue(BlendedColor(c->mBody_Font.Value(), c->mBody_Back.Value(), 0.75f));
  const TColor strong = c->mStrong_Body_Font.Value();
  // Pushes the strong font away from mid-brightness, with 384 about half of 765. A dark (60, 60,
  // 60), sum 180, goes down to 48 per channel; a light (200, 200, 200), sum 600, goes up to 250.
  c->mStrong_Body_Font.SetValue(SkinColorSum(strong) < 384 ? strong / 1.25f : strong * 1.25f);
}

void SkinFixupStep6(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  c->mValueBox_Font_Icons.SetValue(BlendedColor(c->mButton_Font.Value(), c->mValueBox_Back.Value(), 0.75f));
  // The button font was chosen to be read on a button, so its blend may vanish on the value box.
  // Averages of 93 and 80 differ by 13, which is under 20, and the icon colour is then made from
  // the value box's own font. Only brightness is compared, so two different hues of equal
  // brightness count as too close.
  if (std::abs(SkinColorAverage(c->mValueBox_Font_Icons.Value()) - SkinColorAverage(c->mValueBox_Back.Value())) < 20) {
    c->mValueBox_Font_Icons.SetValue(
        BlendedColor(c->mValueBox_Font.Value(), c->mValueBox_Back.Value(), 0.75f));
  }
}

void SkinFixupStep7(TDocumentNode& node) {
  if (TSkinColors* c = SkinColorsOf(node)) {
    c->mMidi_Mapping_Back.SetValue(TColor(255, 0, 0));
    c->mMidi_Mapping_Font.SetValue(TColor(0, 0, 0));
  }
}

void SkinFixupStep8(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  c->mButton_Highlight_Font.SetValue(c->mValueBox_Font.Value());
  const TColor font = c->mButton_Highlight_Font.Value();
  const int fontAverage = SkinColorAverage(font);
  const int backAverage = SkinColorAverage(c->mButton_Back.Value());
  // Wants a brightness distance of at least 100 from the button face, and otherwise moves the font
  // further to the side it is already on. Font 120 on face 80 is doubled to 240; font 60 on face
  // 120 is halved to 30. Equal averages take the brighter way.
  if (std::abs(fontAverage - backAverage) < 100) {
    c->mButton_Highlight_Font.SetValue(fontAverage >= backAverage ? font * 2.0f : font / 2.0f);
  }
}

void SkinFixupStep9(TDocumentNode& node) {
  if (TSkinColors* c = SkinColorsOf(node)) {
    c->mPattern_Mute_State.SetValue(c->mValueBox_Font.Value());
    c->mAutomation_Marker_Diamond.SetValue(c->mValueBox_Font.Value());
  }
}

void SkinFixupStep10(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  // The newer font kinds start out with the plain colours, so that an upgraded theme shows them
  // like ordinary pattern text.
  c->mPattern_Default_Font_Other.SetValue(c->mPattern_Default_Font.Value());
  c->mPattern_Default_Font_DspFx.SetValue(c->mPattern_Default_Font.Value());
  c->mPattern_Highlighted_Font_Other.SetValue(c->mPattern_Highlighted_Font.Value());
  c->mPattern_Highlighted_Font_DspFx.SetValue(c->mPattern_Highlighted_Font.Value());
  // One shared colour between background and default font, used for the highlighted lines too, so
  // unused entries look alike on both.
  const TColor unused = BlendedColor(c->mMain_Back.Value(), c->mPattern_Default_Font.Value(), 0.5f);
  c->mPattern_Default_Font_Unused.SetValue(unused);
  c->mPattern_Highlighted_Font_Unused.SetValue(unused);
}

void SkinFixupStep11(TDocumentNode& node) {
  TSkinColors* c = SkinColorsOf(node);
  if (!c) {
    return;
  }
  const TColor back = c->mMain_Back.Value();
  // The alternate back made by SkinFixupStep3 is within about 4 of the main back, since 1.5% of
  // 255 is 3.8, and passes this test unchanged. Only an alternate that strays further, such as one
  // stored in the file, is replaced.
  if (std::abs(SkinColorAverage(back) - SkinColorAverage(c->mAlternate_Main_Back.Value())) > 16) {
    // Computed from the main back, not from the alternate being replaced. A dark back gets a
    // lighter alternate, 40 giving about 61 per channel; any other gets a darker one, 200 giving
    // 170.
    c->mAlternate_Main_Back.SetValue(SkinColorSum(back) < 195 ? back / 0.65f : back * 0.85f);
    c->mAlternate_Main_Font.SetValue(c->mMain_Font.Value());
  }
}

// Version 0 to 1: the properties become the flat layout.
void AddSkinPropertyLayoutStep(TDocumentTranslator& translator) {
  translator.AddTranslatorStep();
  // The children must leave the group before the next line removes it, or the colours would go
  // with it. From here on, the groups named in the rename table sit directly under the root.
  translator.MoveNode(TString(u"/SkinColors/Property[@name='mpSkinColors']/*"), TString(u"/SkinColors"));
  translator.RemoveNode(TString(u"/SkinColors/Property[@name='mpSkinColors']"));
  // This and the next two changes drop the leading "m", so that the names match
  // kSkinPropertySettings, which the element pass below looks up.
  translator.ChangeAttributeValue(TString(u"//Property[@name='mTextureSet']"), TString(u"name"),
                                  TString(u"TextureSet"));
  translator.ChangeAttributeValue(TString(u"//Property[@name='mButtonBevalAmount']"), TString(u"name"),
                                  TString(u"ButtonBevalAmount"));
  translator.ChangeAttributeValue(TString(u"//Property[@name='mBodyBevalAmount']"), TString(u"name"),
                                  TString(u"BodyBevalAmount"));
  // The table order is the order of the steps here: members are lifted out first, then their
  // group's null entry removes the empty shell.
  for (const TSkinPropertyRename& rename : kSkinPropertyRenames) {
    if (!rename.mOldName) {
      translator.RemoveNode(SkinPropertyPath(TString(u"/SkinColors/"), rename.mNewName));
      continue;
    }
    // Searches at any depth, because the property may still be inside its group. The move that
    // follows selects by the new name, so the rename has to come first.
    translator.ChangeAttributeValue(SkinPropertyPath(TString(u"//"), rename.mOldName), TString(u"name"),
                                    TString(rename.mNewName));
    translator.MoveNode(SkinPropertyPath(TString(u"//"), rename.mNewName), TString(u"/SkinColors"));
  }
  // Our reader knows members by element name only: each property at the root becomes the
  // element of its name (spaces as underscores), so that its value is read rather than passed
  // over. "Fader" becomes "Slider" in the last step.
  for (const char16_t* setting : kSkinPropertySettings) {
    translator.RenameNode(SkinPropertyPath(TString(u"/SkinColors/"), setting), TString(setting));
  }
  // A second pass, because its path only matches properties directly under the root, where the
  // first pass has put them. Group entries have nothing left to rename.
  for (const TSkinPropertyRename& rename : kSkinPropertyRenames) {
    if (rename.mOldName) {
      translator.RenameNode(SkinPropertyPath(TString(u"/SkinColors/"), rename.mNewName),
                            SkinElementNameOfProperty(rename.mNewName));
    }
  }
  // Attached inside the same step as the layout change, before the commit closes it.
  translator.AddPostLoadFixup(&SkinFixupStep1);
  translator.CommitStep();
}

}  // namespace

void RegisterSkinColorsTranslator() {
  const TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
  AddSkinPropertyLayoutStep(*translator);
  // The position in this array fixes which upgrade step a fixup belongs to. Inserting or
  // reordering entries would shift the steps behind them, so a new fixup belongs in a new step
  // after the last one below.
  const TPostLoadFixup fixups[] = {&SkinFixupStep2, &SkinFixupStep3, &SkinFixupStep4, &SkinFixupStep5,
                                   &SkinFixupStep6, &SkinFixupStep7, &SkinFixupStep8, &SkinFixupStep9,
                                   &SkinFixupStep10, &SkinFixupStep11};
  for (const TPostLoadFixup fixup : fixups) {
    translator->AddTranslatorStep();
    translator->AddPostLoadFixup(fixup);
    translator->CommitStep();
  }
  // These renames search at any depth and carry no fixup. The third one completes the path of the
  // old "Slider" property, which the first step turned into a "Fader" element.
  translator->AddTranslatorStep();
  translator->RenameNode(TString(u"//Mute_State"), TString(u"Pattern_Mute_State"));
  translator->RenameNode(TString(u"//SliderBar_Back"), TString(u"Scrollbar"));
  translator->RenameNode(TString(u"//Fader"), TString(u"Slider"));
  translator->CommitStep();
  // The name is that of the root element, the same one the paths above begin with.
  RegisterDocumentTranslator(TString(u"SkinColors"), translator);
}
