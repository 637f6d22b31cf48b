/*
 * Builds the GUI preferences pane from small helpers that append labelled rows to section racks,
 * with the controls bound to observable preference values. The base constructor makes five
 * sections and puts them in one column. The derived constructor runs after it, hides those five
 * and appends its own two sections and a filler to that same column. Both panes go through the
 * same row helpers, so a change to a helper shows in both. Preference singletons are fetched as
 * pointers and tested before use, because an instance may lack one, and the rows that depend on it
 * are then not made.
 */
#include "views/prefs/GuiConfigsView.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/text/Placeholders.h"
#include "base/values/Range.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/prefs/PlayerPrefs.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PanelContainers.h"
#include "views/prefs/PatternEditorPrefs.h"

namespace {

constexpr int kGuiRowHeight = 18;
constexpr int kGuiScalePopUpWidth = 78;
constexpr int kGuiFormatSwitchWidth = 62;
constexpr int kGuiFontPopUpWidth = 62;
constexpr int kGuiSpacingBoxWidth = 48;
constexpr int kGuiRateBoxWidth = 48;
// The frame rate box accepts 5 to 100 and the two spacing boxes accept -2 to 10; these limits go
// into the boxes as ranges, so the preference values themselves are not limited here.
constexpr int kGuiMinimumFrameRate = 5;
constexpr int kGuiMaximumFrameRate = 100;
constexpr int kGuiMinimumSpacing = -2;
constexpr int kGuiMaximumSpacing = 10;
constexpr int kGuiTextSwitchStyle = 0;
constexpr int kGuiFontRowGap = 2;

const char16_t kGuiScaleTooltip[] = u"Set GUI scaling factor: 'Auto' follows the main monitor's DPI settings.";
// The placeholder in this text is replaced when the tooltip passes through GuiText, which
// AddGuiRow does; setting the constant directly on a view would show the raw placeholder.
const char16_t kGuiFrameRateTooltip[] = u"The number of times per second $MProductString updates the screen.";
const char16_t kGuiBlitTooltip[] = u"Try disabling this if you're having problems with multi-monitor setups.";

// Texts written as literals here go through this expansion before they reach a view, so that
// product placeholders can be used in labels and tooltips alike.
TString GuiText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

// The pattern or phrase editor's drag-and-drop tooltip.
TString GuiDragTooltip(const char16_t* editor) {
  // The editor's name is put in the middle of the sentence, so the tooltip has to be composed at
  // run time and cannot be one of the constants that AddGuiRow takes.
  TString text = GuiText(u"Defines the behavior when dragging a selection in the ");
  text += editor;
  text += u":\n'Enabled': content is dragged immediately\n'Disabled': content is not dragged until mouse button "
          u"has been held down for a short while, making it easier to make new selections without worrying "
          u"about accidental dragging";
  return text;
}

// The title is inserted as the section's first child, so rows added later by the helpers appear
// below it.
TPtr<TUniformedColumnRack> NewGuiSection(const char16_t* title) {
  TPtr<TUniformedColumnRack> rack = NewSectionRack();
  rack->SetSpacing(4, 0);
  rack->InsertChild(NewDescriptionTextView(GuiText(title)).Get(), rack->ChildCount());
  return rack;
}

// Appends the row at the end of the rack, so the order of calls is the order on screen. A null
// tooltip leaves the row's tooltip untouched. Callers pass a temporary pointer's raw value, which
// stays valid until the whole call expression has ended.
void AddGuiRow(TView& rack, TView* row, const char16_t* tooltip) {
  if (tooltip) {
    row->SetTooltip(GuiText(tooltip));
  }
  rack.InsertChild(row, rack.ChildCount());
}

// Takes the preference by address so that a null can stand for a missing preference document: the
// row is then skipped and callers need no test of their own.
void AddGuiSwitch(TView& rack, TObservableBaseType<bool>* value, const char16_t* label,
                  const char16_t* tooltip = nullptr) {
  if (value) {
    AddGuiRow(rack, NewLabelledSwitch(*value, GuiText(label)).Get(), tooltip);
  }
}

// "Instant drag & drop" with the tooltip naming the editor it acts in.
void AddGuiDragSwitch(TView& rack, TPatternEditorPrefs& pattern, const char16_t* editor) {
  TPtr<TView> pair = NewLabelledSwitch(pattern.mInstantDragAndDropInPatternEditor, GuiText(u"Instant drag & drop"));
  // The composed tooltip is set here directly, because AddGuiRow would need it as a constant
  // character array.
  pair->SetTooltip(GuiDragTooltip(editor));
  rack.InsertChild(pair.Get(), rack.ChildCount());
}

void AddGuiSpacer(TView& rack) { rack.AddEmptyView({6, 6}); }

// Scaling, frame rate and rendering mode: the same in the toolkit's and the product's pane
// but for the last label.
void AddGuiDisplayRows(TView& rack, const char16_t* blitLabel) {
  // Without this preference object the scaling, frame rate and rendering rows are left out
  // together, since they all bind to it.
  TGraphPortPrefs* port = TGraphPortPrefs::Instance();
  if (!port) {
    return;
  }
  TPtr<TPopUpMenu> scale = new TPopUpMenu(&port->mUIScaleFactor);
  scale->SetSize(kGuiScalePopUpWidth, kGuiRowHeight);
  scale->SetTooltip(GuiText(kGuiScaleTooltip));
  // A label width of -1 lets the pair take the width of its text, where a positive number would
  // set it.
  AddGuiRow(rack, TPtr<TViewPair>(new TViewPair(GuiText(u"User interface scaling"), scale.Get(), -1)).Get(), nullptr);

  // Switch, number box and unit text form one row: the switch goes in at index 0 and the other two
  // are appended, which gives "Limit frame rate to", the box, "fps". The tooltip is set on the row
  // as a whole.
  TPtr<TRowRack> rate = new TRowRack();
  rate->SetMargins(0, 0, 0, 0);
  rate->SetSpacing(4, 0);
  rate->InsertChild(NewLabelledSwitch(port->mApplyFrameRate, GuiText(u"Limit frame rate to")).Get(), 0);
  TPtr<TValueBox<int>> box =
      new TValueBox<int>(&port->mMaxFrameRate, TRange<int>(kGuiMinimumFrameRate, kGuiMaximumFrameRate));
  box->SetSize(kGuiRateBoxWidth, kGuiRowHeight);
  // The condition is evaluated after this function has returned, so it captures the address of the
  // preference by value and no local by reference. The preference object must therefore live at
  // least as long as the box.
  TObservableBaseType<bool>* apply = &port->mApplyFrameRate;
  box->SetEnableCondition([apply] { return apply->Value(); });
  rate->InsertChild(box.Get(), rate->ChildCount());
  rate->InsertChild(TPtr<TTextView>(new TTextView(GuiText(u"fps"), 1, 0, 0)).Get(), rate->ChildCount());
  AddGuiRow(rack, rate.Get(), kGuiFrameRateTooltip);

  AddGuiSwitch(rack, &port->mCompatibilityBlitMode, blitLabel, kGuiBlitTooltip);
}

// Line number format and the font row of the pattern and phrase editors.
void AddGuiPatternTextRows(TView& rack, TPatternEditorPrefs& pattern) {
  // Both the pattern and the phrase editor sections bind to these same preferences, so a format,
  // font or spacing chosen in one pane applies to the other editor as well.
  TPtr<TSwitchButton<bool>> format = new TSwitchButton<bool>(&pattern.mPatternNrFormatIsHex, kGuiTextSwitchStyle);
  format->SetTexts(GuiText(u"Hex"), GuiText(u"Dec"));
  format->SetSize(kGuiFormatSwitchWidth, kGuiRowHeight);
  AddGuiRow(rack, TPtr<TViewPair>(new TViewPair(GuiText(u"Line number format "), format.Get(), -1)).Get(), nullptr);
  AddGuiSpacer(rack);

  TPtr<TRowRack> font = new TRowRack();
  font->SetMargins(0, 0, 0, 0);
  font->SetSpacing(kGuiFontRowGap, 0);
  TPtr<TPopUpMenu> size = new TPopUpMenu(&pattern.mPatternFont);
  size->SetSize(kGuiFontPopUpWidth, kGuiRowHeight);
  // The labels share what the controls leave of the section's width, each no wider than its
  // text: the first takes its text's width, the others split the rest.
  int labelRoom = kDescriptionTextWidth - kGuiFontPopUpWidth - 2 * kGuiSpacingBoxWidth - 2 * kGuiFontRowGap;
  // Captures labelRoom by reference on purpose: the value is recalculated after the first call,
  // and the two later calls must see the new one. The pair is first built at its text's own width
  // and rebuilt with labelRoom as label width if the text turns out wider, so short labels are not
  // stretched.
  const auto labelled = [&](const char16_t* label, TView* control, const char16_t* tooltip) {
    TPtr<TViewPair> pair = new TViewPair(GuiText(label), control, -1);
    if (pair->Label()->Width() > labelRoom) {
      pair = new TViewPair(GuiText(label), control, labelRoom);
    }
    if (tooltip) {
      pair->SetTooltip(GuiText(tooltip));
    }
    font->InsertChild(pair.Get(), font->ChildCount());
  };
  // Returns an owning pointer; at the calls below the temporary keeps the box alive until
  // labelled() has put it into a pair.
  const auto spacingBox = [](TObservableBaseType<int>& value) {
    TPtr<TValueBox<int>> box = new TValueBox<int>(&value, TRange<int>(kGuiMinimumSpacing, kGuiMaximumSpacing));
    box->SetSize(kGuiSpacingBoxWidth, kGuiRowHeight);
    return box;
  };
  labelled(u"Font size ", size.Get(), nullptr);
  // The first child is a pair of label and pop-up, so the pop-up's width is added back and just
  // the label's share is taken off. With a labelRoom of 138 and a first pair of 120 that holds the
  // 62 wide pop-up, the label used 58, and each of the two remaining labels gets (138 - 120 + 62)
  // / 2 = 40.
  labelRoom = (labelRoom - font->ChildAt(0)->Width() + size->Width()) / 2;
  labelled(u"H-Spacing ", spacingBox(pattern.mPatternHSpacing).Get(), u"Horizontal line spacing.");
  labelled(u"V-Spacing ", spacingBox(pattern.mPatternVSpacing).Get(), u"Vertical line spacing.");
  AddGuiRow(rack, font.Get(), nullptr);
}

// This and the next two functions return the address of the preference rather than its value, so
// that the switch can bind to it, and null without the owning object, which AddGuiSwitch takes as
// "no row".
TObservableBaseType<bool>* GuiTooltipsPref() {
  TBaseViewsPrefs* views = TBaseViewsPrefs::Instance();
  return views ? &views->mShowTooltips : nullptr;
}

TObservableBaseType<bool>* GuiWarpPref() {
  TBaseViewsPrefs* views = TBaseViewsPrefs::Instance();
  return views ? &views->mWarpCursorOnDrag : nullptr;
}

TObservableBaseType<bool>* GuiEffectsPref() {
  TGraphPortPrefs* port = TGraphPortPrefs::Instance();
  return port ? &port->mVisualEffects : nullptr;
}

void AddGuiCommonRows(TView& rack) {
  AddGuiSwitch(rack, GuiTooltipsPref(), u"Show tooltips");
  AddGuiSwitch(rack, GuiWarpPref(), u"Mouse warping (disable for tablet pens)");
  AddGuiSwitch(rack, GuiEffectsPref(), u"GUI effects & animations");
  AddGuiSpacer(rack);
}

// The width comes from a finished section, so this has to be called after that section's rows are
// in; the height is the full pane height and does not depend on the content.
void SizeGuiColumn(TDynamicColumnLayoutView& column, const TView& widest) {
  column.SetSize(widest.Width(), TPreferencePaneView::kHeight);
}

}  // namespace

