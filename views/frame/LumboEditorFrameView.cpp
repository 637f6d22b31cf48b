/*
 * Builds and runs the instrument editor frame: a global properties bar on top, below it a
 * navigator pane beside a column of tab bar, sample or MIDI view, phrase view and status row. The
 * current tab is not stored but derived from the instrument's phrase editor flag, the visibility
 * of the MIDI view and the page of the sample view, so the Show methods steer the frame by
 * changing those. Notifiers on the preferences, the model conditions and the child views' heights
 * lead back to the layout methods. A floating envelope editor is laid over the area of the current
 * tab and has to be placed again or closed whenever that area changes. The methods run on the GUI
 * thread.
 */
#include "views/frame/LumboEditorFrameView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/FocusRootView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/lists/ListView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/common/CommentsDialogs.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/frame/LumboPhraseGeneratorView.h"
#include "views/instrument/MidiGeneratorView.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/instrument/presets/InstrumentPresetChooserViews.h"
#include "views/modulation/SampleModulationView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>

namespace {

// One tab's caption, icon path and tooltip; caption and tooltip pass through
// ExpandProductPlaceholders() before they are shown, the icon path goes to the bitmap cache as it
// is.
struct TEditorFrameTab {
  const char16_t* mCaption;
  const char16_t* mIcon;
  const char16_t* mTooltip;
};

// Indexed by tab number, so the rows must stay in the order of the tab constants: BuildTabBar()
// uses the row index as the button index and fetches the phrase icon with kPhrasesTab. A new tab
// needs a row here, a case in MarkerCondition() and an entry in mpPresetChoosers.
constexpr TEditorFrameTab kEditorFrameTabs[TLumboEditorFrameView::kTabCount] = {
    {u"Phrases", u"Icons/MiddleFrame_Phrases.bmp", u"Open phrase editor tab."},
    {u"Keyzones", u"Icons/MiddleFrame_SampleKeyzone.bmp", u"Open sample keyzone editor tab."},
    {u"Waveform", u"Icons/MiddleFrame_SampleWaveform.bmp", u"Open sample waveform editor tab."},
    {u"Modulation", u"Icons/MiddleFrame_SampleModulation.bmp", u"Open sample modulation editor tab."},
    {u"Effects", u"Icons/MiddleFrame_SampleEffects.bmp", u"Open sample FX editor tab."},
    {u"MIDI", u"Icons/MiddleFrame_Midi.bmp", u"Open MIDI editor tab."},
};

constexpr int kNavigatorMargin = 6;
constexpr int kTabBarMargin = 4;
constexpr int kTabBarSpacing = 8;
constexpr int kTabAreaSpacing = 4;
constexpr int kPhraseTypeWidth = 88;
constexpr int kPhraseTypeHeight = 18;
constexpr int kPresetChooserHeight = 18;
constexpr int kPresetChooserMinimumWidth = 80;
constexpr int kPresetChooserMaximumWidth = 280;
constexpr int kSeparatorWidth = 6;
constexpr int kSeparatorInitialHeight = 50;
// What the frame leaves beside the main row and the navigator (its margins and the divider).
constexpr int kNavigatorFitAllowance = 18;
constexpr int kMinimumWidthAllowance = 166;
// These three describe a mapping nobody has edited: notes 0 to 119, velocities 0 to 127, base note
// 48. IsDefaultMapping() compares against them to decide whether the Keyzones tab gets its marker.
constexpr int kDefaultMappingNoteEnd = 119;
constexpr int kDefaultMappingVelocityEnd = 127;
constexpr int kDefaultMappingBaseNote = 48;
// The preference's default, for a frame without preferences.
constexpr int kDefaultNavigatorWidth = 200;

// Makes a new policy object on every call, so no two views are handed the same one.
TLengthPolicy* Flexible() { return new TDynamicLength(0, -1); }

// Fixed across its thickness and flexible along its length: a vertical divider has a fixed width,
// a horizontal one a fixed height.
TBackgroundView* NewDivider(bool vertical) {
  auto* divider = new TBackgroundView(15);
  if (vertical) {
    divider->SetLengthPolicies(new TFixedLength(TLumboEditorFrameView::kDividerThickness), Flexible());
  } else {
    divider->SetLengthPolicies(Flexible(), new TFixedLength(TLumboEditorFrameView::kDividerThickness));
  }
  return divider;
}

// A skin without the picture shows the caption alone.
TRecolorableBitmap* LoadTabIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TLumboEditorFrameView, 0>(TString(path));
}

// The ends of a range may be stored in either order, hence min and max: notes 119 to 0 count as
// the full range just like 0 to 119, while velocities 0 to 126 do not. All three parts must match.
bool IsDefaultMapping(const TSampleSplitMapping& mapping) {
  const auto isFullRange = [](int first, int second, int last) {
    return std::min(first, second) == 0 && std::max(first, second) == last;
  };
  return isFullRange(mapping.mNoteStart.Value(), mapping.mNoteEnd.Value(), kDefaultMappingNoteEnd) &&
         isFullRange(mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value(), kDefaultMappingVelocityEnd) &&
         mapping.mBaseNote.Value() == kDefaultMappingBaseNote;
}

}  // namespace

// ---- TLumboEmbeddedEnvelopeEditorView

TLumboEmbeddedEnvelopeEditorView::TLumboEmbeddedEnvelopeEditorView(TLumboEditorFrameView* frame) : mpFrame(frame) {}

// Does nothing when the editor is already up, so a repeated call neither moves it nor takes the
// focus again. Otherwise the frame places it over the current tab's area before it turns visible,
// since PlaceVisibleEnvelopeEditor() skips a hidden editor and its old bounds may belong to
// another tab.
void TLumboEmbeddedEnvelopeEditorView::OnEditorShown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsVisible()) {
    return;
  }
  if (TLumboEditorFrameView* frame = mpFrame.Get()) {
    frame->PlaceEmbeddedEnvelopeEditor();
  }
  SetVisible(true);
  if (TFocusRootView* envelope = EnvelopeView()) {
    envelope->TakeFocus();
  }
}

