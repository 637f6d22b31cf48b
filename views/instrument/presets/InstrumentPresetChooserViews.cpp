/*
 * Keeps preset fields in step with what is selected in a song, and gives a preset a real node to
 * land in before it loads. A derived constructor makes its detached node and then calls Start,
 * which lays out the row, hooks the chooser's before-action and subscribes to a song observable.
 * From then on control runs through Update: the virtual Target names the node, the chooser takes
 * it, and ApplyEnablingRule sets visibility and the two enabling flags. A load runs PrepareForLoad
 * and then Update, so the chooser leaves the detached node first. The instrument's own control at
 * the end does not use this base; it moves its redraw notifiers from instrument to instrument as
 * the selection changes.
 */
#include "views/instrument/presets/InstrumentPresetChooserViews.h"

#include "app/application/ApplicationCommands.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "views/common/CommentsDialogs.h"
#include "views/presets/PresetChooserView.h"

namespace {

constexpr int kPresetChoosersFieldMinimumWidth = 80;
constexpr int kPresetChoosersFieldHeight = 18;
constexpr int kPresetChoosersIconSize = 18;

// The result can be null, and callers test it: a missing icon leaves out the picture but not the
// control it belongs to.
TRecolorableBitmap* PresetChoosersIcon(const char16_t* path) {
  return TBitmapCache::FindRecolorableBitmap<TInstrumentPresetChooserBaseView, 0>(TString(path));
}

// Shared by the dialog's filter and by the test in LoadFile, so that what the dialog offers as a
// library is also recognised as one.
TString ContentLibraryPattern() { return TString(u"*.xkvl"); }

// The views keep a reference to this table, not a copy, so it has to outlive them; at namespace
// scope it does. The last entry is a pointer to member: it names which index of a TSample refers
// to this kind of container.
const TSampleContainerPresetChooserView::TContainerKind kEffectChains = {
    [](const TInstrumentSampleGenerator& generator) -> TPresetDocumentNode* {
      return generator.GetSelectedDeviceChain();
    },
    [](const TInstrumentSampleGenerator& generator) { return generator.DeviceChains().Count(); },
    [](TInstrumentSampleGenerator& generator) { generator.InsertDeviceChain(0); },
    [](TInstrumentSampleGenerator& generator, int index) { generator.SelectDeviceChain(index); },
    &TSample::mDeviceChainIndex,
};

// Same shape as kEffectChains, with the modulation sets' own list and sample index. The entries of
// one table must all speak of the same kind, because PrepareForLoad inserts through one entry,
// selects through another and writes the sample index through a third.
const TSampleContainerPresetChooserView::TContainerKind kModulationSets = {
    [](const TInstrumentSampleGenerator& generator) -> TPresetDocumentNode* {
      return generator.GetSelectedModulationSet();
    },
    [](const TInstrumentSampleGenerator& generator) { return generator.ModulationSets().Count(); },
    [](TInstrumentSampleGenerator& generator) { generator.InsertModulationSet(0); },
    [](TInstrumentSampleGenerator& generator, int index) { generator.SelectModulationSet(index); },
    &TSample::mModulationSetIndex,
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TInstrumentPresetChooserBaseView::TInstrumentPresetChooserBaseView(TKorvaneSong* song, const TString& tooltip,
                                                                   TObservableBang* follows)
    : mpSong(song), mTooltip(tooltip), mFollows(follows) {}

// The notifier is bound to this object, so it has to go before the object does. mFollows is a raw
// pointer to an observable obtained from the song; the destructor's body runs while the mpSong
// member still exists.
TInstrumentPresetChooserBaseView::~TInstrumentPresetChooserBaseView() {
  if (mFollows) {
    mFollows->RemoveDidChangeNotifier<&TInstrumentPresetChooserBaseView::Update>(this);
  }
}

// Separate from the base constructor because it ends in Update, which calls the pure virtual
// Target and the virtual ApplyEnablingRule. During base construction these would not reach the
// subclass, and the subclass's detached node would not exist yet. An override in a class derived
// further than the one calling Start is not reached by this first Update either.
void TInstrumentPresetChooserBaseView::Start(TPresetDocumentNode* initialTarget) {
  mpRoot = new TDynamicRowLayoutView();
  mpRoot->SetVerticalAlignment(4);
  mpLibraryBitmap = PresetChoosersIcon(u"Icons/Library.bmp");
  // Without the bitmap mpLibraryView stays null and the row holds the chooser alone; OnSkinChanged
  // tests for that.
  if (mpLibraryBitmap) {
    mpLibraryBitmap->SetColorKey(true, TColor(0, 0, 0));
    mpLibraryView = new TRecolorableBitmapView(mpLibraryBitmap.Get());
    const TPtr<TDynamicRowLayoutView> wrap = new TDynamicRowLayoutView();
    wrap->SetMargins(0, 0, 2, 0);
    wrap->SetBackgroundStyle(0);
    AppendChildView(*wrap, mpLibraryView.Get());
    // Taken after the icon is appended, so that the policy is asked of a wrapper that already has
    // its content.
    wrap->SetSizePolicy(wrap->ContentSizePolicy().Get());
    AppendChildView(*mpRoot, wrap.Get());
  }
  mpChooser = new TPresetChooserView(initialTarget, 0);
  // The view owns the chooser and the chooser holds the action, so a strong pointer in the capture
  // would close an ownership cycle. The weak one also turns a late call into a no-op once the view
  // is gone.
  const TWeakPtr<TInstrumentPresetChooserBaseView> self(this);
  mpChooser->mBeforeAction = [self](int, int, int) {
    // With selection disabled, as for an alias sample, nothing may be created or selected on the
    // way to a load. Otherwise the order matters: PrepareForLoad changes the song's selection,
    // then Update hands the new node to the chooser. Calling Update here means the retargeting
    // does not hang on a notifier alone.
    if (TInstrumentPresetChooserBaseView* view = self.Get(); view && view->mpChooser->mSelectionEnabled) {
      view->PrepareForLoad();
      view->Update();
    }
  };
  mpChooser->SetSize(kPresetChoosersFieldMinimumWidth, kPresetChoosersFieldHeight);
  mpChooser->SetLengthPolicies(new TDynamicLength(kPresetChoosersFieldMinimumWidth, -1),
                               new TFixedLength(kPresetChoosersFieldHeight));
  mpChooser->SetTooltip(ExpandProductPlaceholders(mTooltip));
  AppendChildView(*mpRoot, mpChooser.Get());
  // Measured once the icon and the chooser are both in the row; this view and the row start out at
  // the same size, and OnResized keeps them equal later.
  const TPointT<int> content = mpRoot->ContentSize();
  SetSize(content.mX, content.mY);
  mpRoot->SetSize(content.mX, content.mY);
  InsertChild(mpRoot.Get(), ChildCount());
  // Null without a song, and for the phrase chooser, which subscribes with a handler of its own.
  if (mFollows) {
    mFollows->AddDidChangeNotifier<&TInstrumentPresetChooserBaseView::Update>(this);
  }
  // Neither a skin change nor a selection change has been announced to this new view, so the first
  // colours and the first target are fetched by hand.
  OnSkinChanged();
  Update();
}

// Null without a song, so callers that get an instrument may use mpSong without testing it again.
TKorvaneInstrument* TInstrumentPresetChooserBaseView::Instrument() const {
  return mpSong ? mpSong->SelectedInstrument() : nullptr;
}

void TInstrumentPresetChooserBaseView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The row does not exist until Start has run.
  if (mpRoot) {
    mpRoot->SetSize(Width(), Height());
  }
}

void TInstrumentPresetChooserBaseView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (mpLibraryView && colours) {
    mpLibraryView->SetColors(colours->mBody_Font.Value(), colours->mBody_Back.Value());
  }
}

