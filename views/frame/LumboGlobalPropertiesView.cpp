/*
 * Builds and runs the bar that shows and edits the global settings of the song's selected
 * instrument: a control row on top and a panel of macro knobs beneath it. Controls hold no
 * settings of their own: each is bound to a linked value whose getter and setter are methods of
 * the bar, and those go through Properties() to the instrument selected at that moment. Change
 * notifiers on some of these values keep dependent state in step, such as the macro panel's
 * visibility and which boxes are enabled. The constructor builds the parts first, then attaches
 * the notifiers, then applies the starting state by hand. The rest reads the master track's levels
 * for the meter, makes the help menu and imports Scala tunings through an asynchronous file
 * dialog.
 */
#include "views/frame/LumboGlobalPropertiesView.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/log/Log.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/SentinelValueConverter.h"
#include "dsp/converters/ValueConverter.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "views/devices/AudioMeterView.h"
#include "views/frame/CpuMeterView.h"
#include "views/frame/NoteScalePopup.h"
#include "views/instrument/macros/InstrumentMacroKnobView.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <cmath>

#ifndef LUMBO_HELP_QUICKSTART_URL
// The build can define these addresses itself; the guards then leave its definition in place. They
// must be string literals, because the menu code below tests their first character with a plain
// dereference.
#define LUMBO_HELP_QUICKSTART_URL ""
#endif
#ifndef LUMBO_HELP_TUTORIALS_URL
#define LUMBO_HELP_TUTORIALS_URL ""
#endif
#ifndef LUMBO_HELP_FORUM_URL
#define LUMBO_HELP_FORUM_URL ""
#endif
#ifndef LUMBO_MTS_ESP_HELP_URL
#define LUMBO_MTS_ESP_HELP_URL ""
#endif

namespace {

constexpr int kSpacerLarge = 12;
constexpr int kSpacerSmall = 6;
constexpr int kControlHeight = 18;
constexpr int kPresetChooserMinimumWidth = 260;
constexpr int kPresetChooserHeight = 37;
constexpr int kScaleKeyWidth = 43;
constexpr int kScalingTextWidth = 44;
constexpr int kQuantizeWidth = 96;
constexpr int kMonoWidth = 42;
constexpr int kGlideWidth = 54;
constexpr int kValueBoxWidth = 70;
constexpr int kOutputMeterWidth = 16;
constexpr int kButtonSize = 18;
constexpr int kMacroKnobKind = 0;
constexpr int kMacroSpacing = 6;
constexpr const char16_t* kQuickstartFileName = u"Lumbo Quickstart.pdf";

// Makes a new policy object on each call, so no two views are handed the same one.
TLengthPolicy* Flexible() { return new TDynamicLength(0, -1); }

// Fixes the view's size to its current one.
void FixSize(TView& view) { view.SetLengthPolicies(new TFixedLength(view.Width()), new TFixedLength(view.Height())); }

// Sizes a layout to its content and fixes it there.
void FixToContent(TDynamicLayoutView& layout) {
  // Measures what the layout holds at this moment, so call it after the last child is appended. A
  // child added later would not widen the fixed size.
  const TPointT<int> content = layout.ContentSize();
  layout.SetSize(content.mX, content.mY);
  layout.SetLengthPolicies(new TFixedLength(content.mX), new TFixedLength(content.mY));
}

// The returned pointer keeps the row alive while it is filled. Callers often pass a temporary
// straight to AppendChildView, so they rely on the parent keeping its own reference once the
// statement ends.
TPtr<TDynamicRowLayoutView> NewRow(int spacing) {
  TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
  row->SetSpacing(spacing);
  row->SetVerticalAlignment(4);
  return row;
}

TPtr<TDynamicColumnLayoutView> NewColumn(int spacing) {
  TPtr<TDynamicColumnLayoutView> column(new TDynamicColumnLayoutView());
  column->SetSpacing(spacing);
  return column;
}

// A view wrapped in a row with the given margins.
TPtr<TDynamicRowLayoutView> Wrapped(TView* view, int left, int right, int top, int bottom) {
  // The margins count in the content size, so they shift a picture by a pixel or two against its
  // neighbour without changing the picture's own size. An 18 pixel high view with a top margin of
  // 1 gives a row 19 high.
  TPtr<TDynamicRowLayoutView> row = NewRow(0);
  row->SetMargins(left, right, top, bottom);
  AppendChildView(*row, view);
  FixToContent(*row);
  return row;
}

// A skin without the picture shows none.
TRecolorableBitmap* LoadIcon(const char16_t* path) {
  // The result can be null. The toggles test it before setting their pictures, while the bitmap
  // views take it as it is and are then asked whether they are unsized.
  return TBitmapCache::FindRecolorableBitmap<TLumboGlobalPropertiesView, 0>(TString(path));
}

TPtr<TBitmapView> NewBitmapView(const char16_t* path, int width, int height) {
  // A width of 0 means the picture's own size. The badge passes 0 by 0: with a picture it keeps
  // that picture's size, without one it collapses to nothing. The help and preferences buttons
  // pass 18 by 18 and get that size in both cases, so they keep their place in the column.
  TPtr<TBitmapView> view(new TBitmapView(LoadIcon(path)));
  if (view->IsUnsized() || width > 0) {
    view->SetSize(width, height);
  }
  FixSize(*view);
  return view;
}

// Does nothing for an empty address, so menu actions can call it without a test of their own.
void OpenAddress(const char* address) {
  if (*address) {
    OpenUrlInBrowser(TString(address));
  }
}

}  // namespace

// ---- construction

