/*
 * Builds the context menu of an envelope graph from tables of rows, each naming a key binding and
 * the conditions it needs. EnvelopeGraphMenuEntries gathers the state of the graph, its view and
 * the clipboard into one set of bits. The builder then turns each row into an entry that runs the
 * binding's action and is enabled when the binding exists and its conditions hold. ShowContextMenu
 * collects the entries for the main window's bindings and opens the menu.
 */
#include "views/envelope_editor/EnvelopeGraphContextMenu.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "model/devices/Envelope.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <functional>

const char16_t* const kAutomationBindingCategory = u"Automation";

namespace {

// What decides an entry's enabled state.
enum TEnvelopeMenuNeeds : int {
  kMenuNeedsNothing = 0,
  kMenuNeedsEnvelope = 1,
  kMenuNeedsSelection = 2,
  kMenuNeedsClip = 4,
  kMenuNeedsZoomEntries = 8,
};

// The shown text and the binding name are separate because they can differ: "Insert Paste" runs
// the binding "Insert", and "Create Linear Curve" runs "Create Linear Ramp". Changing mBinding
// cuts the entry off from its action, while mText can change freely.
struct TEnvelopeMenuRow {
  const char16_t* mText;
  const char16_t* mBinding;
  int mNeeds;
  bool mSeparator;
};

constexpr TEnvelopeMenuRow kEnvelopeProcessRows[] = {
    {u"Flip Selection", u"Flip", kMenuNeedsEnvelope | kMenuNeedsSelection, false},
    {u"Mirror Selection", u"Mirror", kMenuNeedsEnvelope | kMenuNeedsSelection, false},
    {u"Humanize Selection", u"Humanize", kMenuNeedsEnvelope | kMenuNeedsSelection, false},
    {u"Create Random Points", u"Create Random Points", kMenuNeedsEnvelope, true},
    {u"Create Exponential Curve", u"Create Exponential Ramp", kMenuNeedsEnvelope, false},
    {u"Create Linear Curve", u"Create Linear Ramp", kMenuNeedsEnvelope, false},
    {u"Create Sine Curve", u"Create Sine Curve", kMenuNeedsEnvelope, false},
};

// The envelope condition means an unlocked envelope, so even Copy is disabled on a locked one.
// Paste asks only for clipboard content, while "Insert Paste" also needs an unlocked envelope and
// a valid selection.
constexpr TEnvelopeMenuRow kEnvelopeClipboardRows[] = {
    {u"Cut", u"Cut", kMenuNeedsEnvelope | kMenuNeedsSelection, false},
    {u"Copy", u"Copy", kMenuNeedsEnvelope | kMenuNeedsSelection, false},
    {u"Paste", u"Paste", kMenuNeedsClip, false},
    {u"Paste Continuously", u"Paste Continuously", kMenuNeedsClip, false},
    {u"Insert Paste", u"Insert", kMenuNeedsEnvelope | kMenuNeedsSelection | kMenuNeedsClip, false},
    {u"Cut Selected Time", u"Cut Time", kMenuNeedsEnvelope | kMenuNeedsSelection, true},
    {u"Delete Envelope", u"Delete Envelope", kMenuNeedsEnvelope, false},
};

// "Lock Zoom" must stay first of exactly three rows: EnvelopeGraphMenuEntries finds it by counting
// back from the end to attach its check mark.
constexpr TEnvelopeMenuRow kEnvelopeZoomRows[] = {
    {u"Lock Zoom", u"Lock Zoom", kMenuNeedsZoomEntries, true},
    {u"Zoom Out Fully", u"Zoom Out Fully", kMenuNeedsZoomEntries, false},
    {u"Zoom To Current", u"Zoom to Current", kMenuNeedsZoomEntries, false},
};

bool SameEnvelopeBindingName(const TString& a, const TString& b) {
  // Compares lowercase copies, as ToLower changes a string in place.
  TString lowerA(a);
  TString lowerB(b);
  lowerA.ToLower();
  lowerB.ToLower();
  return lowerA == lowerB;
}

class TEnvelopeMenuBuilder {
public:
  TEnvelopeMenuBuilder(const TKeyboardBindings* bindings, int state) : mBindings(bindings), mState(state) {}