// The node is replaced only when it differs, so repeated notifications do not reset the chooser.
// The enabling rule runs regardless, because it can change while the target does not: an
// instrument with 0 effect chains and one with 2 chains but none selected both give the same
// detached node, yet the row is shown for the first and hidden for the second.
void TInstrumentPresetChooserBaseView::Update() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpChooser) {
    return;
  }
  if (TPresetDocumentNode* target = Target(); target && target != mpChooser->PresetNode()) {
    mpChooser->SetPresetNode(target);
  }
  ApplyEnablingRule();
}

// Suits a target that exists whenever an instrument does, such as the keyzone map. Overrides do
// not call this version, so each has to set the visibility and both flags itself; a flag left out
// would keep its value from the previous selection.
void TInstrumentPresetChooserBaseView::ApplyEnablingRule() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRoot->SetVisible(true);
  mpChooser->mSelectionEnabled = true;
  mpChooser->mManagementEnabled = true;
}

// ---------------------------------------------------------------------------------------------

TSamplePresetChooserView::TSamplePresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Click to load, store or manage sample presets."),
                                       song ? &song->SelectedSampleChangedObservable() : nullptr),
      mpDetached(new TSample()) {
  // mpDetached is initialised by now, which Target needs when no sample is selected.
  Start(Target());
}