// Only hides the view. HideVisibleEnvelopeEditor() is the way to close it from the frame's side,
// as that also calls RemoveEditor().
void TLumboEmbeddedEnvelopeEditorView::OnEditorClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsVisible()) {
    SetVisible(false);
  }
}

// ---- construction

TLumboEditorFrameView::TLumboEditorFrameView(TKorvaneSong* song,
                                             const TLumboEditorFramePreferences& preferences,
                                             TView* statusView, const TEditorDoors& doors)
    : mpSong(song),
      mpEditorIsVisible(preferences.mEditorIsVisible),
      mpSampleNavigatorWidth(preferences.mSampleNavigatorWidth) {
  // Without a preferences instance there is no comments frame and the pointer stays empty.
  if (const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance()) {
    mpCommentsFrame = std::make_unique<TCommentsEditorFrame>(*prefs);
  }

  const TLumboPhraseGeneratorView::TRevealParameter reveal(this, &TLumboEditorFrameView::RevealParameter);
  const TLumboPhraseGeneratorView::TShowPhraseEditor showPhrases(this, &TLumboEditorFrameView::ShowPhraseEditor);
  mpPhraseGeneratorView =
      new TLumboPhraseGeneratorView(song, reveal, preferences.mEditorIsVisible, showPhrases, doors);
  mpMidiGeneratorView = new TMidiGeneratorView(song, doors.mMidiMonitor);
  // Both MIDI views start hidden, so the first CurrentTab() below yields the phrase tab or a
  // sample page and not the MIDI tab.
  mpMidiGeneratorView->SetVisible(false);
  mpMidiSidePane =
      new TMidiGeneratorSidepaneView(mpMidiGeneratorView.Get(), song, doors.mAudioDevice, doors.mMidiOutputs);
  mpMidiSidePane->SetVisible(false);
  mpSampleGeneratorView = new TSampleGeneratorView(song, doors);
  mpSampleNavigator = new TSampleNavigatorView(mpSampleGeneratorView.Get(), song, doors);
  // The navigator needs the sample generator view at construction, so the way back, from the
  // modulation and effects views to the navigator, can only be set once both exist.
  mpSampleGeneratorView->ModulationView().SetNavigator(mpSampleNavigator.Get());
  mpSampleGeneratorView->EffectsView().SetNavigator(mpSampleNavigator.Get());

  mpMainColumn = new TDynamicColumnLayoutView();
  // The bar asks for the editor's visibility and requests changes through callbacks, so its
  // requests take the same path through RequestEditorVisible() and its hook as others do.
  mpGlobalPropertiesView = new TLumboGlobalPropertiesView(
      song, reveal, [this]() { return IsEditorVisible(); },
      [this](bool visible) { RequestEditorVisible(visible); }, doors.mLoad);
  mpGlobalPropertiesView->SetLengthPolicies(Flexible(), new TFixedLength(mpGlobalPropertiesView->ContentHeight()));
  AppendChildView(*mpMainColumn, mpGlobalPropertiesView.Get());
  mpTopDivider = NewDivider(false);
  AppendChildView(*mpMainColumn, mpTopDivider.Get());

  mpMainRow = new TDynamicRowLayoutView();
  mpNavigatorRow = new TDynamicRowLayoutView();
  mpNavigatorRow->SetBackgroundStyle(12);
  mpNavigatorRow->SetMargins(kNavigatorMargin, kNavigatorMargin, kNavigatorMargin, kNavigatorMargin);
  // The sample navigator and the MIDI side pane share this row, and the tab methods show one and
  // hide the other. The flexible widths given here last until OnResized() replaces them with the
  // navigator width.
  for (TView* pane : {static_cast<TView*>(mpSampleNavigator.Get()), static_cast<TView*>(mpMidiSidePane.Get())}) {
    pane->SetLengthPolicies(Flexible(), Flexible());
    AppendChildView(*mpNavigatorRow, pane);
  }
  mpNavigatorRow->SetLengthPolicies(Flexible(), Flexible());
  AppendChildView(*mpMainRow, mpNavigatorRow.Get());
  mpColumnDivider = NewDivider(true);
  AppendChildView(*mpMainRow, mpColumnDivider.Get());

  mpEditorColumn = new TDynamicColumnLayoutView();
  mpEditorColumn->SetBackgroundStyle(12);
  // Has to come after the editor column is made, as it appends the bar to it as the top child, and
  // after the sample and MIDI views, which CurrentTab() reads for the tab switch.
  BuildTabBar();

  mpDividerBelowTabs = NewDivider(false);
  AppendChildView(*mpEditorColumn, mpDividerBelowTabs.Get());
  mpSampleGeneratorView->SetLengthPolicies(Flexible(), Flexible());
  AppendChildView(*mpEditorColumn, mpSampleGeneratorView.Get());
  mpMidiGeneratorView->SetLengthPolicies(Flexible(), Flexible());
  AppendChildView(*mpEditorColumn, mpMidiGeneratorView.Get());
  mpDividerAbovePhrases = NewDivider(false);
  AppendChildView(*mpEditorColumn, mpDividerAbovePhrases.Get());
  // A starting height only; UpdateGeneratorLayout() replaces this policy with the compact height
  // or a flexible one.
  mpPhraseGeneratorView->SetLengthPolicies(Flexible(), new TFixedLength(mpPhraseGeneratorView->Height()));
  AppendChildView(*mpEditorColumn, mpPhraseGeneratorView.Get());
  mpDividerAboveStatus = NewDivider(false);
  AppendChildView(*mpEditorColumn, mpDividerAboveStatus.Get());
  // A missing status view is replaced by an empty one, so the column keeps its bottom row and
  // mpStatusView can be used without a null check.
  mpStatusView = statusView ? statusView : new TView();
  mpStatusView->SetLengthPolicies(Flexible(), new TFixedLength(kStatusBarHeight));
  AppendChildView(*mpEditorColumn, mpStatusView.Get());
  // Both follow their content, so that the content's widths make the frame's minimum.
  mpEditorColumn->SetSizePolicy(mpEditorColumn->ContentSizePolicy().Get());
  AppendChildView(*mpMainRow, mpEditorColumn.Get());
  mpMainRow->SetSizePolicy(mpMainRow->ContentSizePolicy().Get());
  AppendChildView(*mpMainColumn, mpMainRow.Get());
  AppendChildView(*this, mpMainColumn.Get());

  // A child of the frame and not of the row layout, since it lies over the edge of the navigator;
  // OnResized() therefore has to position it by hand.
  mpResizeSeparator = new TResizeSeparator(1, 1);
  mpResizeSeparator->mThickness = kDividerThickness;
  mpResizeSeparator->SetSize(kSeparatorWidth, kSeparatorInitialHeight);
  mpResizeSeparator->mOnDrag = [this](int delta, int, int) { OnNavigatorDragged(delta); };
  AppendChildView(*this, mpResizeSeparator.Get());

  // Also a direct child of the frame, so that it can cover whichever tab area is current. It is
  // registered with the shared envelope view as the embedded place to show an editor, which the
  // destructor takes back.
  mpEnvelopeEditor = new TLumboEmbeddedEnvelopeEditorView(this);
  if (TExternalEnvelopeView* editors = TExternalEnvelopeView::Instance()) {
    editors->SetEmbeddedView(mpEnvelopeEditor.Get());
  }
  mpEnvelopeEditor->SetVisible(false);
  AppendChildView(*this, mpEnvelopeEditor.Get());

  mpGlobalPropertiesView->LayoutChangedBang().AddDidChangeNotifier<&TLumboEditorFrameView::OnLayoutChanged>(
      this);
  mpPhraseGeneratorView->CompactHeightChanged()
      .AddDidChangeNotifier<&TLumboEditorFrameView::OnCompactHeightChanged>(this);
  (new TConstLinkedViewValue<bool>(this, {this, &TLumboEditorFrameView::PhraseEditorVisible}))
      ->AddDidChangeNotifier<&TLumboEditorFrameView::OnPhraseEditorVisibleChanged>(this);
  // Each tab's condition gets its own linked value, but they all report to UpdateTabMarkers(),
  // which works out every marker again, so it doesn't matter which one changed.
  for (const TDelegate<bool()>& condition :
       {TDelegate<bool()>(this, &TLumboEditorFrameView::PhrasesMarked),
        TDelegate<bool()>(this, &TLumboEditorFrameView::KeyzonesMarked),
        TDelegate<bool()>(this, &TLumboEditorFrameView::WaveformMarked),
        TDelegate<bool()>(this, &TLumboEditorFrameView::ModulationMarked),
        TDelegate<bool()>(this, &TLumboEditorFrameView::EffectsMarked),
        TDelegate<bool()>(this, &TLumboEditorFrameView::MidiMarked)}) {
    (new TConstLinkedViewValue<bool>(this, condition))
        ->AddDidChangeNotifier<&TLumboEditorFrameView::UpdateTabMarkers>(this);
  }
  // The preference values may be absent; the destructor removes these notifiers under the same
  // checks, so keep both places in step.
  if (TObservableBaseType<int>* width = mpSampleNavigatorWidth.Get()) {
    width->AddNotifier(this, &TLumboEditorFrameView::OnNavigatorWidthChanged);
  }
  if (TObservableBaseType<bool>* shown = mpEditorIsVisible.Get()) {
    shown->AddDidChangeNotifier<&TLumboEditorFrameView::OnEditorIsVisibleChanged>(this);
  }

  // Visibility is settled first because the last two calls ask CurrentTab(), whose answer depends
  // on whether the MIDI view is visible.
  ApplyEditorVisibility();
  UpdateGeneratorLayout(false);
  UpdateTabMarkers();
  ShowTabPresetChooser();
}