TKorvaneGuiConfigsView::TKorvaneGuiConfigsView()
    : TTitledPreferencePaneView(u"GUI Preferences", u"GUI", u"Icons/PrefsGui.bmp") {
  SetSize(kWidth, kHeight);
  // Each of these four pointers may be null. A section is still made with its title in that case,
  // but without the rows that need the missing object.
  TPatternEditorPrefs* pattern = TPatternEditorPrefs::Instance();
  TPlayerPrefs* player = TPlayerPrefs::Instance();
  TBaseViewsPrefs* views = TBaseViewsPrefs::Instance();
  TKorvaneSongViewsPrefs* song = TKorvaneSongViewsPrefs::Instance();

  mpGlobal = NewGuiSection(u"Global");
  AddGuiCommonRows(*mpGlobal);
  AddGuiDisplayRows(*mpGlobal, u"More compatible GFX rendering (might be slower)");

  mpPatternEditor = NewGuiSection(u"Pattern Editor");
  if (pattern) {
    AddGuiSwitch(*mpPatternEditor, &pattern->mSingleClickNavigationInPatternEditor,
                 u"Single click to set cursor in edit mode",
                 u"When enabled, a single click moves insert cursor. When disabled, a double click is needed.");
    AddGuiDragSwitch(*mpPatternEditor, *pattern, u"pattern editor");
    AddGuiSwitch(*mpPatternEditor, &pattern->mHideZeroPatternEffects, u"Hide 0's in effect columns");
    AddGuiSwitch(*mpPatternEditor, &pattern->mShowPreviousAndNextPattern, u"View multiple patterns continuously",
                 u"Displays adjacent patterns above and below the currently edited one in the pattern editor.");
    AddGuiSwitch(*mpPatternEditor, &pattern->mSyntaxHighlightingInPattern,
                 u"Syntax highlighting (color-code FX commands)");
    AddGuiPatternTextRows(*mpPatternEditor, *pattern);
  }

  mpPatternSequencer = NewGuiSection(u"Pattern Sequencer");
  AddGuiSwitch(*mpPatternSequencer, player ? &player->mDetachSequencerWithPatternFollow : nullptr,
               u"Separate edit & play positions (with pattern follow disabled)",
               u"Allows editing of a different pattern than the currently playing one.");

  mpEnvelopes = NewGuiSection(u"Envelopes");
  AddGuiSwitch(*mpEnvelopes, views ? &views->mCreateEnvelopePointsWithSingleClicks : nullptr,
               u"Single click to create new points (hold Shift to select)",
               u"When disabled, a double click is required to create a new envelope point.");

  mpScopes = NewGuiSection(u"Scopes");
  if (song) {
    // The two switches sit in a rack of their own, because the section's spacing would otherwise
    // apply between them; here margins and spacing are zero and they stand close together.
    TPtr<TUniformedColumnRack> switches = new TUniformedColumnRack();
    switches->SetMargins(0, 0, 0, 0);
    switches->SetSpacing(0, 0);
    AddGuiSwitch(*switches, &song->mShowTrackNamesInScopes, u"Show track names");
    AddGuiSwitch(*switches, &song->mShowTrackColorsInScopes, u"Show track color blends");
    mpScopes->InsertChild(switches.Get(), mpScopes->ChildCount());
  }
  // Set after the switches are in, because the fixed length is read from the width the section has
  // at this moment.
  mpScopes->SetSizePolicy(
      TPtr<TSizePolicy>(new TSizePolicy(new TFixedLength(mpScopes->Width()), new TDynamicLength(0, -1))).Get());

  mpColumn = NewColumnLayout();
  // The order in this list is the order of the sections in the column, from top to bottom.
  for (TUniformedColumnRack* section : {mpGlobal.Get(), mpPatternEditor.Get(), mpPatternSequencer.Get(),
                                        mpEnvelopes.Get(), mpScopes.Get()}) {
    mpColumn->InsertChild(section, mpColumn->ChildCount());
  }
  InsertChild(mpColumn.Get(), ChildCount());
  SizeGuiColumn(*mpColumn, *mpGlobal);
}

