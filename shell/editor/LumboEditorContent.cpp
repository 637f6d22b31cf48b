/*
 * Joins the instrument editor frame to the plug-in's editor view. The constructor builds the
 * status view and the frame and makes the frame a child; after that, sizes, focus, refresh and
 * layout suspension are forwarded to the frame. Requests travel the other way through two hooks,
 * from the frame to whatever the owner has set here.
 */
#include "shell/editor/LumboEditorContent.h"

#include "gui/core/FocusRootView.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/song/KorvaneSong.h"
#include "shell/editor/LumboStatusView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/frame/LumboPhraseGeneratorView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/instrument/SampleGeneratorView.h"

// The status view is declared before the frame, so it exists when the frame's constructor takes
// its pointer, and it is destroyed after the frame.
TLumboEditorFrameContent::TLumboEditorFrameContent(TKorvaneSong* song,
                                                   const TLumboEditorFramePreferences& preferences,
                                                   const TEditorDoors& doors)
    : mpStatusView(new TLumboStatusView()),
      mpFrame(new TLumboEditorFrameView(song, preferences, mpStatusView.Get(), doors)) {
  // The owner's hook is looked up at the time of the call, so it may be set or replaced after
  // construction; while it is empty the request is dropped.
  mpFrame->mRefitWindowHook = [this]() {
    if (mRefitWindowHook) {
      mRefitWindowHook();
    }
  };
  mpFrame->mSetEditorVisibleHook = [this](bool visible) {
    if (mSetEditorVisibleHook) {
      mSetEditorVisibleHook(visible);
    }
  };
  InsertChild(mpFrame.Get(), 0);
}

// Both hooks capture this object, so they are cleared before the members go and the frame cannot
// call back into a half-destroyed owner.
TLumboEditorFrameContent::~TLumboEditorFrameContent() {
  mpFrame->mRefitWindowHook = nullptr;
  mpFrame->mSetEditorVisibleHook = nullptr;
}

int TLumboEditorFrameContent::CompactWidth() const { return mpFrame->MinimumWidth(); }

int TLumboEditorFrameContent::CompactHeight() const { return mpFrame->MinimumHeight(); }

int TLumboEditorFrameContent::MinimumWidth() const { return mpFrame->MinimumWidth(); }

// The phrase page is the fallback: its target is returned whenever the sample page is hidden.
TFocusRootView* TLumboEditorFrameContent::CurrentFocusView() {
  if (mpFrame->SampleGeneratorView().IsVisible()) {
    return mpFrame->SampleGeneratorView().CurrentPageFocusView();
  }
  return mpFrame->PhraseGeneratorView().FocusTargetView();
}

void TLumboEditorFrameContent::CollectFocusAreas(std::vector<TFocusRootView*>& areas) {
  mpFrame->CollectFocusViews(areas);
}

void TLumboEditorFrameContent::ResetPendingPhraseInput() {
  // An editor without a song has no phrase editor.
  if (TInstrumentPhraseEditorView* editor = TInstrumentPhraseEditorView::Instance()) {
    editor->ResetPendingKeyInput();
  }
}

void TLumboEditorFrameContent::Refresh() { mpFrame->RefreshLinkedValues(); }

TControl* TLumboEditorFrameContent::EditorVisibilityToggle() {
  return &mpFrame->GlobalPropertiesView().EditorToggle();
}

bool TLumboEditorFrameContent::IsLayoutSuspended() const { return mpFrame->IsNavigatorFitSuspended(); }

void TLumboEditorFrameContent::SetLayoutSuspended(bool suspended) { mpFrame->SetSuspendNavigatorFit(suspended); }

void TLumboEditorFrameContent::OnResized() {
  mpFrame->SetPosition(0, 0);
  mpFrame->SetSize(Width(), Height());
}