TLumboGlobalPropertiesView::TLumboGlobalPropertiesView(TKorvaneSong* song, TRevealParameter revealParameter,
                                                       std::function<bool()> editorShown,
                                                       std::function<void(bool)> requestEditorShown,
                                                       const TDoor<TEngineLoad>& load)
    : mpSong(song),
      mLoad(load),
      mRevealParameter(revealParameter),
      mEditorShown(std::move(editorShown)),
      mRequestEditorShown(std::move(requestEditorShown)) {
  mpMainColumn = new TDynamicColumnLayoutView();
  mpMainColumn->SetBackgroundStyle(15);
  mpMainColumn->SetSpacing(2);

  mpControlRow = new TDynamicRowLayoutView();
  mpControlRow->SetBackgroundStyle(16);
  mpControlRow->SetVerticalAlignment(4);
  mpControlRow->SetMargins(6, 6, 6, 6);
  BuildControlRow();
  // The height is taken after BuildControlRow has filled the row; measured earlier it would miss
  // the controls. The width stays flexible so that the row can follow the bar.
  const TPointT<int> content = mpControlRow->ContentSize();
  mpControlRow->SetLengthPolicies(Flexible(), new TFixedLength(content.mY));
  AppendChildView(*mpMainColumn, mpControlRow.Get());

  mpMacroPanel = new TDynamicColumnLayoutView();
  mpMacroPanel->SetBackgroundStyle(12);
  mpMacroPanel->SetMargins(6, 6, 6, 6);
  BuildMacroPanel();
  AppendChildView(*mpMainColumn, mpMacroPanel.Get());

  // This first size still counts the macro panel, which is hidden further down if the instrument
  // says so. OnResized uses the main column, so the column has to exist before the bar is given a
  // size.
  const TPointT<int> size = mpMainColumn->ContentSize();
  SetSize(size.mX, size.mY);
  InsertChild(mpMainColumn.Get(), 0);

  // Notifiers, each on code 3 only.
  auto* anyMapped = new TConstLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::AnyMacroMapped});
  mpAnyMacroMappedValue = anyMapped;
  anyMapped->AddDidChangeNotifier<&TLumboGlobalPropertiesView::OnMarkerChanged>(this);
  mpMacrosVisibleValue->AddDidChangeNotifier<&TLumboGlobalPropertiesView::ApplyMacroPanelVisibility>(this);
  // The list was filled by BuildScaleColumn while the control row was built. That is why the
  // notifiers are attached after the building and not before.
  for (TObservable* value : mScaleStateValues) {
    value->AddDidChangeNotifier<&TLumboGlobalPropertiesView::UpdateScaleKeyEnabled>(this);
  }
  mpEditorShownValue->AddDidChangeNotifier<&TLumboGlobalPropertiesView::ApplyEditorVisibilityToKnobs>(this);
  mpMonophonicValue->AddDidChangeNotifier<&TLumboGlobalPropertiesView::OnMonophonicChanged>(this);

  // Notifiers report later changes, so the starting state is applied by hand from here on. The
  // content height is stored before ApplyMacroPanelVisibility runs, because that method compares
  // against it.
  mMacrosMarker = AnyMacroMapped();
  mpMacrosToggle->SetButtonsHighlight(mMacrosMarker);
  mLastContentHeight = ContentHeight();
  ApplyMacroPanelVisibility();
  ApplyEditorVisibilityToKnobs();
  UpdateScaleKeyEnabled();
  mpGlideBox->SetEnabled(Monophonic());
  OnSkinChanged();
}

// Mirrors the notifiers the constructor attaches, one removal for each addition. A notifier added
// there needs its removal here with the same method and receiver.
TLumboGlobalPropertiesView::~TLumboGlobalPropertiesView() {
  // The linked values die with the bar; the notifiers go first.
  mpAnyMacroMappedValue->RemoveDidChangeNotifier<&TLumboGlobalPropertiesView::OnMarkerChanged>(this);
  mpMacrosVisibleValue->RemoveDidChangeNotifier<&TLumboGlobalPropertiesView::ApplyMacroPanelVisibility>(this);
  for (TObservable* value : mScaleStateValues) {
    value->RemoveDidChangeNotifier<&TLumboGlobalPropertiesView::UpdateScaleKeyEnabled>(this);
  }
  mpEditorShownValue->RemoveDidChangeNotifier<&TLumboGlobalPropertiesView::ApplyEditorVisibilityToKnobs>(
      this);
  mpMonophonicValue->RemoveDidChangeNotifier<&TLumboGlobalPropertiesView::OnMonophonicChanged>(this);
}

// The spacer is a square, so its height counts in the row too. At 12 or 6 pixels it stays below
// the 37 of the preset chooser and does not make the row taller.
void TLumboGlobalPropertiesView::AddSpacer(int size) {
  TPtr<TView> spacer(new TView());
  spacer->SetSize(size, size);
  FixSize(*spacer);
  AppendChildView(*mpControlRow, spacer.Get());
}

// Storing the icon in mpIcons does two jobs: OnSkinChanged recolours the icons it finds there, and
// the list's reference keeps the view alive after the local pointer goes, which makes the returned
// raw pointer usable. An icon without a picture takes no room.
TRecolorableBitmapView* TLumboGlobalPropertiesView::NewIcon(const char16_t* path) {
  TPtr<TRecolorableBitmapView> icon(new TRecolorableBitmapView(LoadIcon(path)));
  if (icon->IsUnsized()) {
    icon->SetSize(0, 0);
  }
  FixSize(*icon);
  mpIcons.push_back(icon);
  return icon.Get();
}