TPresetDocumentNode* TSamplePresetChooserView::Target() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = mpSong ? mpSong->GetSelectedSample() : nullptr;
  return sample ? static_cast<TPresetDocumentNode*>(sample) : mpDetached.Get();
}

// Does nothing when a sample is already selected or there is no instrument. Otherwise it leaves a
// sample selected, so that Target stops returning the detached one.
void TSamplePresetChooserView::PrepareForLoad() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || mpSong->GetSelectedSample()) {
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  if (generator.Samples().Count() == 0) {
    generator.InsertSample(0, true, true, 0);
  }
  // The last sample is taken: of 3 samples index 2, and after the insertion above, with a count of
  // 1, index 0.
  generator.SelectSample(generator.Samples().Count() - 1);
}

// Without a sample, selection stays enabled, since a load can make one, but management is off
// because there is nothing to store. An alias sample is the reverse: its preset can be managed but
// no other can be chosen for it.
void TSamplePresetChooserView::ApplyEnablingRule() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = mpSong ? mpSong->GetSelectedSample() : nullptr;
  mpRoot->SetVisible(true);
  mpChooser->mSelectionEnabled = !(sample && sample->IsAlias());
  mpChooser->mManagementEnabled = sample != nullptr;
}

// ---------------------------------------------------------------------------------------------

TSampleContainerPresetChooserView::TSampleContainerPresetChooserView(TKorvaneSong* song, const TString& tooltip,
                                                                     TObservableBang* follows,
                                                                     const TContainerKind& kind,
                                                                     TPresetDocumentNode* detached)
    : TInstrumentPresetChooserBaseView(song, tooltip, follows), mKind(kind), mpDetached(detached) {
  Start(Target());
}

// Falls back to the detached container both when there is no instrument and when the instrument
// has no container selected; ApplyEnablingRule tells these cases apart.
TPresetDocumentNode* TSampleContainerPresetChooserView::Target() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  TPresetDocumentNode* selected = instrument ? mKind.mSelected(instrument->SampleGenerator()) : nullptr;
  return selected ? selected : mpDetached.Get();
}

