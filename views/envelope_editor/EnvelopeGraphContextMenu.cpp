#include "views/envelope_editor/EnvelopeGraphContextMenu.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "model/devices/Envelope.h"
#include "document/NamingRules.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <functional>

const char16_t* const kAutomationBindingCategory = u"Automation";

namespace {

// What decides an entry's enabled state.
enum TNeeds : int {
  kAlways = 0,
  kEnvelope = 1,
  kSelection = 2,
  kClip = 4,
  kZoomEntries = 8,
};

struct TMenuRow {
  const char16_t* mText;
  const char16_t* mBinding;
  int mNeeds;
  bool mSeparator;
};

constexpr TMenuRow kProcessRows[] = {
    {u"Flip Selection", u"Flip", kEnvelope | kSelection, false},
    {u"Mirror Selection", u"Mirror", kEnvelope | kSelection, false},
    {u"Humanize Selection", u"Humanize", kEnvelope | kSelection, false},
    {u"Create Random Points", u"Create Random Points", kEnvelope, true},
    {u"Create Exponential Curve", u"Create Exponential Ramp", kEnvelope, false},
    {u"Create Linear Curve", u"Create Linear Ramp", kEnvelope, false},
    {u"Create Sine Curve", u"Create Sine Curve", kEnvelope, false},
};

constexpr TMenuRow kClipboardRows[] = {
    {u"Cut", u"Cut", kEnvelope | kSelection, false},
    {u"Copy", u"Copy", kEnvelope | kSelection, false},
    {u"Paste", u"Paste", kClip, false},
    {u"Paste Continuously", u"Paste Continuously", kClip, false},
    {u"Insert Paste", u"Insert", kEnvelope | kSelection | kClip, false},
    {u"Cut Selected Time", u"Cut Time", kEnvelope | kSelection, true},
    {u"Delete Envelope", u"Delete Envelope", kEnvelope, false},
};

constexpr TMenuRow kZoomRows[] = {
    {u"Lock Zoom", u"Lock Zoom", kZoomEntries, true},
    {u"Zoom Out Fully", u"Zoom Out Fully", kZoomEntries, false},
    {u"Zoom To Current", u"Zoom to Current", kZoomEntries, false},
};

bool SameBindingName(const TString& a, const TString& b) {
  TString lowerA(a);
  TString lowerB(b);
  lowerA.ToLower();
  lowerB.ToLower();
  return lowerA == lowerB;
}

class TMenuBuilder {
public:
  TMenuBuilder(const TKeyboardBindings* bindings, int state) : mBindings(bindings), mState(state) {}

  TPtr<TMenuEntry> Entry(const TMenuRow& row) const {
    TKeyBinding* binding = FindAutomationBinding(mBindings, TString(row.mBinding));
    TKeyBindingAction action = binding ? binding->mAction : TKeyBindingAction();
    TPtr<TMenuEntry> entry = TMenuEntry::Named(row.mText, [action] { action(0, false); }, row.mSeparator,
                                               binding && (mState & row.mNeeds) == row.mNeeds);
    if (binding) {
      entry->mKey = binding->mKey;
    }
    return entry;
  }

private:
  const TKeyboardBindings* mBindings;
  int mState;
};

}  // namespace

TKeyBinding* FindAutomationBinding(const TKeyboardBindings* bindings, const TString& name) {
  const TKeyboardCategory* category = bindings ? bindings->FindCategory(TString(kAutomationBindingCategory)) : nullptr;
  if (!category) {
    return nullptr;
  }
  for (int i = 0; i < category->mpKeyBindings->Count(); ++i) {
    TKeyBinding* binding = category->mpKeyBindings->At(i);
    if (SameBindingName(binding->mBinding.Value(), name)) {
      return binding->mAction.IsEmpty() ? nullptr : binding;
    }
  }
  return nullptr;
}

TApplicationClipboard* EnvelopeSelectionClipboard() {
  return FindClipboardOfType(DocumentTypeNameFromClassName(TString(u"TEnvelopeSelectionContent")));
}

TKeyboardBindings* MainWindowKeyBindings() {
  const TApplication* application = GetApplication();
  const TWindow* window = application ? application->MainWindow() : nullptr;
  return window ? window->KeyBindings() : nullptr;
}

TContextMenuEntries EnvelopeGraphMenuEntries(const TEnvelopeGraphView& graph, const TKeyboardBindings* bindings) {
  const TEnvelope* envelope = graph.Envelope();
  TEnvelopeView* view = graph.mEnvelopeView.Get();
  const TEnvelopeView::TCallbacks* callbacks = graph.mCallbacks.Get();
  const TApplicationClipboard* clipboard = EnvelopeSelectionClipboard();
  int state = kAlways;
  if (envelope && !envelope->mLocked) {
    state |= kEnvelope;
  }
  if (envelope && envelope->Selection()->IsValid()) {
    state |= kSelection;
  }
  if (clipboard && clipboard->HasContent()) {
    state |= kClip;
  }
  const bool zoomEntries = view && view->HasZoomableScrollBar();
  if (zoomEntries) {
    state |= kZoomEntries;
  }
  const bool lineToolHook = callbacks && callbacks->mLineTool;

  const TMenuBuilder builder(bindings, state);
  TContextMenuEntries entries;
  for (const TMenuRow& row : kClipboardRows) {
    entries.push_back(builder.Entry(row));
  }
  TMenuEntry::TEntries process;
  for (const TMenuRow& row : kProcessRows) {
    process.push_back(builder.Entry(row));
  }
  TPtr<TMenuEntry> processEntry(new TMenuEntry(process));
  processEntry->mName = TString(u"Process");
  processEntry->mBeginsGroup = true;
  entries.push_back(processEntry);
  if (zoomEntries) {
    for (const TMenuRow& row : kZoomRows) {
      entries.push_back(builder.Entry(row));
    }
    const TWeakPtr<TEnvelopeView> weakView(view);
    entries[entries.size() - 3]->SetCheckedQuery([weakView] {
      const TEnvelopeView* shown = weakView.Get();
      return shown && shown->IsZoomLocked();
    });
  }
  TPtr<TMenuEntry> drawTool = builder.Entry({u"Draw Tool", u"Draw Tool", kAlways, true});
  drawTool->mIsChecked = graph.mDrawTool && !graph.mControlHeld;
  entries.push_back(drawTool);
  if (lineToolHook) {
    TPtr<TMenuEntry> lineTool = builder.Entry({u"Line Tool", u"Line Tool", kAlways, false});
    lineTool->mIsChecked = graph.mLineTool;
    entries.push_back(lineTool);
  }
  return entries;
}

void TEnvelopeGraphView::ShowContextMenu(int x, int y) {
  const TEnvelopeView* view = mEnvelopeView.Get();
  const TContextMenuEntries entries = EnvelopeGraphMenuEntries(*this, MainWindowKeyBindings());
  // The menu window keeps itself alive until it closes.
  new TContextMenu(this, view ? view->mTitle : TString(), entries, {x, y}, true);
}