// Children are appended from left to right, with spacers between the groups, so the order of the
// calls is the order on screen. Several calls also set members that the constructor uses right
// afterwards, such as the linked values it attaches notifiers to.
void TLumboGlobalPropertiesView::BuildControlRow() {
  // 1. Logo group.
  TPtr<TDynamicRowLayoutView> logo = NewRow(0);
  logo->SetMargins(6, 2, 0, 0);
  AppendChildView(*logo, NewBitmapView(u"Logos/Badge.png", 0, 0).Get());
  TPtr<TDynamicColumnLayoutView> logoColumn = NewColumn(-1);
  logoColumn->SetMargins(2, 2, 2, 2);
  // The logo is kept out of mpIcons because OnSkinChanged paints it in the skin's strong font
  // colour, not in the body colour the icons get.
  mpProductLogo = new TRecolorableBitmapView(LoadIcon(u"Logos/Lumbo.png"));
  if (mpProductLogo->IsUnsized()) {
    mpProductLogo->SetSize(0, 0);
  }
  FixSize(*mpProductLogo);
  mpProductLogo->SetTooltip(ExpandProductPlaceholders(u"$M: a sample-based instrument."));
  AppendChildView(*logoColumn, mpProductLogo.Get());
  FixToContent(*logoColumn);
  AppendChildView(*logo, logoColumn.Get());
  FixToContent(*logo);
  AppendChildView(*mpControlRow, logo.Get());
  AddSpacer(kSpacerLarge);

  // 3. The two toggles.
  TPtr<TDynamicColumnLayoutView> toggles = NewColumn(1);
  // The button reads and writes the instrument's own setting through this pair of methods. The
  // value is also kept in a member so that the constructor can watch it: the panel then follows a
  // click as well as a change made elsewhere or a switch to another instrument.
  auto* macrosVisible = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::MacrosVisible},
                                                   {this, &TLumboGlobalPropertiesView::SetMacrosVisible});
  mpMacrosVisibleValue = macrosVisible;
  mpMacrosToggle = new TSwitchButton<bool>(macrosVisible, 5);
  mpMacrosToggle->SetTexts(TString(u"Macros"), TString(u"Macros"));
  if (TRecolorableBitmap* icon = LoadIcon(u"Icons/Instrument_Macros.bmp")) {
    mpMacrosToggle->SetButtonBitmaps(icon, icon, false);
  }
  mpMacrosToggle->SetTooltip(ExpandProductPlaceholders(u"Toggle visibility of instrument macro parameters."));
  mpMacrosToggle->SetSize(kToggleWidth, kToggleHeight);
  FixSize(*mpMacrosToggle);
  AppendChildView(*toggles, mpMacrosToggle.Get());

  // Unlike the macros toggle, a click here changes no setting of the instrument.
  // RequestEditorShown passes the wish to the owner, and the button goes on showing what
  // IsEditorShown reports.
  auto* shown = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::IsEditorShown},
                                           {this, &TLumboGlobalPropertiesView::RequestEditorShown});
  mpEditorShownValue = shown;
  mpEditorToggle = new TSwitchButton<bool>(shown, 5);
  mpEditorToggle->SetTexts(TString(u"Editor"), TString(u"Editor"));
  TRecolorableBitmap* up = LoadIcon(u"Icons/ArrowUpBig.bmp");
  TRecolorableBitmap* down = LoadIcon(u"Icons/ArrowDownBig.bmp");
  // Both arrows are needed, since each stands for one of the two states. If either is absent the
  // button keeps just its text.
  if (up && down) {
    mpEditorToggle->SetButtonBitmaps(up, down, false);
  }
  mpEditorToggle->SetTooltip(ExpandProductPlaceholders(u"Toggle visibility of the instrument editor."));
  mpEditorToggle->SetSize(kToggleWidth, kToggleHeight);
  FixSize(*mpEditorToggle);
  AppendChildView(*toggles, mpEditorToggle.Get());
  FixToContent(*toggles);
  AppendChildView(*mpControlRow, toggles.Get());
  AddSpacer(kSpacerLarge);

  // 5. The instrument preset chooser.
  TPtr<TDynamicRowLayoutView> chooserRow = NewRow(0);
  TPtr<TView> chooser(new TBigInstrumentPresetChooserView(mpSong.Get()));
  chooser->SetSize(kPresetChooserMinimumWidth, kPresetChooserHeight);
  // The chooser takes the spare width of the control row but does not go below 260 pixels. The row
  // around it gets the same kind of policy further down; a fixed width there would hold the
  // chooser at its minimum.
  chooser->SetLengthPolicies(new TDynamicLength(kPresetChooserMinimumWidth, -1),
                             new TFixedLength(kPresetChooserHeight));
  AppendChildView(*chooserRow, chooser.Get());
  const TPointT<int> chooserContent = chooserRow->ContentSize();
  chooserRow->SetLengthPolicies(new TDynamicLength(chooserContent.mX, -1), new TFixedLength(chooserContent.mY));
  AppendChildView(*mpControlRow, chooserRow.Get());
  AddSpacer(kSpacerLarge);

  AppendChildView(*mpControlRow, BuildScaleColumn().Get());
  AddSpacer(kSpacerSmall);
  AppendChildView(*mpControlRow, BuildTriggerColumn().Get());
  AddSpacer(kSpacerSmall);
  AppendChildView(*mpControlRow, BuildLevelColumn().Get());
  AddSpacer(kSpacerSmall);
  AppendChildView(*mpControlRow, BuildMeterRow().Get());
  AddSpacer(kSpacerSmall);
  AppendChildView(*mpControlRow, BuildButtonColumn().Get());
}

TPtr<TView> TLumboGlobalPropertiesView::BuildScaleColumn() {
  TPtr<TDynamicColumnLayoutView> column = NewColumn(1);
  TPtr<TDynamicRowLayoutView> keyRow = NewRow(0);
  AppendChildView(*keyRow, Wrapped(NewIcon(u"Icons/Instrument_Scaling.bmp"), 1, 0, 0, 0).Get());
  TPtr<TTextView> caption(new TTextView(TString(u"Scaling"), 1, 0, 0));
  caption->SetSize(kScalingTextWidth, kControlHeight);
  FixSize(*caption);
  AppendChildView(*keyRow, caption.Get());
  TPtr<TView> spring(new TView());
  spring->SetSize(0, 0);
  // An empty view that soaks up the free width between the caption and the key menu, which pushes
  // the menu to the right edge of the row.
  spring->SetLengthPolicies(Flexible(), new TFixedLength(0));
  AppendChildView(*keyRow, spring.Get());
  auto* key = new TLinkedViewValue<int>(this, {this, &TLumboGlobalPropertiesView::ScaleKey},
                                        {this, &TLumboGlobalPropertiesView::SetScaleKey});
  mpScaleKeyPopUp = new TPopUpMenu(key);
  std::vector<TString> keys;
  // The position in this list is the key number stored in the instrument, so the order matters: 0
  // is C, 3 is D# and 9 is A. Reordering the names would change what existing instruments show.
  for (const char* name : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}) {
    keys.push_back(TString(name));
  }
  mpScaleKeyPopUp->SetItems(keys);
  mpScaleKeyPopUp->SetTooltip(ExpandProductPlaceholders(u"Key for the instrument's scale."));
  mpScaleKeyPopUp->SetSize(kScaleKeyWidth, kControlHeight);
  FixSize(*mpScaleKeyPopUp);
  AppendChildView(*keyRow, mpScaleKeyPopUp.Get());

  auto* mtsEsp = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::MtsEspTuning},
                                            {this, &TLumboGlobalPropertiesView::SetMtsEspTuning});
  auto* tuningLoaded = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::TuningLoaded},
                                                  {this, &TLumboGlobalPropertiesView::SetTuningLoaded});
  auto* tuningName = new TConstLinkedViewValue<TString>(this, {this, &TLumboGlobalPropertiesView::TuningName});
  auto* scale = new TLinkedViewValue<int>(this, {this, &TLumboGlobalPropertiesView::Scale},
                                          {this, &TLumboGlobalPropertiesView::SetScale});
  // These are the values whose changes make UpdateScaleKeyEnabled run. The tuning's name stays
  // out, because whether a tuning is loaded is judged by its entries and not by its name.
  mScaleStateValues = {mtsEsp, tuningLoaded, key, scale};
  mpScalePopUp = new TNoteScalePopUpMenu(mtsEsp, tuningLoaded, tuningName, [this] { ImportScalaTuning(); }, scale);
  mpScalePopUp->mShowNoMasterNotice = [] {
    TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
    if (!prefs || !prefs->mMtsEspMasterNoticePending.Value()) {
      return;
    }
    // Cleared before the message is shown, so a further call finds nothing pending and the notice
    // does not come up again until the preference is set anew. Without the preferences there is no
    // notice at all.
    prefs->mMtsEspMasterNoticePending = false;
    const TString address(LUMBO_MTS_ESP_HELP_URL);
    const TString where = address.IsEmpty() ? TString(u"the MTS-ESP documentation") : address;
    ShowInfoMessage(TString(u"No MTS-ESP master application or plugin is running.\n\nPlease start a master app or "
                            u"have a look at ") +
                        where + TString(u" for instructions on how to use MTS-ESP tuning."),
                    TString(u"No MTS ESP Master running"));
  };
  mpScalePopUp->SetSize(kScalePopUpWidth, kControlHeight);
  // The key row is made as wide as the scale menu so that the two line up. The menu therefore has
  // to be created and sized before the row can be fixed, although it is appended below the row.
  const int keyRowWidth = mpScalePopUp->Width();
  keyRow->SetSize(keyRowWidth, kControlHeight);
  keyRow->SetLengthPolicies(new TFixedLength(keyRowWidth), new TFixedLength(kControlHeight));
  AppendChildView(*column, keyRow.Get());
  FixSize(*mpScalePopUp);
  AppendChildView(*column, mpScalePopUp.Get());
  FixToContent(*column);
  return column;
}

