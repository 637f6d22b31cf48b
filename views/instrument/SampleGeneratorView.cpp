/*
 * Lays out and switches the four pages of an instrument's sample side, and answers other views'
 * questions about the page in front. The generator view owns a switchable view, whose page
 * positions double as page numbers, and passes the song and the doors on to the pages. Layout runs
 * from the outside in: each container gets its size before its content is fitted to it. The
 * modulation and effects pages share one layout, a framed upper view over a lower one of fixed
 * height, and hold the navigator weakly. A page request first marks the samples as the selected
 * instrument's active generator, then brings the page to the front.
 */
#include "views/instrument/SampleGeneratorView.h"

#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "model/devices/FilterDevice.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/instrument/effects/SampleEffectsMixerView.h"
#include "views/instrument/effects/SampleEffectsView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/modulation/SampleModulationMatrixView.h"
#include "views/modulation/SampleModulationPreviewView.h"
#include "views/modulation/SampleModulationView.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>

namespace {

// Reads the parent's current size, so the parent must have been sized first. Null content is
// skipped, which lets callers pass a page lookup straight in.
void FillWith(TView& parent, TView* content) {
  if (content) {
    content->SetPosition(0, 0);
    content->SetSize(parent.Width(), parent.Height());
  }
}

// A framed upper view above a lower one of its own height: 6 px around the upper view, and a
// 2 px separator with 6 px above and below it.
constexpr int kFrame = 6;

// The lower view has priority: it keeps its height until the parent is smaller than that, and the
// upper view takes what remains, down to 0. With a parent 600 high and a lower height of 200, the
// lower view starts at 400 and the upper one is 600 - 200 - 14 - 12 = 374 high, from 6 to 380. The
// 20 px left between them are the frame's 6 and the separator's 14.
void PlaceAboveLowerView(TView& parent, TView& upper, TView& lower, int lowerHeight, int upperWidth) {
  constexpr int kSeparator = 2 + 2 * kFrame;
  const int lowerShown = std::min(lowerHeight, parent.Height());
  lower.SetPosition(0, parent.Height() - lowerShown);
  lower.SetSize(parent.Width(), lowerShown);
  upper.SetPosition(kFrame, kFrame);
  upper.SetSize(std::max(0, std::min(upperWidth, parent.Width() - 2 * kFrame)),
                std::max(0, parent.Height() - lowerShown - kSeparator - 2 * kFrame));
}

}  // namespace

// ---- pages

TSampleModulationPageView::TSampleModulationPageView(TKorvaneSong* song, const TEditorDoors& doors)
    : mpModulationView(new TSampleModulationView(song)),
      mpMatrix(new TSampleModulationMatrixView(song, mpModulationView.Get())),
      mpPreview(new TSampleModulationPreviewView(song, mpModulationView.Get(), doors.mModulationCurves,
                                                 doors.mPlayPositions)),
      mModulationViewHeight(mpModulationView->Height()) {
  // The modulation view's height was read in the initializers, before any layout. A small page
  // shrinks the view later, so its current height can't serve as the wanted one.
  InsertChild(mpModulationView.Get(), 0);
  InsertChild(mpMatrix.Get(), 1);
  InsertChild(mpPreview.Get(), 2);
  mpMatrix->PreferredWidth().AddNotifier(this, &TSampleModulationPageView::OnMatrixWidthChanged,
                                         TObservable::kDeliverDirect);
}

// The members are still alive while this body runs, so the matrix can be reached to detach the
// notifier before the page goes.
TSampleModulationPageView::~TSampleModulationPageView() {
  mpMatrix->PreferredWidth().RemoveNotifier(this, &TSampleModulationPageView::OnMatrixWidthChanged);
}

// Notifications up to kWillChange are ignored, since the layout reads the new width. The page's
// own size stays the same here, so the layout has to be run by hand.
void TSampleModulationPageView::OnMatrixWidthChanged(TObservable*, int code) {
  if (code > TObservable::kWillChange) {
    OnResized();
  }
}

