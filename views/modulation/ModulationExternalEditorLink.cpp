/*
 * Connects one modulation device to the shared external envelope editor. Whether the editor is
 * open for this device is not stored but worked out on each question, by comparing the editor's
 * envelope with the embedded view's current one. Requests arrive through the installed hooks, from
 * direct calls to SetShown, or from the device's selection change, and they all end in SetShown.
 * The destructor detaches the hooks and then arranges for the editor to close if it still shows
 * this envelope.
 */
#include "views/modulation/ModulationExternalEditorLink.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/Envelope.h"
#include "model/modulation/ModulationExternalEditorHooks.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/ExternalEnvelopeView.h"

namespace {

// The hooks take plain function pointers, so the link travels as the untyped context. It must be
// the same pointer type that Install was given, or the cast back is invalid.
bool QueryShown(void* context) { return static_cast<TModulationExternalEditorLink*>(context)->IsShown(); }
void CommandShown(void* context, bool shown) { static_cast<TModulationExternalEditorLink*>(context)->SetShown(shown); }

}  // namespace

TModulationExternalEditorLink::TModulationExternalEditorLink(TSampleModulationDevice* device,
                                                             TModulationExternalEditorHooks& hooks,
                                                             TEnvelopeView* embeddedView, const char16_t* kindWord)
    : TObserver(kThreadRoleGui), mDevice(device), mHooks(hooks), mEmbeddedView(embeddedView), mKindWord(kindWord) {
  // Hands out a raw pointer to this link, once for the query and once for the command, which is
  // why the destructor has to clear the hooks.
  mHooks.Install(&QueryShown, this, &CommandShown, this);
  mDevice->mIsSelected.AddNotifier(this, &TModulationExternalEditorLink::OnSelectionChanged);
}

TModulationExternalEditorLink::~TModulationExternalEditorLink() {
  mHooks.Clear();
  if (IsShown()) {
    // Closed after the current event: the close may have been caused by the editor's own
    // event, which must not release the panel under its feet.
    const TWeakPtr<TEnvelope> shown(mEmbeddedView.Get()->CurrentEnvelope());
    // Captures the weak pointer and not the link, which no longer exists when a posted call runs.
    // The state is checked again at that time: if the envelope has gone, or the editor has moved
    // on to another one, the editor stays open.
    const auto close = [shown] {
      TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
      if (editor && shown.Get() && editor->IsShowingEnvelope(shown.Get())) {
        editor->Close();
      }
    };
    const bool posted =
        TThreadCommunicator::Instance() && TThreadCommunicator::Instance()->PostFunction(kThreadRoleGui, close);
    if (!posted) {
      // Nobody to post to: the editor must not outlive its device view on screen.
      TExternalEnvelopeView::Instance()->Close();
    }
  }
}

bool TModulationExternalEditorLink::IsShown() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  const TEnvelopeView* embedded = mEmbeddedView.Get();
  // Follows the embedded view: when that view switches to another envelope, the answer changes
  // with it. Once the embedded view is gone the answer is false.
  return editor && embedded && editor->IsShowingEnvelope(embedded->CurrentEnvelope());
}

void TModulationExternalEditorLink::SetShown(bool shown) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  if (!editor) {
    return;
  }
  if (!shown) {
    // The editor is shared, so a request to hide closes it only while it shows this link's
    // envelope and leaves another device's envelope on screen.
    if (IsShown()) {
      editor->Close();
    }
    return;
  }
  if (TEnvelopeView* embedded = mEmbeddedView.Get()) {
    editor->Show(embedded, nullptr, Title());
  }
}

TEnvelopeView* TModulationExternalEditorLink::ExternalView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  // IsShown is true only with an existing editor, so the dereference needs no null test of its
  // own.
  const TEnvelopeEditorView* panel = IsShown() ? editor->Editor() : nullptr;
  return panel ? panel->EnvelopeView() : nullptr;
}

TPtr<TSwitchButton<bool>> TModulationExternalEditorLink::NewSwitch(TValue<bool>* shown, int width) {
  constexpr int kSwitchStyle = 5;
  constexpr int kSwitchHeight = 18;
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(shown, kSwitchStyle);
  const TString text = ExpandProductPlaceholders(TString(u"Ext. Editor"));
  // The same text serves both switch states, so the caption does not change when the editor opens.
  button->SetTexts(text, text);
  button->SetTooltip(ExpandProductPlaceholders(TString(u"Open/close the external envelope editor.")));
  button->SetSize(width, kSwitchHeight);
  return button;
}

TString TModulationExternalEditorLink::Title() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TitleFor(*mDevice, mKindWord);
}

TString TModulationExternalEditorLink::TitleFor(const TSampleModulationDevice& device, const char16_t* kindWord) {
  // Indexed by the value of mTarget, so the order here has to match the order of the target
  // values.
  static constexpr const char16_t* kTargets[] = {u"Volume",        u"Panning",          u"Pitch",
                                                 u"Filter Cutoff", u"Filter Resonance", u"Filter Drive"};
  TString title;
  if (const TSampleModulationSet* set = device.OwningModulationSet()) {
    title = set->mName.Value();
    if (title.IsEmpty()) {
      // The position is shown one-based, in hexadecimal with at least two digits: index 10 becomes
      // 11 and reads "Set 0B".
      title = TString(u"Set ") + IntToString(set->SetIndex() + 1, TString(u"%02X"));
    }
  }
  const int target = device.mTarget.Value();
  // A target outside 0 to 5 adds no suffix, and the title is then just the set's part. Target 2
  // with the kind word "Envelope" adds " > Pitch Envelope".
  if (target >= 0 && target < int(std::size(kTargets))) {
    title += TString(u" > ") + kTargets[target] + u" " + kindWord;
  }
  return ExpandProductPlaceholders(title);
}

void TModulationExternalEditorLink::OnSelectionChanged(TObservable*, int code) {
  // The open editor follows the selected device.
  const TExternalEnvelopeView* editor = TExternalEnvelopeView::Instance();
  // Only the device that becomes selected acts. The one losing the selection does nothing, so the
  // order in which the two notifications arrive does not matter. A hidden editor is not opened by
  // a selection.
  if (code == TObservable::kDidChange && mDevice->mIsSelected.Value() && editor && editor->IsVisible()) {
    SetShown(true);
  }
}