// Ends with a container selected if there is an instrument. The enabling rule turns selection off
// while containers exist without a selected one, so a load started from an up-to-date chooser gets
// past this test only with a count of 0.
void TSampleContainerPresetChooserView::PrepareForLoad() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || mKind.mSelected(instrument->SampleGenerator())) {
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  int count = mKind.mCount(generator);
  if (count == 0) {
    mKind.mInsertFirst(generator);
    // Only the very first container takes over the samples: each sample's index is set to 0, the
    // position it was inserted at. Containers that already existed leave the samples' indices
    // alone.
    for (int i = 0; i < generator.Samples().Count(); ++i) {
      // The dot binds tighter than ->*, so this reads the member pointer from mKind first, applies
      // it to the sample, and assigns 0 to the index found there.
      generator.Samples().At(i)->*mKind.mSampleIndex = 0;
    }
    count = 1;
  }
  // With the first container just made, count is 1 and index 0 is selected; with 3 existing ones
  // it would be index 2.
  mKind.mSelect(generator, count - 1);
}

// Four cases: no instrument, or an instrument with 0 containers, gives a visible row that can load
// but not manage; 2 containers with none selected hides the row and disables both; a selected
// container enables both. Only the inner row is hidden, not this view, so Update still runs on
// later notifications and can bring it back.
void TSampleContainerPresetChooserView::ApplyEnablingRule() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  const TInstrumentSampleGenerator* generator = instrument ? &instrument->SampleGenerator() : nullptr;
  const bool selected = generator && mKind.mSelected(*generator);
  const bool usable = !generator || mKind.mCount(*generator) == 0 || selected;
  mpRoot->SetVisible(usable);
  mpChooser->mSelectionEnabled = usable;
  mpChooser->mManagementEnabled = usable && selected;
}

// ---------------------------------------------------------------------------------------------

TSampleEffectsPresetChooserView::TSampleEffectsPresetChooserView(TKorvaneSong* song)
    : TSampleContainerPresetChooserView(song, TString(u"Click to load, store or manage effect chain presets."),
                                        song ? &song->SelectedSampleDeviceChainChangedObservable() : nullptr,
                                        kEffectChains, new TSampleFilterDeviceChain()) {}

// ---------------------------------------------------------------------------------------------

TSampleSplitMapPresetChooserView::TSampleSplitMapPresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Click to load, store or manage multi-sample presets."),
                                       song ? &song->SelectedInstrumentChangedObservable() : nullptr),
      mpDetached(new TSampleSplitMap()) {
  Start(Target());
}

// The map belongs to the instrument's sample generator, so it is there as soon as an instrument
// is. That is why this class has no PrepareForLoad and follows the selected instrument rather than
// a selection within it.
TPresetDocumentNode* TSampleSplitMapPresetChooserView::Target() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  return instrument ? static_cast<TPresetDocumentNode*>(&instrument->SampleGenerator().SplitMap()) : mpDetached.Get();
}

// ---------------------------------------------------------------------------------------------

TSampleModulationPresetChooserView::TSampleModulationPresetChooserView(TKorvaneSong* song)
    : TSampleContainerPresetChooserView(song, TString(u"Click to load, store or manage modulation set presets."),
                                        song ? &song->SelectedModulationSetChangedObservable() : nullptr,
                                        kModulationSets, new TSampleModulationSet()) {}

// ---------------------------------------------------------------------------------------------

TInstrumentPhrasePresetChooserView::TInstrumentPhrasePresetChooserView(TKorvaneSong* song)
    : TInstrumentPresetChooserBaseView(song, TString(u"Click to load, store or manage phrase presets."), nullptr),
      mpDetached(new TInstrumentPhrase()) {
  // The base was given no observable to follow, because a phrase change must do more than Update:
  // the playback mode notifier has to move to the new phrase as well. OnPhraseChanged does both,
  // and is subscribed here instead.
  Start(mpDetached.Get());
  if (mpSong) {
    mpSong->SelectedPhraseChangedObservable()
        .AddDidChangeNotifier<&TInstrumentPhrasePresetChooserView::OnPhraseChanged>(this);
  }
  // The subscription above reports later changes only, so the phrase selected right now is
  // attached by hand.
  AttachToPhrase();
  Update();
}