TPtr<TView> TLumboGlobalPropertiesView::BuildTriggerColumn() {
  TPtr<TDynamicColumnLayoutView> column = NewColumn(1);
  TPtr<TDynamicRowLayoutView> quantizeRow = NewRow(0);
  AppendChildView(*quantizeRow, Wrapped(NewIcon(u"Icons/Instrument_Quantize.bmp"), 1, 0, 1, 0).Get());
  auto* quantize = new TLinkedViewValue<int>(this, {this, &TLumboGlobalPropertiesView::Quantize},
                                             {this, &TLumboGlobalPropertiesView::SetQuantize});
  mpQuantizePopUp = new TPopUpMenu(quantize);
  // The position is the stored quantize mode: 0 is None, 1 Line, 2 Beat and 3 Bar. SetQuantize
  // passes the index on unchanged, so a new mode must not be put between the existing ones.
  mpQuantizePopUp->SetItems({TString(u"None"), TString(u"Line"), TString(u"Beat"), TString(u"Bar")});
  mpQuantizePopUp->mSeparatorAfterFirst = true;
  mpQuantizePopUp->SetTooltip(ExpandProductPlaceholders(u"Instrument's trigger quantization level."));
  mpQuantizePopUp->SetSize(kQuantizeWidth, kControlHeight);
  FixSize(*mpQuantizePopUp);
  AppendChildView(*quantizeRow, mpQuantizePopUp.Get());
  FixToContent(*quantizeRow);
  AppendChildView(*column, quantizeRow.Get());

  TPtr<TDynamicRowLayoutView> monoRow = NewRow(0);
  AppendChildView(*monoRow, Wrapped(NewIcon(u"Icons/Instrument_Legato.bmp"), 1, 0, 1, 0).Get());
  auto* mono = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::Monophonic},
                                          {this, &TLumboGlobalPropertiesView::SetMonophonic});
  mpMonophonicValue = mono;
  mpMonoToggle = new TSwitchButton<bool>(mono, 4);
  mpMonoToggle->SetTexts(TString(u"Mono"), TString(u"Mono"));
  mpMonoToggle->SetTooltip(ExpandProductPlaceholders(u"Mono restricts instrument to one note at a time."));
  mpMonoToggle->SetSize(kMonoWidth, kControlHeight);
  FixSize(*mpMonoToggle);
  AppendChildView(*monoRow, mpMonoToggle.Get());

  auto* glide = new TLinkedViewValue<int>(this, {this, &TLumboGlobalPropertiesView::Glide},
                                          {this, &TLumboGlobalPropertiesView::SetGlide});
  mpGlideBox = new TValueBox<int>(glide, TRange<int>(0, kGlideMaximum), 0);
  // Zero reads Off and other values read as two hexadecimal digits: 26 reads 1A. The large step of
  // 16 moves the first digit by one, from 1A to 2A, and the small step moves the second.
  auto* glideConverter = new TSpecialValueValueConverter<int>(TRange<int>(0, kGlideMaximum), TString(), TString(u"G"),
                                                              0, TString(u"Off"), TString(u"%02X"), TString(u"%02X"));
  glideConverter->mSmallStep = 1;
  glideConverter->mLargeStep = 16;
  mpGlideBox->SetValueConverter(glideConverter);
  mpGlideBox->SetTooltip(ExpandProductPlaceholders(
      u"Instrument's glide level when 'mono' is on. Values other than 'Off' will glide the pitch between held notes "
      u"without re-triggering Modulation. The higher the value, the quicker the glide. GFF will be instant."));
  mpGlideBox->SetSize(kGlideWidth, kControlHeight);
  FixSize(*mpGlideBox);
  AppendChildView(*monoRow, mpGlideBox.Get());
  FixToContent(*monoRow);
  AppendChildView(*column, monoRow.Get());
  FixToContent(*column);
  return column;
}