// Fills the tab bar with the tab switch on the left and, in the remaining width, the phrase type
// row and the preset chooser. Sizes are measured from the inside out: every inner row has its
// children and length policies before the row around it asks for a content size.
void TLumboEditorFrameView::BuildTabBar() {
  mpTabBar = new TDynamicRowLayoutView();
  mpTabBar->SetMargins(kTabBarMargin, kTabBarMargin, kTabBarMargin, kTabBarMargin);
  mpTabBar->SetSpacing(kTabBarSpacing);
  mpTabBar->SetVerticalAlignment(4);

  // The switch holds no tab of its own: it reads CurrentTab() and writes through SetCurrentTab(),
  // so a tab opened by one of the Show methods needs no separate update of the switch.
  auto* tab = new TLinkedViewValue<int>(this, {this, &TLumboEditorFrameView::CurrentTab},
                                        {this, &TLumboEditorFrameView::SetCurrentTab});
  tab->AddDidChangeNotifier<&TLumboEditorFrameView::ShowTabPresetChooser>(this);
  mpTabSwitch = new TSwitchButtonField<int>(tab, kTabCount, false);
  mpTabSwitch->mAcceptsDrops = true;
  for (int i = 0; i < kTabCount; ++i) {
    const TEditorFrameTab& entry = kEditorFrameTabs[i];
    mpTabSwitch->SetButtonText(i, ExpandProductPlaceholders(TString(entry.mCaption)));
    if (TRecolorableBitmap* icon = LoadTabIcon(entry.mIcon)) {
      mpTabSwitch->SetButtonBitmaps(i, icon, icon, false);
    }
    mpTabSwitch->SetButtonToolTip(i, ExpandProductPlaceholders(TString(entry.mTooltip)));
  }
  mpTabSwitch->SizeToContent(kTabFieldHeight);
  mpTabSwitch->SetLengthPolicies(new TFixedLength(mpTabSwitch->Width()), new TFixedLength(kTabFieldHeight));
  AppendChildView(*mpTabBar, mpTabSwitch.Get());

  TPtr<TDynamicRowLayoutView> area(new TDynamicRowLayoutView());
  area->SetSpacing(kTabAreaSpacing);
  area->SetHorizontalAlignment(1);
  area->SetVerticalAlignment(4);
  mpPhraseTypeRow = new TDynamicRowLayoutView();
  mpPhraseTypeRow->SetVerticalAlignment(4);
  TRecolorableBitmap* phraseIcon = LoadTabIcon(kEditorFrameTabs[kPhrasesTab].mIcon);
  mpPhraseIcon = new TRecolorableBitmapView(phraseIcon);
  // With no icon the view has no size to fix, so it is set to 0 by 0 and takes no room in the row.
  if (mpPhraseIcon->IsUnsized()) {
    mpPhraseIcon->SetSize(0, 0);
  }
  mpPhraseIcon->SetLengthPolicies(new TFixedLength(mpPhraseIcon->Width()), new TFixedLength(mpPhraseIcon->Height()));
  AppendChildView(*mpPhraseTypeRow, mpPhraseIcon.Get());
  // The button index is handed to SetPlaybackMode() unchanged and the phrase's mode is used as the
  // button index, so the order of the two captions must match the numbering of the playback modes.
  auto* phraseType = new TLinkedViewValue<int>(this, {this, &TLumboEditorFrameView::SelectedPhraseType},
                                               {this, &TLumboEditorFrameView::SetSelectedPhraseType});
  mpPhraseTypeSwitch = new TSwitchButtonField<int>(phraseType, 2, false);
  mpPhraseTypeSwitch->SetButtonTexts({TString(u"Pattern"), TString(u"Script")});
  mpPhraseTypeSwitch->SetTooltip(ExpandProductPlaceholders(TString(u"Selected phrase's type.")));
  mpPhraseTypeSwitch->SetSize(kPhraseTypeWidth, kPhraseTypeHeight);
  mpPhraseTypeSwitch->SetLengthPolicies(new TFixedLength(kPhraseTypeWidth), new TFixedLength(kPhraseTypeHeight));
  AppendChildView(*mpPhraseTypeRow, mpPhraseTypeSwitch.Get());
  const TPointT<int> typeRowSize = mpPhraseTypeRow->ContentSize();
  mpPhraseTypeRow->SetLengthPolicies(new TFixedLength(typeRowSize.mX), new TFixedLength(typeRowSize.mY));
  AppendChildView(*area, mpPhraseTypeRow.Get());

  mpPresetChooserSwitch = new TSwitchableView();
  // The chooser can shrink to 80 and grow to 280, while the tab switch and the phrase type row
  // keep their fixed widths.
  mpPresetChooserSwitch->SetLengthPolicies(new TDynamicLength(kPresetChooserMinimumWidth, kPresetChooserMaximumWidth),
                                           new TFixedLength(kPresetChooserHeight));
  mpPresetChoosers[kPhrasesTab] = new TInstrumentPhrasePresetChooserView(mpSong.Get());
  mpPresetChoosers[kKeyzonesTab] = new TSampleSplitMapPresetChooserView(mpSong.Get());
  mpPresetChoosers[kWaveformTab] = new TSamplePresetChooserView(mpSong.Get());
  mpPresetChoosers[kModulationTab] = new TSampleModulationPresetChooserView(mpSong.Get());
  mpPresetChoosers[kEffectsTab] = new TSampleEffectsPresetChooserView(mpSong.Get());
  // The MIDI tab has no presets; an empty view fills its slot so that ShowTabPresetChooser() can
  // show an entry for every tab.
  mpPresetChoosers[kMidiTab] = new TView();
  for (const TPtr<TView>& chooser : mpPresetChoosers) {
    mpPresetChooserSwitch->InsertView(chooser.Get(), -1);
  }
  AppendChildView(*area, mpPresetChooserSwitch.Get());
  const TPointT<int> areaSize = area->ContentSize();
  area->SetLengthPolicies(new TDynamicLength(areaSize.mX, -1), new TFixedLength(areaSize.mY));
  AppendChildView(*mpTabBar, area.Get());
  const TPointT<int> barSize = mpTabBar->ContentSize();
  mpTabBar->SetLengthPolicies(new TDynamicLength(barSize.mX, -1), new TFixedLength(barSize.mY));
  AppendChildView(*mpEditorColumn, mpTabBar.Get());
}

