#include "views/modulation/ModulationExternalEditorLink.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadRole.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/modulation/ModulationExternalEditorHooks.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/phrase/SampleModulationSet.h"
#include "views/envelope_editor/EmbeddedEnvelopeEditorView.h"
#include "views/envelope_editor/EnvelopeView.h"

namespace {

bool QueryShown(void* context) { return static_cast<TModulationExternalEditorLink*>(context)->IsShown(); }
void CommandShown(void* context, bool shown) { static_cast<TModulationExternalEditorLink*>(context)->SetShown(shown); }

}  // namespace

TModulationExternalEditorLink::TModulationExternalEditorLink(TSampleModulationDevice* device,
                                                             TModulationExternalEditorHooks& hooks,
                                                             TEnvelopeView* embeddedView, const char16_t* kindWord)
    : TObserver(kThreadRoleGui), mDevice(device), mHooks(hooks), mEmbeddedView(embeddedView), mKindWord(kindWord) {
  mHooks.Install(&QueryShown, this, &CommandShown, this);
  mDevice->mIsSelected.AddNotifier(this, &TModulationExternalEditorLink::OnSelectionChanged);
}

TModulationExternalEditorLink::~TModulationExternalEditorLink() {
  mHooks.Clear();
  if (IsShown()) {
    // The place keeps the editor until the posted hide runs: the reference travels with it.
    TPtr<TEnvelopeView> shown = mExternalView;
    const bool posted = TThreadCommunicator::Instance() &&
                        TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, [shown] {
                          TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
                          if (place && place->Editor() == shown.Get()) {
                            place->HideEditor();
                          }
                        });
    if (!posted) {
      // Nobody to post to: the editor must not outlive its device view on screen.
      if (TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor()) {
        place->HideEditor();
      }
    }
  }
  if (mExternalView) {
    mExternalView->SetPlayMarkerProvider({});
  }
}

bool TModulationExternalEditorLink::IsShown() const {
  const TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
  return place && mExternalView && place->Editor() == mExternalView.Get();
}

void TModulationExternalEditorLink::SetShown(bool shown) {
  TEmbeddedEnvelopeEditorView* place = TExternalEnvelopeView::EmbeddedEditor();
  if (!place) {
    return;
  }
  if (!shown) {
    if (IsShown()) {
      place->HideEditor();
    }
    return;
  }
  TEnvelopeView* embedded = mEmbeddedView.Get();
  if (!embedded) {
    return;
  }
  if (!mExternalView) {
    mExternalView = new TEnvelopeView(true);
  }
  mExternalView->SetEnvelope(embedded->CurrentEnvelope(), TString());
  mExternalView->CopySettingsFrom(*embedded);
  mExternalView->mTitle = Title();
  place->ShowEditor(mExternalView.Get());
}

TPtr<TSwitchButton<bool>> TModulationExternalEditorLink::NewSwitch(TValue<bool>* shown, int width) {
  constexpr int kSwitchStyle = 5;
  constexpr int kSwitchHeight = 18;
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(shown, kSwitchStyle);
  const TString text = ExpandProductPlaceholders(TString(u"Ext. Editor"));
  button->SetTexts(text, text);
  button->SetTooltip(ExpandProductPlaceholders(TString(u"Open/close the external envelope editor.")));
  button->SetSize(width, kSwitchHeight);
  return button;
}

TString TModulationExternalEditorLink::Title() const { return TitleFor(*mDevice, mKindWord); }

TString TModulationExternalEditorLink::TitleFor(const TSampleModulationDevice& device, const char16_t* kindWord) {
  static constexpr const char16_t* kTargets[] = {u"Volume",        u"Panning",          u"Pitch",
                                                 u"Filter Cutoff", u"Filter Resonance", u"Filter Drive"};
  TString title;
  if (const TSampleModulationSet* set = device.OwningModulationSet()) {
    title = set->mName.Value();
    if (title.IsEmpty()) {
      title = TString(u"Set ") + IntToString(set->SetIndex() + 1, TString(u"%02X"));
    }
  }
  const int target = device.mTarget.Value();
  if (target >= 0 && target < int(std::size(kTargets))) {
    title += TString(u" > ") + kTargets[target] + u" " + kindWord;
  }
  return ExpandProductPlaceholders(title);
}

void TModulationExternalEditorLink::OnSelectionChanged(TObservable*, int code) {
  // The open editor follows the selected device.
  if (code == TObservable::kDidChange && mDevice->mIsSelected.Value() && TExternalEnvelopeView::EmbeddedEditor() &&
      TExternalEnvelopeView::EmbeddedEditor()->Editor()) {
    SetShown(true);
  }
}