TPtr<TView> TLumboGlobalPropertiesView::BuildLevelColumn() {
  TPtr<TDynamicColumnLayoutView> column = NewColumn(1);
  TPtr<TDynamicRowLayoutView> volumeRow = NewRow(0);
  AppendChildView(*volumeRow, Wrapped(NewIcon(u"Icons/Instrument_Volume.bmp"), 0, 1, 2, 0).Get());
  auto* volume = new TLinkedViewValue<float>(this, {this, &TLumboGlobalPropertiesView::Volume},
                                             {this, &TLumboGlobalPropertiesView::SetVolume});
  // Up to +6 dB.
  const float maximumGain = float(std::exp(6.0 * std::log(10.0) / 20.0));
  // The value is a linear gain and not decibels. The upper end is 10 to the power of 6/20, about
  // 1.995, and 1.0 stands for 0 dB. The box and its converter must be given the same limit, or the
  // text and the range of the box would disagree.
  mpVolumeBox = new TValueBox<float>(volume, TRange<float>(0.0f, maximumGain), 1);
  auto* volumeConverter = new TVolumeValueConverter(0.0f, maximumGain);
  volumeConverter->mDecimals = 1;
  mpVolumeBox->SetValueConverter(volumeConverter);
  mpVolumeBox->SetTooltip(
      ExpandProductPlaceholders(u"Instrument's global volume. Note that this changes all sample's input volumes "
                                u"instead of leveling the output of all effect chains."));
  mpVolumeBox->SetSize(kValueBoxWidth, kControlHeight);
  FixSize(*mpVolumeBox);
  AppendChildView(*volumeRow, mpVolumeBox.Get());
  FixToContent(*volumeRow);
  AppendChildView(*column, volumeRow.Get());

  TPtr<TDynamicRowLayoutView> transposeRow = NewRow(0);
  AppendChildView(*transposeRow, Wrapped(NewIcon(u"Icons/Instrument_Transpose.bmp"), 0, 1, 1, 0).Get());
  auto* transpose = new TLinkedViewValue<int>(this, {this, &TLumboGlobalPropertiesView::Transpose},
                                              {this, &TLumboGlobalPropertiesView::SetTranspose});
  // The same constant limits SetTranspose, so the box offers what the setter accepts. The steps
  // are one semitone and, for the large one, an octave of 12.
  const TRange<int> range(-kTransposeRange, kTransposeRange);
  mpTransposeBox = new TValueBox<int>(transpose, range, 0);
  auto* transposeConverter = new TValueConverter<int>(range, TString(u"st"), TString(), TString(u"%d"), TString(u"%d"));
  transposeConverter->mSmallStep = 1;
  transposeConverter->mLargeStep = 12;
  mpTransposeBox->SetValueConverter(transposeConverter);
  mpTransposeBox->SetTooltip(ExpandProductPlaceholders(u"Change instrument's global pitch in semitone steps."));
  mpTransposeBox->SetSize(kValueBoxWidth, kControlHeight);
  FixSize(*mpTransposeBox);
  AppendChildView(*transposeRow, mpTransposeBox.Get());
  FixToContent(*transposeRow);
  AppendChildView(*column, transposeRow.Get());
  FixToContent(*column);
  return column;
}

TPtr<TView> TLumboGlobalPropertiesView::BuildMeterRow() {
  TPtr<TDynamicRowLayoutView> row = NewRow(2);
  row->SetVerticalAlignment(0);
  // The meter follows the stored master meter mode; without the preferences it keeps -48 dB.
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  // The meter pulls its levels through the first callback and hands a reset to the second. Both
  // capture the bar, which holds the meter as a member.
  mpOutputMeter = new TAudioMeterView(
      TAudioMeterLevelSource::InnerLevelsAndHolds(
          [this](TView*, float& innerL, float& innerR, float& levelL, float& levelR, float& holdL, float& holdR,
                 bool& clip) { ReadMasterLevels(innerL, innerR, levelL, levelR, holdL, holdR, clip); }),
      {}, [this](TView*, int, int, int) { ResetMasterClip(); }, this, prefs ? &prefs->mMasterMeterMode : nullptr);
  mpOutputMeter->HideClipIndicator();
  // Two controls of 18 pixels and the 1 pixel gap of a column: 2 * 18 + 1 = 37, level with the
  // two-line columns beside it. This is a starting height; the policy below lets it grow with the
  // row.
  mpOutputMeter->SetSize(kOutputMeterWidth, 2 * kControlHeight + 1);
  mpOutputMeter->SetLengthPolicies(new TFixedLength(kOutputMeterWidth), Flexible());
  // Puts a part under a top margin of 2 and adds the same 2 to the wrapper's height, so the 37
  // pixel meter sits in a wrapper of 39. The height policies of wrapper and part are both
  // flexible, so that a taller row reaches the part inside.
  auto wrap = [&row](TView* view) {
    TPtr<TDynamicRowLayoutView> wrapper = NewRow(0);
    wrapper->SetMargins(0, 0, 2, 0);
    AppendChildView(*wrapper, view);
    wrapper->SetSize(view->Width(), view->Height() + 2);
    wrapper->SetLengthPolicies(new TFixedLength(view->Width()), Flexible());
    AppendChildView(*row, wrapper.Get());
  };
  wrap(mpOutputMeter.Get());
  // Outside a development environment this meter is not made and mpCpuMeter stays null, so code
  // that uses it has to test it first.
  if (IsDevelopmentEnvironment()) {
    mpCpuMeter = new TLumboMiniCpuView(mLoad);
    mpCpuMeter->SetSize(TLumboMiniCpuView::kWidth, 2 * kControlHeight + 1);
    mpCpuMeter->SetLengthPolicies(new TFixedLength(TLumboMiniCpuView::kWidth), Flexible());
    wrap(mpCpuMeter.Get());
  }
  // Measured after the optional second meter, so the fixed width covers one part or two, including
  // the spacing of 2 between them.
  const TPointT<int> content = row->ContentSize();
  row->SetSize(content.mX, content.mY);
  row->SetLengthPolicies(new TFixedLength(content.mX), Flexible());
  return row;
}