// Undoes both subscriptions, the song's and the phrase's. mPhrase is weak: a phrase that was
// deleted earlier reads as null and leaves nothing to remove.
TInstrumentPhrasePresetChooserView::~TInstrumentPhrasePresetChooserView() {
  if (mpSong) {
    mpSong->SelectedPhraseChangedObservable()
        .RemoveDidChangeNotifier<&TInstrumentPhrasePresetChooserView::OnPhraseChanged>(this);
  }
  if (TInstrumentPhrase* phrase = mPhrase.Get()) {
    phrase->mPlaybackMode.RemoveDidChangeNotifier<&TInstrumentPhrasePresetChooserView::Update>(this);
  }
}

TPresetDocumentNode* TInstrumentPhrasePresetChooserView::Target() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  TInstrumentPhrase* phrase = instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
  if (!phrase) {
    return mpDetached.Get();
  }
  // In script mode, value 1, presets belong to the phrase's script device instead of the phrase.
  // The same phrase can therefore yield two different nodes, which is why its playback mode is
  // watched: switching it makes Update see a new target.
  if (static_cast<int>(phrase->mPlaybackMode.EnumValue()) == 1) {
    return &phrase->ScriptDevice();
  }
  return phrase;
}

// Follows the pattern of the sample chooser: keep an existing selection, else make a phrase if
// there is none, then select the last. With 4 phrases that is index 3, with a newly made one index
// 0.
void TInstrumentPhrasePresetChooserView::PrepareForLoad() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  if (!instrument || instrument->PhraseGenerator().GetSelectedPhrase()) {
    return;
  }
  TInstrumentPhraseGenerator& generator = instrument->PhraseGenerator();
  if (generator.Phrases().Count() == 0) {
    generator.InsertPhrase(0);
  }
  generator.SelectPhrase(generator.Phrases().Count() - 1);
}

// Choosing a preset is possible even without a phrase, as PrepareForLoad provides one; storing or
// managing needs a phrase that is really selected.
void TInstrumentPhrasePresetChooserView::ApplyEnablingRule() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = Instrument();
  mpRoot->SetVisible(true);
  mpChooser->mSelectionEnabled = true;
  mpChooser->mManagementEnabled = instrument && instrument->PhraseGenerator().GetSelectedPhrase();
}

// Keeps the playback mode notifier on exactly the selected phrase. The early return matters:
// attaching again to the same phrase would register the notifier a second time, while the
// destructor removes it once.
void TInstrumentPhrasePresetChooserView::AttachToPhrase() {
  TKorvaneInstrument* instrument = Instrument();
  TInstrumentPhrase* phrase = instrument ? instrument->PhraseGenerator().GetSelectedPhrase() : nullptr;
  if (phrase == mPhrase.Get()) {
    return;
  }
  if (TInstrumentPhrase* old = mPhrase.Get()) {
    old->mPlaybackMode.RemoveDidChangeNotifier<&TInstrumentPhrasePresetChooserView::Update>(this);
  }
  mPhrase = phrase;
  if (phrase) {
    phrase->mPlaybackMode.AddDidChangeNotifier<&TInstrumentPhrasePresetChooserView::Update>(this);
  }
}

// Watching moves first, so that by the time the chooser is retargeted a mode change of the new
// phrase is already noticed.
void TInstrumentPhrasePresetChooserView::OnPhraseChanged() {
  AttachToPhrase();
  Update();
}

// ---------------------------------------------------------------------------------------------

namespace {

// The size is set directly and again as fixed length policies, so the row layout neither stretches
// nor shrinks the button from its 18 by 18 pixels.
TPtr<TButton> PresetChoosersIconButton(const char16_t* path, const char16_t* tooltip) {
  const TPtr<TButton> button = new TButton();
  if (TRecolorableBitmap* icon = PresetChoosersIcon(path)) {
    button->SetBitmaps(icon, icon, true);
  }
  button->SetTooltip(ExpandProductPlaceholders(TString(tooltip)));
  button->SetSize(kPresetChoosersIconSize, kPresetChoosersIconSize);
  button->SetLengthPolicies(new TFixedLength(kPresetChoosersIconSize), new TFixedLength(kPresetChoosersIconSize));
  return button;
}

}  // namespace