// The matrix must be placed first, because the preview is positioned from its resulting bounds. In
// a page 800 wide with a preferred width of 300, the matrix spans 6 to 306 and the preview starts
// at 312, 482 wide. A preferred width of 1000 is cut to 788, which leaves the preview a width of
// 0.
void TSampleModulationPageView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PlaceAboveLowerView(*this, *mpMatrix, *mpModulationView, mModulationViewHeight, mpMatrix->PreferredWidth().Value());
  // The preview takes the row's rest beside the matrix, the same frame between them.
  const int previewX = mpMatrix->Position().mX + mpMatrix->Width() + kFrame;
  mpPreview->SetPosition(previewX, mpMatrix->Position().mY);
  mpPreview->SetSize(std::max(0, Width() - kFrame - previewX), mpMatrix->Height());
}

void TSampleModulationPageView::SetNavigator(TSampleNavigatorView* navigator) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpNavigator = navigator;
  TSampleModulationMatrixView::TSelectedSamplesSource source;
  if (TSampleNavigatorListView* list = navigator ? navigator->ListView() : nullptr) {
    // The matrix keeps this function, so it captures the list weakly. A list that has died gives
    // nullopt, which stays distinct from a living list with nothing selected.
    source = [weakList = TWeakPtr<TSampleNavigatorListView>(list)]() -> std::optional<std::vector<TSample*>> {
      const TSampleNavigatorListView* current = weakList.Get();
      if (!current) {
        return std::nullopt;
      }
      return current->SelectedSamples();
    };
  }
  mpMatrix->SetSelectedSamplesSource(std::move(source));
}

int TSampleModulationPageView::ShownTargetIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpModulationView->CurrentTarget().Value();
}

void TSampleModulationPageView::SetShownTargetIndex(int target) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpModulationView->CurrentTarget().SetValue(target);
}

// The mixer is built from the effects view, so that member must stay declared before it in the
// class: members are initialized in declaration order, whatever the order written here.
TSampleEffectsPageView::TSampleEffectsPageView(TKorvaneSong* song, const TEditorDoors& doors)
    : mpEffectsView(new TSampleEffectsView(song)),
      mpMixer(new TSampleEffectsMixerView(mpEffectsView.Get(), song, doors.mAudioDevice)),
      mEffectsViewHeight(mpEffectsView->Height()) {
  InsertChild(mpEffectsView.Get(), 0);
  InsertChild(mpMixer.Get(), 1);
}

void TSampleEffectsPageView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The full width is passed as the wanted one and cut to the space between the frames, so 800
  // becomes 788.
  PlaceAboveLowerView(*this, *mpMixer, *mpEffectsView, mEffectsViewHeight, Width());
}

// ShownDevice() answers the last device passed here, not one picked in the effects view itself,
// and null once that device has died.
void TSampleEffectsPageView::ShowDevice(TFilterDevice* device) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpShownDevice = device;
  mpEffectsView->BringDeviceIntoView(device);
}

TFilterDevice* TSampleEffectsPageView::ShownDevice() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpShownDevice.Get();
}

void TSampleEffectsPageView::SetNavigator(TSampleNavigatorView* navigator) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpNavigator = navigator;
}

TSampleWaveformPageView::TSampleWaveformPageView(TKorvaneSong* song, const TEditorDoors& doors)
    : mpEditor(new TSampleEditorView(song, doors)) {
  InsertChild(mpEditor.Get(), 0);
}

void TSampleWaveformPageView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FillWith(*this, mpEditor.Get());
}

TSampleWaveView& TSampleWaveformPageView::WaveView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpEditor->WaveView();
}

// ---- TSampleGeneratorView