// The embedded view is cleared only while it is still this frame's own; if another one has been
// registered since, it is left in place. The notifiers removed below are those the constructor
// added directly to objects it was given or keeps as members.
TLumboEditorFrameView::~TLumboEditorFrameView() {
  if (TExternalEnvelopeView* editors = TExternalEnvelopeView::Instance();
      editors && editors->EmbeddedView() == mpEnvelopeEditor.Get()) {
    editors->SetEmbeddedView(nullptr);
  }
  if (TObservableBaseType<int>* width = mpSampleNavigatorWidth.Get()) {
    width->RemoveNotifier(this, &TLumboEditorFrameView::OnNavigatorWidthChanged);
  }
  if (TObservableBaseType<bool>* shown = mpEditorIsVisible.Get()) {
    shown->RemoveDidChangeNotifier<&TLumboEditorFrameView::OnEditorIsVisibleChanged>(this);
  }
  mpGlobalPropertiesView->LayoutChangedBang()
      .RemoveDidChangeNotifier<&TLumboEditorFrameView::OnLayoutChanged>(this);
  mpPhraseGeneratorView->CompactHeightChanged()
      .RemoveDidChangeNotifier<&TLumboEditorFrameView::OnCompactHeightChanged>(this);
}

// ---- model access

TKorvaneInstrument* TLumboEditorFrameView::Instrument() const {
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

// Without the preference the editor counts as hidden, which gives the compact layout.
bool TLumboEditorFrameView::IsEditorVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TObservableBaseType<bool>* shown = mpEditorIsVisible.Get();
  return shown && shown->Value();
}