TPtr<TView> TLumboGlobalPropertiesView::BuildButtonColumn() {
  TPtr<TDynamicColumnLayoutView> column = NewColumn(1);
  mpHelpButton = NewBitmapView(u"Icons/Help.bmp", kButtonSize, kButtonSize);
  mpHelpButton->SetTooltip(ExpandProductPlaceholders(u"Show the help menu."));
  mpHelpButton->mLeftReleaseAction = [this] { ShowHelpMenu(); };
  AppendChildView(*column, mpHelpButton.Get());
  mpPreferencesButton = NewBitmapView(u"Icons/Preferences.bmp", kButtonSize, kButtonSize);
  mpPreferencesButton->SetTooltip(ExpandProductPlaceholders(u"Open preferences."));
  // The hook is looked up at the click and not when the button is built, so the owner can set it
  // after the bar is made. A set hook takes precedence over the application's own preferences;
  // with neither, the click does nothing.
  mpPreferencesButton->mLeftReleaseAction = [this] {
    if (mHooks.mOpenPreferences) {
      mHooks.mOpenPreferences();
    } else if (TApplication* application = GetApplication()) {
      application->ShowPreferences();
    }
  };
  AppendChildView(*column, mpPreferencesButton.Get());
  FixToContent(*column);
  return column;
}

// Makes one knob for each macro, in macro order, so the position in mMacroKnobs is the macro's
// index. The flexible widths let the knobs share the panel's width, while their height is fixed at
// what each knob has when it is made.
void TLumboGlobalPropertiesView::BuildMacroPanel() {
  TPtr<TDynamicRowLayoutView> knobs = NewRow(kMacroSpacing);
  for (int index = 0; index < TInstrumentGlobalProperties::kMacroCount; ++index) {
    TPtr<TInstrumentMacroKnobView> knob(new TInstrumentMacroKnobView(mpSong.Get(), index, kMacroKnobKind, 0,
                                                                     mRevealParameter));
    knob->SetLengthPolicies(Flexible(), new TFixedLength(knob->Height()));
    AppendChildView(*knobs, knob.Get());
    mMacroKnobs.push_back(knob);
  }
  const TPointT<int> content = knobs->ContentSize();
  knobs->SetSize(content.mX, content.mY);
  knobs->SetLengthPolicies(Flexible(), new TFixedLength(content.mY));
  AppendChildView(*mpMacroPanel, knobs.Get());
  const TPointT<int> panel = mpMacroPanel->ContentSize();
  // The panel can grow with the bar, but its content width, margins included, is its minimum. The
  // knobs are appended before this is measured.
  mpMacroPanel->SetLengthPolicies(new TDynamicLength(panel.mX, -1), new TFixedLength(panel.mY));
}

// ---- layout

void TLumboGlobalPropertiesView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The column fills the bar completely. How the room is shared out below it follows from the
  // length policies set while building.
  mpMainColumn->SetPosition(0, 0);
  mpMainColumn->SetSize(Width(), Height());
}

void TLumboGlobalPropertiesView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  // Without a skin the views keep the colours they have. The constructor calls this method last,
  // when the icons and the logo exist; the logo is used here without a test.
  if (!colours) {
    return;
  }
  for (const TPtr<TRecolorableBitmapView>& icon : mpIcons) {
    icon->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
  }
  mpProductLogo->SetColors(colours->mStrong_Body_Font.Value(), colours->mBody_Back.Value());
}

int TLumboGlobalPropertiesView::ContentHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // This is the height the layout asks for, not the one the bar has. The two can differ after the
  // macro panel is shown or hidden, until the parent sets a new size.
  return mpMainColumn->ContentSize().mY;
}

void TLumboGlobalPropertiesView::ApplyMacroPanelVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The visibility is set first, because the height is measured with the panel in its new state.
  // The layout notice goes out when that height differs from the last one, so a call that changes
  // nothing does not make the parent lay out again.
  mpMacroPanel->SetVisible(MacrosVisible());
  const int height = ContentHeight();
  if (AssignIfChanged(mLastContentHeight, height)) {
    mLayoutChangedBang.Notify(TObservable::kDidChange);
  }
}

void TLumboGlobalPropertiesView::ApplyEditorVisibilityToKnobs() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool hidden = !IsEditorShown();
  for (const TPtr<TInstrumentMacroKnobView>& knob : mMacroKnobs) {
    knob->SetCompact(hidden);
  }
}

void TLumboGlobalPropertiesView::UpdateScaleKeyEnabled() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The key applies to a chosen scale and has no use while a tuning takes its place. With scale 3
  // and no tuning the menu is enabled; load a tuning, turn on MTS-ESP or go back to scale 0 and it
  // is disabled.
  mpScaleKeyPopUp->SetEnabled(!MtsEspTuning() && !TuningLoaded() && Scale() != 0);
}

void TLumboGlobalPropertiesView::OnMarkerChanged() {
  mMacrosMarker = AnyMacroMapped();
  mpMacrosToggle->SetButtonsHighlight(mMacrosMarker);
}

void TLumboGlobalPropertiesView::OnMonophonicChanged() {
  mpGlideBox->SetEnabled(Monophonic());
}

// Stores nothing here. Without a callback the request is dropped and the toggle has no effect.
void TLumboGlobalPropertiesView::RequestEditorShown(bool shown) {
  if (mRequestEditorShown) {
    mRequestEditorShown(shown);
  }
}

// ---- the linked values: the selected instrument at that moment

TInstrumentGlobalProperties* TLumboGlobalPropertiesView::Properties() const {
  // Looked up afresh on each call, which is how the whole bar follows the selection without being
  // rebuilt. Do not keep the pointer beyond the current step, as the selection can change. It is
  // null without a song or a selected instrument: the getters then return a neutral default and
  // the setters do nothing.
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->GlobalProperties() : nullptr;
}

bool TLumboGlobalPropertiesView::MacrosVisible() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties && properties->mMacrosVisible.Value();
}

void TLumboGlobalPropertiesView::SetMacrosVisible(bool visible) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mMacrosVisible.SetValue(visible);
  }
}

bool TLumboGlobalPropertiesView::AnyMacroMapped() const {
  const TInstrumentGlobalProperties* properties = Properties();
  if (!properties) {
    return false;
  }
  // Stops at the first macro with a mapping. A macro that is not there counts as unmapped.
  for (int index = 0; index < TInstrumentGlobalProperties::kMacroCount; ++index) {
    const TInstrumentMacroParameter* macro = properties->GetMacro(index);
    if (macro && macro->Mappings().Count() > 0) {
      return true;
    }
  }
  return false;
}

int TLumboGlobalPropertiesView::ScaleKey() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties ? int(properties->mScaleKey.Value()) : 0;
}

void TLumboGlobalPropertiesView::SetScaleKey(int key) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mScaleKey.SetValue(key);
  }
}