// Unlike the page choosers there is no detached node here: without a selected instrument the
// chooser is created with null. The three children are built first and the control is sized last.
TBigInstrumentPresetChooserView::TBigInstrumentPresetChooserView(TKorvaneSong* song) : mpSong(song) {
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  mpChooser = new TPresetChooserView(instrument, 1);
  mpChooser->SetSize(kWidth, 18);
  InsertChild(mpChooser.Get(), ChildCount());

  mpArrow = new TButton();
  if (TRecolorableBitmap* arrow = PresetChoosersIcon(u"Icons/ArrowDown.bmp")) {
    mpArrow->SetBitmaps(arrow, arrow, true);
  }
  mpArrow->SetSize(kPresetChoosersIconSize, kPresetChoosersIconSize);
  // One weak pointer serves the four click actions below. The view owns the buttons that hold
  // them, so strong captures would keep the view alive through its own children.
  const TWeakPtr<TBigInstrumentPresetChooserView> self(this);
  mpArrow->mLeftClickAction = [self] {
    if (TBigInstrumentPresetChooserView* view = self.Get()) {
      view->mpChooser->ShowPresetMenu();
    }
  };
  InsertChild(mpArrow.Get(), ChildCount());

  mpIconRow = new TDynamicRowLayoutView();
  mpIconRow->SetMargins(3, 3, 3, 3);
  mpInfo = PresetChoosersIconButton(u"Icons/Info.bmp", u"Show/edit instrument's comments and name.");
  mpInfo->mLeftClickAction = [self] {
    if (TBigInstrumentPresetChooserView* view = self.Get()) {
      TInstrumentCommentsDialog::ShowOrCreate(view->mpSong.Get());
    }
  };
  mpLoad = PresetChoosersIconButton(u"Icons/Load.bmp", u"Load an instrument from the file system or install Libraries.");
  mpLoad->mLeftClickAction = [self] {
    if (TBigInstrumentPresetChooserView* view = self.Get()) {
      view->ShowLoadDialog();
    }
  };
  mpSave = PresetChoosersIconButton(u"Icons/Save.bmp", u"Save instrument to the file system or user library.");
  mpSave->mLeftClickAction = [self] {
    TBigInstrumentPresetChooserView* view = self.Get();
    // The conditional operator binds looser than &&, so the test is "view and song both exist"; if
    // either is missing, selected is null and no dialog opens.
    if (TKorvaneInstrument* selected = view && view->mpSong ? view->mpSong->SelectedInstrument() : nullptr) {
      selected->ShowSavePresetDialog();
    }
  };
  for (const TPtr<TButton>& icon : {mpInfo, mpLoad, mpSave}) {
    AppendChildView(*mpIconRow, icon.Get());
  }
  // The row's size has to be fixed before the control's own, as OnResized places the row by its
  // width and height.
  const TPointT<int> row = mpIconRow->ContentSize();
  mpIconRow->SetSize(row.mX, row.mY);
  InsertChild(mpIconRow.Get(), ChildCount());
  // Comes after all three children exist, because OnResized uses the chooser, the arrow and the
  // icon row without testing them.
  SetSize(kWidth, kHeight);

  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TBigInstrumentPresetChooserView::OnSelectedInstrumentChanged>(this);
  }
  // Takes up the instrument that is already selected, since the notifier above reports only later
  // changes.
  Reattach();
  OnSkinChanged();
}

TBigInstrumentPresetChooserView::~TBigInstrumentPresetChooserView() {
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TBigInstrumentPresetChooserView::OnSelectedInstrumentChanged>(this);
  }
  DetachFromInstrument();
}