// A set hook takes over completely and the preference is not written here. Without one, the write
// to the preference triggers OnEditorIsVisibleChanged(), which does the actual showing and hiding.
void TLumboEditorFrameView::RequestEditorVisible(bool visible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mSetEditorVisibleHook) {
    mSetEditorVisibleHook(visible);
  } else if (TObservableBaseType<bool>* shown = mpEditorIsVisible.Get()) {
    *shown = visible;
  }
}

int TLumboEditorFrameView::NavigatorWidth() const {
  const TObservableBaseType<int>* width = mpSampleNavigatorWidth.Get();
  return width ? width->Value() : kDefaultNavigatorWidth;
}

bool TLumboEditorFrameView::PhraseEditorVisible() const {
  const TKorvaneInstrument* instrument = Instrument();
  return instrument && instrument->mPhraseEditorVisible.Value();
}

// A tab is marked when the instrument holds something there beyond the untouched state. For
// modulation sets and device chains a second one is enough, whatever it contains: one neutral set
// gives no marker, two neutral sets do. No instrument means no markers.
bool TLumboEditorFrameView::MarkerCondition(int tab) const {
  const TKorvaneInstrument* instrument = Instrument();
  if (!instrument) {
    return false;
  }
  const TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  switch (tab) {
    case kPhrasesTab:
      return instrument->PhraseGenerator().Phrases().Count() > 0;
    case kKeyzonesTab:
      // One edited mapping is enough; an instrument without samples falls through to false.
      for (int i = 0; i < samples.GetSampleCount(); ++i) {
        if (!IsDefaultMapping(samples.GetSample(i)->Mapping())) {
          return true;
        }
      }
      return false;
    case kWaveformTab:
      return samples.HasSampleData();
    case kModulationTab:
      if (samples.GetModulationSetCount() > 1) {
        return true;
      }
      for (int i = 0; i < samples.GetModulationSetCount(); ++i) {
        if (!samples.ModulationSets().At(i)->IsNeutral()) {
          return true;
        }
      }
      return false;
    case kEffectsTab:
      if (samples.GetDeviceChainCount() > 1) {
        return true;
      }
      for (int i = 0; i < samples.GetDeviceChainCount(); ++i) {
        if (!samples.DeviceChains().At(i)->IsDefault()) {
          return true;
        }
      }
      return false;
    case kMidiTab:
      return !instrument->MidiGenerator().mDeviceName.Value().IsEmpty();
    default:
      return false;
  }
}

bool TLumboEditorFrameView::IsTabMarked(int tab) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return tab >= 0 && tab < kTabCount && mpTabSwitch->ButtonMarker(tab);
}

int TLumboEditorFrameView::SelectedPhraseType() const {
  const TKorvaneInstrument* instrument = Instrument();
  const TInstrumentPhrase* phrase = instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
  // Without a selected phrase the result is -1, which is the index of neither type button.
  return phrase ? phrase->mPlaybackMode.Value() : -1;
}

void TLumboEditorFrameView::SetSelectedPhraseType(int type) {
  const TKorvaneInstrument* instrument = Instrument();
  TInstrumentPhrase* phrase = instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
  // Leaves before the scope below is opened, so without a phrase no step is started on the song.
  if (!phrase) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  phrase->SetPlaybackMode(type);
}

// ---- tabs

int TLumboEditorFrameView::CurrentTab() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The order matters: the phrase flag in the instrument wins over everything, then a visible MIDI
  // view, and what is left is the page of the sample view. With the editor hidden the MIDI view is
  // hidden too, so the MIDI tab can't be told from a sample page then; mRememberedTab exists for
  // that case.
  if (PhraseEditorVisible()) {
    return kPhrasesTab;
  }
  if (mpMidiGeneratorView->IsVisible()) {
    return kMidiTab;
  }
  return SamplePageTab();
}

// Looks only at the page, not at whether the sample view is visible, so it also names the page to
// return to from the phrase editor. A page without a case of its own counts as keyzones.
int TLumboEditorFrameView::SamplePageTab() const {
  switch (mpSampleGeneratorView->CurrentPageIndex()) {
    case TSampleGeneratorView::kWaveformPage: return kWaveformTab;
    case TSampleGeneratorView::kModulationPage: return kModulationTab;
    case TSampleGeneratorView::kEffectsPage: return kEffectsTab;
    default: return kKeyzonesTab;
  }
}

// Numbers without a case, -1 for example, open the phrase editor. Choosing a tab here always
// closes the envelope editor, even for modulation and effects, whose own Show methods would keep
// it open and move it.
void TLumboEditorFrameView::SetCurrentTab(int tab) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (tab) {
    case kKeyzonesTab: ShowKeyzoneEditor(); break;
    case kWaveformTab: ShowWaveformEditor(); break;
    case kModulationTab: ShowModulationEditor(); break;
    case kEffectsTab: ShowEffectsEditor(); break;
    case kMidiTab: ShowMidiEditor(); break;
    default: ShowPhraseEditor(); break;
  }
  HideVisibleEnvelopeEditor();
}

void TLumboEditorFrameView::ShowPhraseEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TKorvaneInstrument* instrument = Instrument()) {
    // The flag is what makes CurrentTab() report the phrase tab; its change also leads to
    // OnPhraseEditorVisibleChanged(), which lets the phrase view grow to the full height.
    instrument->mPhraseEditorVisible = true;
  }
  mpMidiGeneratorView->SetVisible(false);
  mpSampleGeneratorView->SetVisible(false);
  if (TFocusRootView* focus = mpPhraseGeneratorView->FocusTargetView()) {
    focus->TakeFocus();
  }
  HideVisibleEnvelopeEditor();
}

// Goes back to the last sample page. CurrentTab() would be no help here, as it still returns the
// phrase tab, and the MIDI tab is never restored this way.
void TLumboEditorFrameView::HidePhraseEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (PhraseEditorVisible()) {
    SetCurrentTab(SamplePageTab());
  }
}