int TLumboGlobalPropertiesView::Scale() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties ? int(properties->mScale.Value()) : 0;
}

void TLumboGlobalPropertiesView::SetScale(int scale) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mScale.SetValue(scale);
  }
}

bool TLumboGlobalPropertiesView::TuningLoaded() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties && properties->mTuning.Count() > 0;
}

void TLumboGlobalPropertiesView::SetTuningLoaded(bool loaded) {
  // Setting this to true does not make it true at once: it opens the file dialog, and the value
  // turns true when a file has been loaded. After a cancelled dialog it still reads as before.
  // False clears the tuning directly.
  if (loaded) {
    ImportScalaTuning();
  } else if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->ClearTuning();
  }
}

bool TLumboGlobalPropertiesView::MtsEspTuning() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties && properties->mMtsEspTuning.Value();
}

void TLumboGlobalPropertiesView::SetMtsEspTuning(bool enabled) {
  TInstrumentGlobalProperties* properties = Properties();
  if (!properties) {
    return;
  }
  properties->mMtsEspTuning.SetValue(enabled);
  // A loaded tuning and MTS-ESP exclude each other, so turning MTS-ESP on drops the tuning, and
  // LoadScalaTuningFile turns MTS-ESP off in return. Turning MTS-ESP off does not bring the
  // dropped tuning back.
  if (enabled && properties->mTuning.Count() > 0) {
    properties->ClearTuning();
  }
}

TString TLumboGlobalPropertiesView::TuningName() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties ? properties->mTuningName.Value() : TString();
}

int TLumboGlobalPropertiesView::Quantize() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties ? int(properties->mQuantize.Value()) : 0;
}

void TLumboGlobalPropertiesView::SetQuantize(int mode) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mQuantize.SetValue(mode);
  }
}

bool TLumboGlobalPropertiesView::Monophonic() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties && properties->mMonophonic.Value();
}

void TLumboGlobalPropertiesView::SetMonophonic(bool mono) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mMonophonic.SetValue(mono);
  }
}

int TLumboGlobalPropertiesView::Glide() const {
  const TInstrumentGlobalProperties* properties = Properties();
  // Reads 0 while mono is off, though the stored glide stays untouched. With 40 stored, the box
  // shows Off in polyphonic mode and 40 again, written as 28 in hexadecimal, once mono is turned
  // on.
  return properties && properties->mMonophonic.Value() ? properties->mMonophonicGlide.Value() : 0;
}

void TLumboGlobalPropertiesView::SetGlide(int glide) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    // Values outside the range are pulled to the nearer end, so -5 is stored as 0.
    properties->mMonophonicGlide.SetValue(std::clamp(glide, 0, kGlideMaximum));
  }
}

float TLumboGlobalPropertiesView::Volume() const {
  const TInstrumentGlobalProperties* properties = Properties();
  // With no instrument the box shows unity gain, which is 0 dB, and not silence.
  return properties ? properties->mVolume.Value() : 1.0f;
}

void TLumboGlobalPropertiesView::SetVolume(float volume) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mVolume.SetValue(volume);
  }
}

int TLumboGlobalPropertiesView::Transpose() const {
  const TInstrumentGlobalProperties* properties = Properties();
  return properties ? properties->mTranspose.Value() : 0;
}

void TLumboGlobalPropertiesView::SetTranspose(int semitones) {
  if (TInstrumentGlobalProperties* properties = Properties()) {
    properties->mTranspose.SetValue(std::clamp(semitones, -kTransposeRange, kTransposeRange));
  }
}

// ---- the output meter

TMasterTrackMixerDevice* TLumboGlobalPropertiesView::MasterMixer() const {
  if (!mpSong) {
    return nullptr;
  }
  // The master track comes right after the sequencer tracks. With 8 of them at 0 to 7 it is at
  // index 8, so the track list must hold at least 9 entries; otherwise there is no mixer to read.
  const int index = mpSong->GetSequencerTrackCount();
  if (index < 0 || index >= mpSong->Tracks().Count()) {
    return nullptr;
  }
  TSequencerTrack* master = mpSong->Tracks().At(index);
  if (!master || master->FilterDevices().DeviceCount() == 0) {
    return nullptr;
  }
  // The mixer is expected as the first device of the track. The cast gives null for a device of
  // another type, and callers treat that like a missing track.
  return dynamic_cast<TMasterTrackMixerDevice*>(master->FilterDevices().GetDevice(0));
}

void TLumboGlobalPropertiesView::ReadMasterLevels(float& innerL, float& innerR, float& levelL, float& levelR,
                                                  float& holdL, float& holdR, bool& clip) {
  TMasterTrackMixerDevice* mixer = MasterMixer();
  if (!mixer) {
    // The meter gets defined values even without a mixer: the outputs are all written, as silence
    // without clipping.
    innerL = innerR = levelL = levelR = holdL = holdR = 0.0f;
    clip = false;
    return;
  }
  // Each pass shows the greatest levels since the one before.
  const TTrackMixerLevels maxima = mixer->LevelMaxima();
  // Clearing starts the next measuring span. The maxima belong to the mixer, so a second reader
  // that also clears them would take peaks away from this meter. The copy is made first, as the
  // values are gone afterwards.
  mixer->ClearLevelMaxima();
  // The inner level, the outer level and the hold mark all get the same peak of this span; the
  // mixer supplies no separate hold value here.
  innerL = levelL = holdL = maxima.mPeakLeft;
  innerR = levelR = holdR = maxima.mPeakRight;
  clip = mixer->IsClipping();
}

void TLumboGlobalPropertiesView::ResetMasterClip() {
  if (TMasterTrackMixerDevice* mixer = MasterMixer()) {
    mixer->ClearClipIndicator();
  }
}

// ---- help menu

TString TLumboGlobalPropertiesView::QuickstartGuidePath() {
  // Looks in the folder of the module and then in the one above it. For a module in /a/b/ it tries
  // /a/b/ and then /a/. The file name is added directly, so the folder's path has to end in a
  // separator. If neither folder has the file, the result is empty.
  TDirectory folder = ModuleDirectory();
  for (int level = 0; level < 2; ++level) {
    const TString path = folder.Path() + TString(kQuickstartFileName);
    if (TFile(path).Exists()) {
      return path;
    }
    ParentDirectory(folder);
  }
  return TString();
}