// An instrument that has been deleted reads as null through the weak pointer, and then there is
// nothing to unhook. Clearing mInstrument afterwards keeps a second call from removing the
// notifiers twice.
void TBigInstrumentPresetChooserView::DetachFromInstrument() {
  if (TKorvaneInstrument* old = mInstrument.Get()) {
    WatchInstrument(*old, false);
  }
  mInstrument = nullptr;
}

// Both directions share one list and one way of building the binding, so whatever is added can be
// removed again; a new source of redraws belongs in this list only. The comments need two
// observables: one for edits within a line's element, one for changes to the list itself. The
// drawn description depends on both.
void TBigInstrumentPresetChooserView::WatchInstrument(TKorvaneInstrument& instrument, bool attach) {
  const TObservable::TBoundNotifier invalidate =
      TObservable::BindDidChange<&TBigInstrumentPresetChooserView::Invalidate>(this);
  for (TObservable* observable :
       {static_cast<TObservable*>(&instrument.PresetChangedObservable()),
        static_cast<TObservable*>(&instrument.GlobalProperties().mComments.ElementChangedObservable()),
        static_cast<TObservable*>(&instrument.GlobalProperties().mComments.GetListChangedObservable())}) {
    attach ? observable->AddNotifier(invalidate) : observable->RemoveNotifier(invalidate);
  }
}

void TBigInstrumentPresetChooserView::Reattach() {
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  // Notifiers move only on a real change of instrument, which keeps them registered once. The old
  // instrument is released before mInstrument is overwritten, as DetachFromInstrument finds it
  // through that member.
  if (selected != mInstrument.Get()) {
    DetachFromInstrument();
    mInstrument = selected;
    if (selected) {
      WatchInstrument(*selected, true);
    }
  }
  if (selected) {
    mpChooser->SetPresetNode(selected);
  }
}

// The description line is drawn from the instrument, so a new selection needs a redraw besides the
// new target.
void TBigInstrumentPresetChooserView::OnSelectedInstrumentChanged() {
  Reattach();
  Invalidate();
}

// Declines the mouse over the preset field, the arrow and the icon row, so that they get their own
// clicks, and takes it elsewhere, where OnLeftButtonUp opens the menu. Right and bottom edges are
// exclusive: an arrow at x 82 with width 18 covers 82 to 99.
bool TBigInstrumentPresetChooserView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TView* part : {static_cast<const TView*>(mpChooser.Get()), static_cast<const TView*>(mpArrow.Get()),
                            static_cast<const TView*>(mpIconRow.Get())}) {
    const TRectT<int> area(part->Position().mX, part->Position().mY, part->Width(), part->Height());
    if (x >= area.mX && x < area.mX + area.mWidth && y >= area.mY && y < area.mY + area.mHeight) {
      return false;
    }
  }
  return true;
}

// The free area, mainly the description line, acts like the arrow and opens the same menu. A
// disabled control reports the click as not handled.
bool TBigInstrumentPresetChooserView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsEnabled()) {
    mpChooser->ShowPresetMenu();
    return true;
  }
  return false;
}

// At the default width of 100 and an arrow of 18 the field gets 100 - 18 - 4 = 78 pixels from x 2,
// so it ends at 80, two pixels before the arrow at 82. The icon row sits in the bottom right
// corner.
void TBigInstrumentPresetChooserView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpChooser->SetPosition(2, 2);
  mpChooser->SetSize(Width() - mpArrow->Width() - 4, 18);
  mpArrow->SetPosition(Width() - mpArrow->Width(), 0);
  mpIconRow->SetPosition(Width() - mpIconRow->Width(), Height() - mpIconRow->Height());
}

// Shows the full comments, where DescriptionText gives only the first line: "A" and "B" become
// "A", a line break and "B". Trimming happens after joining, so blank lines at either end vanish
// while those in between stay. An instrument without comment lines gets the general hint.
TString TBigInstrumentPresetChooserView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (instrument) {
    const TStringDeque lines = instrument->GlobalProperties().CommentLines();
    if (!lines.empty()) {
      TString joined;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (i > 0) {
          joined += TString(u"\n");
        }
        joined += lines[i];
      }
      joined.Trim();
      return joined;
    }
  }
  return ExpandProductPlaceholders(TString(u"Click to load or manage instrument presets."));
}