// The part shared by the four sample tabs: it clears the phrase flag, swaps the MIDI views for the
// navigator and the sample view, and turns to the page last. Focus and the envelope editor are
// left to the callers, because they differ there.
void TLumboEditorFrameView::ShowSampleEditorPage(void (TSampleGeneratorView::*showPage)()) {
  if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->mPhraseEditorVisible = false;
  }
  mpMidiGeneratorView->SetVisible(false);
  mpMidiSidePane->SetVisible(false);
  mpSampleNavigator->SetVisible(true);
  mpSampleGeneratorView->SetVisible(true);
  (mpSampleGeneratorView.Get()->*showPage)();
}

void TLumboEditorFrameView::FocusSampleEditorPage() {
  if (TFocusRootView* focus = mpSampleGeneratorView->CurrentPageFocusView()) {
    focus->TakeFocus();
  }
}

void TLumboEditorFrameView::ShowKeyzoneEditorUnfocused() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSampleEditorPage(&TSampleGeneratorView::ShowKeyzonesPage);
  HideVisibleEnvelopeEditor();
}

void TLumboEditorFrameView::ShowKeyzoneEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowKeyzoneEditorUnfocused();
  FocusSampleEditorPage();
}

void TLumboEditorFrameView::ShowWaveformEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSampleEditorPage(&TSampleGeneratorView::ShowSampleEditorPage);
  FocusSampleEditorPage();
  HideVisibleEnvelopeEditor();
}

void TLumboEditorFrameView::ShowModulationEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSampleEditorPage(&TSampleGeneratorView::ShowModulationPage);
  FocusSampleEditorPage();
  // On this tab and on effects an open envelope editor stays open and is only moved. That must
  // follow the page switch, since the placement goes by CurrentTab().
  PlaceVisibleEnvelopeEditor();
}

void TLumboEditorFrameView::ShowEffectsEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowSampleEditorPage(&TSampleGeneratorView::ShowEffectsPage);
  FocusSampleEditorPage();
  PlaceVisibleEnvelopeEditor();
}

// Handles the waveform, modulation and effects tabs and ignores other numbers; keyzones have
// ShowKeyzoneEditorUnfocused(). The envelope editor is treated as in the focusing versions.
void TLumboEditorFrameView::ShowSampleEditorPageUnfocused(int tab) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (tab) {
    case kWaveformTab:
      ShowSampleEditorPage(&TSampleGeneratorView::ShowSampleEditorPage);
      HideVisibleEnvelopeEditor();
      break;
    case kModulationTab:
      ShowSampleEditorPage(&TSampleGeneratorView::ShowModulationPage);
      PlaceVisibleEnvelopeEditor();
      break;
    case kEffectsTab:
      ShowSampleEditorPage(&TSampleGeneratorView::ShowEffectsPage);
      PlaceVisibleEnvelopeEditor();
      break;
    default:
      break;
  }
}

// Clearing the phrase flag and showing the MIDI view are both needed: with the flag still set
// CurrentTab() would go on reporting the phrase tab. The side pane takes the navigator's place in
// the row.
void TLumboEditorFrameView::ShowMidiEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->mPhraseEditorVisible = false;
  }
  mpSampleNavigator->SetVisible(false);
  mpSampleGeneratorView->SetVisible(false);
  mpMidiSidePane->SetVisible(true);
  mpMidiGeneratorView->SetVisible(true);
}

void TLumboEditorFrameView::FocusNavigator() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpSampleNavigator->IsVisible()) {
    mpSampleNavigator->ListView()->TakeFocus();
  }
}

void TLumboEditorFrameView::HideVisibleEnvelopeEditor() {
  if (mpEnvelopeEditor->IsVisible()) {
    mpEnvelopeEditor->RemoveEditor();
    mpEnvelopeEditor->SetVisible(false);
  }
}

// A hidden editor is skipped, as OnEditorShown() places it anyway before it appears.
void TLumboEditorFrameView::PlaceVisibleEnvelopeEditor() {
  if (mpEnvelopeEditor->IsVisible()) {
    PlaceEmbeddedEnvelopeEditor();
  }
}

// ---- visibility and layout

void TLumboEditorFrameView::ApplyEditorVisibility() {
  const bool visible = IsEditorVisible();
  // Has to happen before anything is hidden below: once the MIDI view is gone, CurrentTab() would
  // answer with a sample page and the MIDI tab would be lost when the editor is shown again.
  if (!visible) {
    mRememberedTab = CurrentTab();
  }
  // The global properties bar and the phrase view are not in this list: they are what remains of
  // the frame in compact mode.
  for (TView* view : {static_cast<TView*>(mpNavigatorRow.Get()), static_cast<TView*>(mpResizeSeparator.Get()),
                      static_cast<TView*>(mpColumnDivider.Get()), static_cast<TView*>(mpTabBar.Get()),
                      static_cast<TView*>(mpDividerBelowTabs.Get()), static_cast<TView*>(mpDividerAbovePhrases.Get()),
                      static_cast<TView*>(mpDividerAboveStatus.Get()), mpStatusView.Get()}) {
    view->SetVisible(visible);
  }
  // A remembered phrase tab counts as samples here, which gives it the sample navigator;
  // UpdateGeneratorLayout() then hides the sample view again while the phrase flag is set.
  const bool samples = visible && mRememberedTab != kMidiTab;
  const bool midi = visible && mRememberedTab == kMidiTab;
  mpSampleGeneratorView->SetVisible(samples);
  mpSampleNavigator->SetVisible(samples);
  mpMidiGeneratorView->SetVisible(midi);
  mpMidiSidePane->SetVisible(midi);
  mCentrePianoPending = true;
  UpdateGeneratorLayout(false);
}