TLumboGuiConfigsView::TLumboGuiConfigsView(TObservableBaseType<bool>* alwaysStartInCompactMode) {
  // The base constructor has already built and inserted these sections. They are hidden and not
  // removed, so the base class accessors still refer to live views.
  for (TUniformedColumnRack* section : {&GlobalSection(), &PatternEditorSection(), &PatternSequencerSection(),
                                        &EnvelopesSection(), &ScopesSection()}) {
    section->SetVisible(false);
  }
  mpGeneral = NewGuiSection(u"General");
  // The preference is handed in by the caller; when it is null, the spacer goes together with the
  // switch, so no gap is left under the title.
  if (alwaysStartInCompactMode) {
    AddGuiSwitch(*mpGeneral, alwaysStartInCompactMode, u"Always start in compact mode");
    AddGuiSpacer(*mpGeneral);
  }
  AddGuiCommonRows(*mpGeneral);
  AddGuiDisplayRows(*mpGeneral, u"More compatible GFX updates (might be slower)");

  mpPhraseEditor = NewGuiSection(u"Phrase Editor");
  if (TPatternEditorPrefs* pattern = TPatternEditorPrefs::Instance()) {
    AddGuiDragSwitch(*mpPhraseEditor, *pattern, u"phrase editor");
    AddGuiSpacer(*mpPhraseEditor);
    AddGuiSwitch(*mpPhraseEditor, &pattern->mHideZeroPatternEffects, u"Hide 0's in effect columns");
    AddGuiSwitch(*mpPhraseEditor, &pattern->mSyntaxHighlightingInPattern,
                 u"Syntax highlighting (color-code FX commands)");
    AddGuiSpacer(*mpPhraseEditor);
    AddGuiPatternTextRows(*mpPhraseEditor, *pattern);
  }

  // The new sections are appended behind the five hidden ones, and the filler comes last.
  TDynamicColumnLayoutView& column = Column();
  column.InsertChild(mpGeneral.Get(), column.ChildCount());
  column.InsertChild(mpPhraseEditor.Get(), column.ChildCount());
  column.InsertChild(NewFillerSectionRack().Get(), column.ChildCount());
  // The base constructor sized the column after the Global section, which is hidden now, so the
  // width is taken again from the General section.
  SizeGuiColumn(column, *mpGeneral);
}