  TPtr<TMenuEntry> Entry(const TEnvelopeMenuRow& row) const {
    TKeyBinding* binding = FindAutomationBinding(mBindings, TString(row.mBinding));
    // The entry keeps a copy of the action instead of a pointer to the binding, so running it does
    // not depend on the binding's lifetime.
    TKeyBindingAction action = binding ? binding->mAction : TKeyBindingAction();
    // All needed bits must be set. Cut needs 1 | 2 = 3; with an unlocked envelope and clipboard
    // content but no selection the state is 5, and 5 & 3 = 1 is not 3, so Cut is disabled.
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
    if (SameEnvelopeBindingName(binding->mBinding.Value(), name)) {
      // The first binding with a matching name ends the search. If it has no action the result is
      // null, and a later binding of the same name is not tried.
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
  // The menu knows the envelope view that implements the graph's host.
  TEnvelopeView* view = dynamic_cast<TEnvelopeView*>(graph.EnvelopeView());
  const TEnvelopeView::TCallbacks* callbacks = graph.mCallbacks.Get();
  const TApplicationClipboard* clipboard = EnvelopeSelectionClipboard();
  int state = kMenuNeedsNothing;
  if (envelope && !envelope->mLocked) {
    state |= kMenuNeedsEnvelope;
  }
  if (envelope && envelope->Selection()->IsValid()) {
    state |= kMenuNeedsSelection;
  }
  if (clipboard && clipboard->HasContent()) {
    state |= kMenuNeedsClip;
  }
  const bool zoomEntries = view && view->HasZoomableScrollBar();
  // The zoom rows are added under this same condition, so their bit is set whenever they appear,
  // and only a missing binding can disable them.
  if (zoomEntries) {
    state |= kMenuNeedsZoomEntries;
  }
  const bool lineToolHook = callbacks && callbacks->mLineTool;

  const TEnvelopeMenuBuilder builder(bindings, state);
  TContextMenuEntries entries;
  for (const TEnvelopeMenuRow& row : kEnvelopeClipboardRows) {
    entries.push_back(builder.Entry(row));
  }
  TMenuEntry::TEntries process;
  for (const TEnvelopeMenuRow& row : kEnvelopeProcessRows) {
    process.push_back(builder.Entry(row));
  }
  TPtr<TMenuEntry> processEntry(new TMenuEntry(process));
  processEntry->mName = TString(u"Process");
  processEntry->mBeginsGroup = true;
  entries.push_back(processEntry);
  if (zoomEntries) {
    for (const TEnvelopeMenuRow& row : kEnvelopeZoomRows) {
      entries.push_back(builder.Entry(row));
    }
    // The check mark is queried later, when the view may be gone, so the query holds it weakly and
    // answers false without it.
    const TWeakPtr<TEnvelopeView> weakView(view);
    // The three zoom rows were just appended. After seven clipboard entries and the "Process"
    // entry there are 11, and 11 - 3 = 8 is the index of "Lock Zoom". Anything appended between
    // the loop and this line would shift it.
    entries[entries.size() - 3]->SetCheckedQuery([weakView] {
      const TEnvelopeView* shown = weakView.Get();
      return shown && shown->IsZoomLocked();
    });
  }
  TPtr<TMenuEntry> drawTool = builder.Entry({u"Draw Tool", u"Draw Tool", kMenuNeedsNothing, true});
  // Unlike the zoom lock, this mark is fixed when the menu is built. It stays off while
  // mControlHeld is set, even if the draw tool is selected.
  drawTool->mIsChecked = graph.mDrawTool && !graph.mControlHeld;
  entries.push_back(drawTool);
  if (lineToolHook) {
    TPtr<TMenuEntry> lineTool = builder.Entry({u"Line Tool", u"Line Tool", kMenuNeedsNothing, false});
    lineTool->mIsChecked = graph.mLineTool;
    entries.push_back(lineTool);
  }
  return entries;
}

void TEnvelopeGraphView::ShowContextMenu(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A host that is not a TEnvelopeView gives null here, and the menu then has an empty title.
  const TEnvelopeView* view = dynamic_cast<const TEnvelopeView*>(EnvelopeView());
  const TContextMenuEntries entries = EnvelopeGraphMenuEntries(*this, MainWindowKeyBindings());
  // The menu window keeps itself alive until it closes.
  new TContextMenu(this, view ? view->mTitle : TString(), entries, {x, y}, true);
}