// Switches between two layouts. With the phrase editor open in a visible editor, the phrase view
// takes all the free height and the other generators are hidden; otherwise it keeps its compact
// height below the sample or MIDI view, or stands alone when the editor is hidden.
void TLumboEditorFrameView::UpdateGeneratorLayout(bool focus) {
  const bool visible = IsEditorVisible();
  if (PhraseEditorVisible() && visible) {
    mpSampleGeneratorView->SetVisible(false);
    mpMidiGeneratorView->SetVisible(false);
    mpDividerAbovePhrases->SetVisible(false);
    mpPhraseGeneratorView->SetLengthPolicies(Flexible(), Flexible());
    if (TFocusRootView* target = focus ? mpPhraseGeneratorView->FocusTargetView() : nullptr) {
      target->TakeFocus();
    }
    return;
  }
  mpPhraseGeneratorView->SetLengthPolicies(Flexible(), new TFixedLength(mpPhraseGeneratorView->CompactHeight()));
  // Read once before the visibilities change, because CurrentTab() itself looks at the MIDI view.
  // If the phrase layout had hidden that view, the answer is a sample page unless ShowMidiEditor()
  // has shown it again.
  const int tab = CurrentTab();
  mpSampleGeneratorView->SetVisible(visible && tab != kMidiTab);
  mpMidiGeneratorView->SetVisible(visible && tab == kMidiTab);
  mpDividerAbovePhrases->SetVisible(visible);
  if (TFocusRootView* target = focus ? mpSampleGeneratorView->CurrentPageFocusView() : nullptr) {
    target->TakeFocus();
  }
}

bool TLumboEditorFrameView::PhraseTypeRowShown() const {
  const TKorvaneInstrument* instrument = Instrument();
  return CurrentTab() == kPhrasesTab && instrument && instrument->PhraseGenerator().Phrases().Count() > 0;
}

void TLumboEditorFrameView::UpdateTabMarkers() {
  for (int i = 0; i < kTabCount; ++i) {
    mpTabSwitch->SetButtonMarker(i, MarkerCondition(i));
  }
  // The phrase type row depends on the phrase count just like the phrase marker, so adding the
  // first phrase or deleting the last one updates both here. A change of tab is covered by
  // ShowTabPresetChooser().
  mpPhraseTypeRow->SetVisible(PhraseTypeRowShown());
}

void TLumboEditorFrameView::ShowTabPresetChooser() {
  const int tab = CurrentTab();
  if (tab == kNoTab) {
    return;
  }
  mpPresetChooserSwitch->ShowView(mpPresetChoosers[size_t(tab)].Get());
  mpPhraseTypeRow->SetVisible(PhraseTypeRowShown());
}

// The window follows the content only in compact mode; with the editor visible its size is left
// alone.
void TLumboEditorFrameView::RefitWindow() {
  if (!IsEditorVisible() && mRefitWindowHook) {
    mRefitWindowHook();
  }
}

// The wider of the two rows decides: a main row content of 700 gives 866, but a control row of 900
// would make it 900.
int TLumboEditorFrameView::MinimumWidth() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return std::max(mpMainRow->ContentSize().mX + kMinimumWidthAllowance,
                  mpGlobalPropertiesView->ControlRow().ContentSize().mX);
}

int TLumboEditorFrameView::MinimumHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The main column has no margins.
  return kDividerThickness + mpMainRow->ContentSize().mY + mpGlobalPropertiesView->ContentHeight();
}

// Narrows the stored navigator width to the room that is left and never widens it. In a frame 1000
// wide with a main row content of 850, the room is 1000 - (850 + 18) = 132, then held within the
// navigator's limits. A stored 200 would become 132 if they allow it, a stored 120 would stay and
// return false.
bool TLumboEditorFrameView::FitNavigatorWidth() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  int width = Width() - (mpMainRow->ContentSize().mX + kNavigatorFitAllowance);
  width = std::max(std::min(width, kMaximumNavigatorWidth), kMinimumNavigatorWidth);
  TObservableBaseType<int>* stored = mpSampleNavigatorWidth.Get();
  if (!stored || stored->Value() <= width) {
    return false;
  }
  // Silent because OnResized() calls this method: a normal write would reach
  // OnNavigatorWidthChanged() and start OnResized() again from within itself.
  stored->SetValueSilently(width);
  return true;
}

// Only stores the new width; the layout follows through OnNavigatorWidthChanged(). Without the
// preference, dragging has no effect.
void TLumboEditorFrameView::OnNavigatorDragged(int delta) {
  if (TObservableBaseType<int>* stored = mpSampleNavigatorWidth.Get()) {
    *stored = std::clamp(stored->Value() + delta, kMinimumNavigatorWidth, kMaximumNavigatorWidth);
  }
}

// The steps build on each other: the width is fitted before it is read, the panes get it before
// the row around them is measured, and the envelope editor comes last because it copies the bounds
// of views laid out by the main column.
void TLumboEditorFrameView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The hidden navigator of compact mode has no room to fit.
  if (!mSuspendNavigatorFit && IsEditorVisible()) {
    FitNavigatorWidth();
  }
  const int navigatorWidth = NavigatorWidth();
  // Both panes get the same width, so changing between the MIDI tab and the others does not shift
  // the editor column.
  mpSampleNavigator->SetLengthPolicies(new TFixedLength(navigatorWidth), Flexible());
  mpMidiSidePane->SetLengthPolicies(new TFixedLength(navigatorWidth), Flexible());
  mpNavigatorRow->SetLengthPolicies(new TFixedLength(mpNavigatorRow->ContentSize().mX), Flexible());
  const int barHeight = mpGlobalPropertiesView->Height();
  // Sits at the right edge of the navigator row: with a width of 200 that is 6 + 200 + 6 = 212,
  // less the divider's thickness. The height below is held at 0 or more for a frame shorter than
  // the bar.
  mpResizeSeparator->SetPosition(kNavigatorMargin + navigatorWidth + kNavigatorMargin - kDividerThickness, barHeight);
  mpResizeSeparator->SetSize(kSeparatorWidth, std::max(0, Height() - barHeight));
  mpMainColumn->SetPosition(0, 0);
  mpMainColumn->SetSize(Width(), Height());
  PlaceVisibleEnvelopeEditor();
}