std::vector<TPtr<TMenuEntry>> TLumboGlobalPropertiesView::HelpMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TPtr<TMenuEntry>> entries;
  // Returns the entry so that the caller can set its state in the same statement. The vector holds
  // the reference that keeps the entry alive.
  auto add = [&entries](const char16_t* name, bool beginsGroup, TMenuEntry::TAction action) {
    TPtr<TMenuEntry> entry(new TMenuEntry(std::move(action)));
    entry->mName = ExpandProductPlaceholders(name);
    entry->mBeginsGroup = beginsGroup;
    entries.push_back(entry);
    return entry.Get();
  };
  TMenuEntry* quickstart = add(u"Show Quickstart.pdf...", false, [] {
    // The file is looked up again at the click, because it may have come or gone since the menu
    // was built. A local copy is preferred to the address.
    const TString path = QuickstartGuidePath();
    if (!path.IsEmpty()) {
      OpenUrlInBrowser(path);
    } else {
      OpenAddress(LUMBO_HELP_QUICKSTART_URL);
    }
  });
  // Enabled if one of the two sources exists. The dereference reads the first character of the
  // address, which is zero for an empty one.
  quickstart->mIsEnabled = !QuickstartGuidePath().IsEmpty() || *LUMBO_HELP_QUICKSTART_URL;
  add(u"Visit Tutorials Wiki...", true, [] { OpenAddress(LUMBO_HELP_TUTORIALS_URL); })->mIsEnabled =
      *LUMBO_HELP_TUTORIALS_URL != 0;
  add(u"Visit the Community Forum...", false, [] { OpenAddress(LUMBO_HELP_FORUM_URL); })->mIsEnabled =
      *LUMBO_HELP_FORUM_URL != 0;
  add(u"Show User Library Folder...", true, [] { ShowInExplorer(GetUserLibraryPath(), TString()); });
  add(u"Show Preferences Folder...", false, [] { ShowInExplorer(UserSettingsDirectory(), TString()); });
  add(u"Show Log File...", false, [] {
    // The log can be missing or have no file path; the entry then does nothing.
    const TPtr<TLog> log = TLog::Instance();
    const TString path = log ? log->FilePath() : TString();
    if (!path.IsEmpty()) {
      ShowInExplorer(ExtractDirectory(path), ExtractFileName(path));
    }
  });
  // Captured as a weak pointer, so the action can find out at the click whether the preference
  // still exists and skip the change if it does not.
  const TWeakPtr<TObservableBaseType<bool>> automatic = mHooks.mAutomaticallyCheckForUpdates;
  TMenuEntry* automaticEntry = add(u"Automatically Check for Updates", true, [automatic] {
    if (TObservableBaseType<bool>* preference = automatic.Get()) {
      preference->SetValue(!preference->Value());
    }
  });
  // The check mark is a snapshot. It stays right because ShowHelpMenu asks for new entries each
  // time it opens the menu.
  automaticEntry->mIsChecked = automatic.Get() && automatic->Value();
  automaticEntry->mIsEnabled = automatic.Get() != nullptr;
  // A copy of the hook is captured instead of the bar, so the action does not depend on the bar
  // still being there when it runs.
  const std::function<void()> check = mHooks.mCheckForUpdates;
  add(u"Check for Updates...", false, [check] {
    if (check) {
      check();
    }
  })->mIsEnabled = bool(check);
  // The title belongs to the first entry, which also has to begin a group. The list has an entry
  // at this point, as the quickstart one is added unconditionally.
  entries.front()->mBeginsGroup = true;
  entries.front()->mGroupTitle = ExpandProductPlaceholders(u"Lumbo Help");
  return entries;
}

void TLumboGlobalPropertiesView::ShowHelpMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> button = mpHelpButton->AbsoluteRect();
  // Opens at the lower left corner of the button: with a top edge at 10 and a height of 18 the
  // menu starts at 28.
  new TContextMenu(this, TString(), HelpMenuEntries(), {button.mX, button.mY + button.mHeight}, false);
}

// ---- Scala tuning

void TLumboGlobalPropertiesView::ImportScalaTuning() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentGlobalProperties* properties = Properties();
  // Without an instrument there is nothing to load a tuning into, so the dialog is not opened.
  if (!properties) {
    return;
  }
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  const TDirectory start = prefs ? prefs->mLastUsedScalaTuningPath.Value() : TDirectory();
  // The dialog returns at once and calls back later, when the bar may already be closed. The weak
  // pointer lets the callback notice that; a captured this could point to a destroyed view.
  const TWeakPtr<TLumboGlobalPropertiesView> self(this);
  ShowOpenFileDialogAsync({TString(u"*.scl")}, start, TString(),
                          ExpandProductPlaceholders(u"Select a Scala *.scl tuning file..."),
                          [self](const TString& path) {
                            if (TLumboGlobalPropertiesView* view = self.Get(); view && !path.IsEmpty()) {
                              view->LoadScalaTuningFile(path);
                            }
                          });
}

void TLumboGlobalPropertiesView::LoadScalaTuningFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The instrument may have gone while the dialog was open.
  TInstrumentGlobalProperties* properties = Properties();
  // The properties are fetched again and not carried over from ImportScalaTuning, so the file goes
  // to the instrument selected now, which may be another one than when the dialog opened.
  if (!properties) {
    return;
  }
  TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  // The maneuver of the menu choice that opened the dialog is over.
  const TManeuverScope step(mpSong.Get());
  // A file that cannot be loaded ends here with a message. The method returns before the lines
  // below, so the MTS-ESP setting and the remembered folder stay as they were.
  try {
    properties->LoadTuningFile(path);
  } catch (const TReadableException& error) {
    ShowErrorMessage(FormatWithString(TString(u"Failed to load tuning file:\n\n%s"), error.Message()),
                     TString(u"Tuning File Error"));
    return;
  }
  // The other half of the rule in SetMtsEspTuning: a tuning from a file replaces MTS-ESP. It is
  // done after the load succeeded, so a failed import does not switch MTS-ESP off.
  properties->mMtsEspTuning.SetValue(false);
  if (prefs) {
    // Remembers the folder and not the file, as the starting point for the next import.
    prefs->mLastUsedScalaTuningPath.SetValue(ExtractDirectory(path));
  }
}