TString TBigInstrumentPresetChooserView::DescriptionText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  // A fresh instrument has the "Init" entry selected: it was never loaded from a preset.
  const TString name = instrument ? instrument->GetSelectedPresetName() : TString();
  // No preset means an empty name or "Init", but that alone does not decide. An untouched "Init"
  // instrument reads "No preset selected"; once modified, it goes on to its comments and, lacking
  // any, reads "No description available".
  const bool noPreset = name.IsEmpty() || name == TString(u"Init");
  if (!instrument || (noPreset && !instrument->IsPresetModified())) {
    return TString(u"No preset selected");
  }
  const TStringDeque lines = instrument->GlobalProperties().CommentLines();
  TString first = lines.empty() ? TString() : lines[0];
  first.Trim();
  return first.IsEmpty() ? TString(u"No description available") : first;
}

void TBigInstrumentPresetChooserView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::Draw(port);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  TColor colour = colours->mValueBox_Font.Value();
  // Mixes the value box's font colour with its background at 0.65, which sets the description
  // apart from the text of the preset field.
  colour.Blend(colours->mValueBox_Back.Value(), 0.65f);
  const TRectT<int> own = AbsoluteRect();
  // Built from the absolute rectangle, as the drawing is not relative to this view. At a height of
  // 36 the text starts 18 pixels down and is 14 high, which places it under the preset field.
  const TRectT<int> area(own.mX + 4, own.mY + Height() - 18, Width() - mpIconRow->Width(), 14);
  DrawTextInRect(port, area, DescriptionText(), 0, colour, 0);
}

void TBigInstrumentPresetChooserView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The icons are plain buttons here: they take the skin's button colours.
}

void TBigInstrumentPresetChooserView::ShowLoadDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (!instrument) {
    return;
  }
  TStringDeque patterns;
  // The library pattern is added to the instrument's own extensions, so one dialog serves both
  // uses; LoadFile sorts out afterwards which of them was picked.
  patterns.push_back(ContentLibraryPattern());
  const TStringDeque own = instrument->PresetFileExtensions();
  for (int i = 0; i < static_cast<int>(own.size()); ++i) {
    patterns.push_back(own[i]);
  }
  // LoadFile takes the instrument selected when the user chose.
  const TWeakPtr<TBigInstrumentPresetChooserView> self(this);
  // The call returns before a file is chosen, so the view may be gone when the answer comes; the
  // weak pointer covers that. An empty path means there is nothing to load.
  ShowOpenFileDialogAsync(patterns, TDirectory(), TString(),
                          ExpandProductPlaceholders(TString(u"Load Instrument Presets or Content Libraries")),
                          [self](const TString& path) {
                            if (TBigInstrumentPresetChooserView* view = self.Get(); view && !path.IsEmpty()) {
                              view->LoadFile(path);
                            }
                          });
}

// The library test comes first and needs no instrument, so libraries can be installed with none
// selected. A matching file returns in any case, even without a communicator to post to, so it
// never reaches LoadPresetFile.
void TBigInstrumentPresetChooserView::LoadFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TStringDeque library;
  library.push_back(ContentLibraryPattern());
  if (MatchesFilePatterns(path, library)) {
    // The application installs it as a dropped file; the instrument stays as it is.
    if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
      TStringDeque paths;
      paths.push_back(path);
      communicator->PostCommand(kThreadRoleGui, new TApplicationProcessDroppedFilesCommand(paths));
    }
    return;
  }
  if (TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr) {
    // One undo step also when the file comes after the click's maneuver ended (a dialog).
    const TManeuverScope step(mpSong.Get());
    instrument->LoadPresetFile(path);
  }
}