void TLumboEditorFrameView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The piano strip is centred once the phrase generator has a map scroller to move; until
  // then there is nothing to centre.
  mCentrePianoPending = false;
}

void TLumboEditorFrameView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TSkinColors* colours = TSkinColors::Instance()) {
    mpPhraseIcon->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
  }
}

// Copies the bounds of the current tab's area to the envelope editor. Keyzones and waveform use
// the whole sample view, modulation and effects just their page.
void TLumboEditorFrameView::PlaceEmbeddedEnvelopeEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TView* area = nullptr;
  switch (CurrentTab()) {
    case kKeyzonesTab:
    case kWaveformTab: area = mpSampleGeneratorView.Get(); break;
    case kModulationTab: area = mpSampleGeneratorView->PageView(TSampleGeneratorView::kModulationPage); break;
    case kEffectsTab: area = mpSampleGeneratorView->PageView(TSampleGeneratorView::kEffectsPage); break;
    case kMidiTab: area = mpMidiGeneratorView.Get(); break;
    default: area = mpPhraseGeneratorView.Get(); break;
  }
  // The area is nested several layouts deep, so its position is taken as an absolute one and made
  // relative to the main column, which lies at 0, 0 of the frame: an area at 320, 140 with the
  // column at 100, 50 gives 220, 90.
  const TPointT<int> at = area->AbsolutePosition();
  const TPointT<int> origin = mpMainColumn->AbsolutePosition();
  mpEnvelopeEditor->SetPosition(at.mX - origin.mX, at.mY - origin.mY);
  mpEnvelopeEditor->SetSize(area->Width(), area->Height());
}

// Replaces the contents of the list. An open envelope editor keeps the focus cycle to itself;
// otherwise the navigator's list comes first, followed by the views of the sample editor or, when
// neither it nor the MIDI view is visible, those of the phrase editor.
void TLumboEditorFrameView::CollectFocusViews(std::vector<TFocusRootView*>& views) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpEnvelopeEditor->IsVisible()) {
    views.clear();
    if (TFocusRootView* envelope = mpEnvelopeEditor->EnvelopeView()) {
      views.push_back(envelope);
    }
    return;
  }
  views.clear();
  if (mpSampleNavigator->IsVisible()) {
    views.push_back(mpSampleNavigator->ListView());
  }
  if (mpSampleGeneratorView->IsVisible()) {
    mpSampleGeneratorView->FocusCycleViews(views);
  } else if (!mpMidiGeneratorView->IsVisible() && mpPhraseGeneratorView->IsVisible()) {
    mpPhraseGeneratorView->FocusableViews(views);
  }
}

// Finds the editor for a parameter by the owner of its device: a modulation set, an effects chain
// or, for a device outside any container, a phrase as its parent node. Other owners, a null
// parameter or a missing instrument leave the frame as it is.
void TLumboEditorFrameView::RevealParameter(TFilterDeviceParameter* parameter) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  if (!instrument || !device) {
    return;
  }
  TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  if (TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device)) {
    if (dynamic_cast<TSampleModulationSet*>(chain)) {
      ShowModulationEditor();
      mpSampleGeneratorView->ModulationView().ModulationView().ShowParameterInEditor(parameter);
    } else if (auto* effects = dynamic_cast<TSampleFilterDeviceChain*>(chain)) {
      // Chain and device are selected in the model before the page opens, so the effects page
      // comes up with the right chain.
      samples.SelectDeviceChain(samples.IndexOfDeviceChain(effects));
      effects->SelectDevice(device);
      ShowEffectsEditor();
      mpSampleGeneratorView->EffectsView().ShowDevice(device);
    }
    return;
  }
  auto* phrase = dynamic_cast<TInstrumentPhrase*>(device->GetParentNode());
  if (!phrase) {
    return;
  }
  ShowPhraseEditor();
  TInstrumentPhraseGenerator& phrases = instrument->PhraseGenerator();
  phrases.SelectPhrase(phrases.IndexOfPhrase(phrase));
  // The scope covers just the mode change; selecting the phrase above stays outside it. A phrase
  // in another playback mode is switched to script here.
  const TManeuverScope step(mpSong.Get());
  phrase->SetPlaybackMode(TInstrumentPhrase::kPlaybackModeScript);
}

// ---- notifiers

void TLumboEditorFrameView::OnLayoutChanged() {
  // The new fixed height must be set before OnResized() lays out the column, and the window is
  // refitted last, when the content has its new size.
  mpGlobalPropertiesView->SetLengthPolicies(Flexible(), new TFixedLength(mpGlobalPropertiesView->ContentHeight()));
  OnResized();
  RefitWindow();
}

void TLumboEditorFrameView::OnCompactHeightChanged() {
  // Sets the fixed height again from CompactHeight(), without taking the focus. The area above the
  // phrase view changes with it, so an open envelope editor has to follow.
  UpdateGeneratorLayout(false);
  PlaceVisibleEnvelopeEditor();
  RefitWindow();
}

void TLumboEditorFrameView::OnPhraseEditorVisibleChanged() {
  // The one caller that asks for the focus, because here the switch between phrases and samples is
  // itself the event; the other calls only refresh the layout.
  UpdateGeneratorLayout(true);
  HideVisibleEnvelopeEditor();
}

// AddNotifier() passes the kind of notification along, so other codes than kDidChange are filtered
// out here. A frame that has no size yet or whose editor is hidden has no navigator to lay out.
void TLumboEditorFrameView::OnNavigatorWidthChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && !IsUnsized() && IsEditorVisible()) {
    OnResized();
  }
}

void TLumboEditorFrameView::OnEditorIsVisibleChanged() {
  // Applied first, so that the tab is remembered before anything else changes; the envelope editor
  // is closed in both directions, as its area has been shown or hidden.
  ApplyEditorVisibility();
  HideVisibleEnvelopeEditor();
}