TSampleGeneratorView::TSampleGeneratorView(TKorvaneSong* song, const TEditorDoors& doors)
    : mpSong(song),
      mpPages(new TSwitchableView()),
      mpKeyzonePage(new TView()),
      mpKeyzoneMap(new TSampleSplitMapView(song, doors.mPlayPositions)),
      mpWaveformPage(new TSampleWaveformPageView(song, doors)),
      mpModulationPage(new TSampleModulationPageView(song, doors)),
      mpEffectsPage(new TSampleEffectsPageView(song, doors)) {
  InsertChild(mpPages.Get(), 0);
  mpKeyzonePage->InsertChild(mpKeyzoneMap.Get(), 0);
  // The order must match TPage, because PageView() and CurrentPageIndex() use a page's position as
  // its number.
  for (TView* page :
       {mpKeyzonePage.Get(), static_cast<TView*>(mpWaveformPage.Get()),
        static_cast<TView*>(mpModulationPage.Get()), static_cast<TView*>(mpEffectsPage.Get())}) {
    mpPages->InsertView(page, -1);
  }
  // Goes past ShowPage(), so that building the view leaves the instrument's active generator tab
  // untouched.
  mpPages->ShowView(mpWaveformPage.Get());
}

void TSampleGeneratorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  FillWith(*this, mpPages.Get());
  // The pages are laid out while hidden too, so that a switch shows them at once.
  for (int index = kKeyzonePage; index <= kEffectsPage; ++index) {
    FillWith(*mpPages, PageView(static_cast<TPage>(index)));
  }
  // The keyzone page is a plain view without a layout of its own, so its map is fitted here, after
  // the loop has sized the page.
  FillWith(*mpKeyzonePage, mpKeyzoneMap.Get());
}

TSampleWaveView& TSampleGeneratorView::WaveView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpWaveformPage->WaveView();
}

bool TSampleGeneratorView::IsWaveViewFocused() const { return WaveView().HasFocus(); }

TView* TSampleGeneratorView::PageView(TPage page) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return page == kNoPage ? nullptr : mpPages->ViewAt(static_cast<int>(page));
}

// Without a song or a selected instrument only the page is switched.
void TSampleGeneratorView::ShowPage(TPage page) {
  if (TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
  mpPages->ShowView(PageView(page));
}

void TSampleGeneratorView::ShowKeyzonesPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowPage(kKeyzonePage);
}
void TSampleGeneratorView::ShowSampleEditorPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowPage(kWaveformPage);
}
void TSampleGeneratorView::ShowModulationPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowPage(kModulationPage);
}
void TSampleGeneratorView::ShowEffectsPage() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowPage(kEffectsPage);
}

int TSampleGeneratorView::CurrentPageIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int index = mpPages->IndexOf(mpPages->CurrentView());
  // The range check relies on the four page numbers being consecutive: 3 is returned as it is,
  // while -1 or 4 gives kNoPage.
  return index < kKeyzonePage || index > kEffectsPage ? kNoPage : index;
}

TFocusRootView* TSampleGeneratorView::CurrentPageFocusView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (CurrentPageIndex()) {
    case kWaveformPage:
      return &mpWaveformPage->WaveView();
    case kModulationPage:
      return &mpModulationPage->MatrixView();
    case kEffectsPage:
      return &mpEffectsPage->MixerView();
    // Covers the keyzone page as well as kNoPage.
    default:
      return mpKeyzoneMap.Get();
  }
}

// Adds to what the caller's list already holds, the page's main view first. With no page shown
// nothing is added, whereas CurrentPageFocusView() still falls back to the keyzone map.
void TSampleGeneratorView::FocusCycleViews(std::vector<TFocusRootView*>& views) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (CurrentPageIndex()) {
    case kKeyzonePage:
      views.push_back(mpKeyzoneMap.Get());
      break;
    case kWaveformPage:
      views.push_back(&mpWaveformPage->WaveView());
      break;
    case kModulationPage:
      views.push_back(&mpModulationPage->MatrixView());
      for (TFocusRootView* view : mpModulationPage->ModulationView().GetFocusViews()) {
        views.push_back(view);
      }
      break;
    case kEffectsPage:
      views.push_back(&mpEffectsPage->MixerView());
      for (TFocusRootView* view : mpEffectsPage->EffectsView().GetFocusViews()) {
        views.push_back(view);
      }
      break;
    default:
      break;
  }
}
