// The script-editing side of the phrase script editor: the script field and its key hook,
// committing by hand and after a quiet second, the pending changes label, the description shown
// while collapsed and the field's error markers.

#include "app/application/Application.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/graphics/fonts/Font.h"
#include "app/windows/Window.h"
#include "document/DocumentRoot.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/text/MultilineScriptTextField.h"
#include "gui/text/SyntaxColouring.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/windows/text/MultilineTextView.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/song/KorvaneSong.h"
#include "scripting/engine/ScriptTexts.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/phrase/PhraseScriptInputParameterViews.h"
#include "views/phrase/PhraseScriptPreviewView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <typeindex>

namespace {

constexpr int kCommittingRowHeight = 18;
constexpr int kCommittingKeyS = 29;
// Both ends belong to the range: 72 to 90 are 19 key codes.
constexpr int kCommittingFirstFunctionKey = 72;   // F1
constexpr int kCommittingLastFunctionKey = 90;    // F19

// The window's bindings, else the main window's.
TKeyboardBindings* CommittingBindings(const TView& view) {
  if (const TWindow* window = view.Window(); window && window->KeyBindings()) {
    return window->KeyBindings();
  }
  // Reached when the view has no window or its window has no bindings. The result can still be
  // null, and HandleFieldKey then goes straight to its built-in commit key.
  const TApplication* application = GetApplication();
  const TWindow* main = application ? application->MainWindow() : nullptr;
  return main ? main->KeyBindings() : nullptr;
}

// The global keys that must work while the field has the keyboard: focus moves and instrument
// selection, and every function key.
bool IsGlobalFieldKey(const TKeyboardBindings& bindings, const TKeyboardKey& key) {
  // Modifiers are not compared here, so a function key counts as global with Shift or Control held
  // too.
  if (key.KeyCode() >= kCommittingFirstFunctionKey && key.KeyCode() <= kCommittingLastFunctionKey) {
    return true;
  }
  const TString global(u"Global");
  const TString view(u"View");
  const TString instruments(u"Instruments");
  // The keys are read from the bindings at each call, so a key the user has reassigned is
  // recognised without any update here.
  const TKeyboardKey keys[] = {
      bindings.KeyOf(global, view, TString(u"Focus Next View")),
      bindings.KeyOf(global, view, TString(u"Focus Previous View")),
      bindings.KeyOf(global, instruments, TString(u"Select Previous Instrument")),
      bindings.KeyOf(global, instruments, TString(u"Select Previous Instrument (2nd)")),
      bindings.KeyOf(global, instruments, TString(u"Select Previous Instrument Page")),
      bindings.KeyOf(global, instruments, TString(u"Select Next Instrument")),
      bindings.KeyOf(global, instruments, TString(u"Select Next Instrument (2nd)")),
      bindings.KeyOf(global, instruments, TString(u"Select Next Instrument Page")),
  };
  for (const TKeyboardKey& bound : keys) {
    // A key code of -1 never matches, even if the pressed key reports -1 as well. Otherwise code
    // and modifiers must both be equal.
    if (bound.KeyCode() != -1 && bound.KeyCode() == key.KeyCode() && bound.Modifiers() == key.Modifiers()) {
      return true;
    }
  }
  return false;
}

// A count of 1 has its own wording; 3 gives "3 changes pending". Zero would give a text too, but
// UpdatePendingChanges does not ask for it.
TString PendingText(int count) {
  if (count == 1) {
    return TString(u"1 change pending");
  }
  char number[16];
  std::snprintf(number, sizeof number, "%d", count);
  TString text(u"%s changes pending");
  text.ReplaceFirst(TString(u"%s"), TString(number));
  return text;
}

}  // namespace

// The device belongs to the phrase, so callers fetch it anew and must expect null when no phrase
// is shown.
TInstrumentPhraseScriptDevice* TPhraseScriptEditorView::ShownDevice() const {
  TInstrumentPhrase* phrase = mPhrase.Get();
  return phrase ? &phrase->ScriptDevice() : nullptr;
}

// ---- committing

void TPhraseScriptEditorView::CommitChanges() {
  // Restarted even without a device, so the next automatic commit is at least a full quiet
  // interval away.
  mEditStopwatch.Restart();
  if (TInstrumentPhraseScriptDevice* device = ShownDevice()) {
    // The timer commits outside any event's step: the commit is then a step of its own.
    const TManeuverScope step(mSong.Get());
    device->CommitScript();
  }
}

void TPhraseScriptEditorView::OnTimerTick() {
  TInstrumentPhraseScriptDevice* device = ShownDevice();
  // The device is tested first because the count is read through it. The elapsed time must exceed
  // the interval; being equal to it is not enough.
  if (!device || device->PendingEditCount().Value() <= 0 ||
      mEditStopwatch.ElapsedMilliseconds() <= kAutoCommitMilliseconds) {
    return;
  }
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  // Without a preferences object, automatic committing counts as switched on.
  const bool autoCommit = !prefs || prefs->mPhraseScriptEditorAutoCommit.Value();
  // The preference matters only while the editor is open. Edits still pending in a collapsed
  // editor are committed regardless.
  if (!device->mEditorVisible.Value() || autoCommit) {
    CommitChanges();
  }
}

// ---- the document's notifications

void TPhraseScriptEditorView::FollowEditorVisible() {
  // Committing comes before UpdateScriptField, which removes the field and builds the collapsed
  // description from the committed script.
  if (const TInstrumentPhraseScriptDevice* device = ShownDevice(); device && !device->mEditorVisible.Value()) {
    CommitChanges();
  }
  UpdateScriptField();
}

void TPhraseScriptEditorView::RestartEditStopwatch() {
  mEditStopwatch.Restart();
}

void TPhraseScriptEditorView::FollowPendingCount() {
  // Every edit of a line raises the count, which the list's own notifications do not report:
  // the quiet second starts over at each key.
  if (TInstrumentPhraseScriptDevice* device = ShownDevice(); device && device->PendingEditCount().Value() > 0) {
    mEditStopwatch.Restart();
  }
  // Also runs when the count has dropped to zero, which is how the label disappears after a
  // commit.
  UpdatePendingChanges();
}

void TPhraseScriptEditorView::FollowContent() {
  mEditStopwatch.Restart();
  UpdateDescription();
}

// ---- the script field

void TPhraseScriptEditorView::OnAttachedToMainFrame() { UpdateScriptField(); }

// Visibility in the tree is one of the conditions in IsFieldWanted, so hiding the view removes the
// field and showing it builds a new one.
void TPhraseScriptEditorView::OnVisibilityChanged() { UpdateScriptField(); }

bool TPhraseScriptEditorView::IsFieldWanted() {
  const TInstrumentPhraseScriptDevice* device = ShownDevice();
  // The root must be a main frame, so no field is built while the view's tree is still detached.
  // OnAttachedToMainFrame tries again later.
  return device && mEditorColumn && device->mEditorVisible.Value() && IsVisibleInTree() &&
         dynamic_cast<TMainFrameView*>(RootView()) != nullptr;
}

// Brings the field in line with IsFieldWanted and can be called at any time: if the field's
// presence is already right, only the surrounding views are refreshed.
void TPhraseScriptEditorView::UpdateScriptField() {
  TInstrumentPhraseScriptDevice* device = ShownDevice();
  const bool wanted = IsFieldWanted();
  if (wanted && !mScriptField) {
    TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
    // The device needs no check here, because IsFieldWanted is true only with one.
    mScriptField = new TMultilineScriptTextField(device->mParagraphs, kScriptKindLuaScript, LanguageSettings(),
                                                 TString(), prefs ? &prefs->mPhraseScriptEditorFontSize : nullptr);
    mScriptField->mReadOnly = false;
    mScriptField->SetCursor(kCursorShape);
    mScriptField->mKeyCallback = &TPhraseScriptEditorView::FieldKeyHook;
    // The hook gets this view as a bare pointer, so it must be cleared again when the field is let
    // go.
    mScriptField->mKeyCallbackUserData = this;
    mScriptField->SetKeyBindingScopeName(TString(u"Phrase Script Editor"));
    mScriptField->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
    mEditorColumn->InsertChild(mScriptField.Get(), mEditorColumn->ChildCount());
    // UpdateErrorMarkers does nothing without a field, so errors found earlier have to be applied
    // to the new one now.
    UpdateErrorMarkers();
    device->SetEditorAttached(true);
  } else if (!wanted && mScriptField) {
    // The phrase may be gone by now, and then there is no device to tell.
    if (device) {
      device->SetEditorAttached(false);
    }
    // The member is emptied first, so code run by the removal finds no field, and hasField below
    // depends on that. The local pointer keeps the field alive until the end of the block.
    const TPtr<TMultilineScriptTextField> field = std::move(mScriptField);
    // If something else still holds the field, it can no longer call into this view.
    field->mKeyCallback = nullptr;
    field->mKeyCallbackUserData = nullptr;
    if (TView* parent = field->Parent()) {
      parent->RemoveChild(field.Get());
    }
  }
  const bool hasField = mScriptField.Get() != nullptr;
  if (mCollapsedArea) {
    mCollapsedArea->SetVisible(!hasField);
  }
  if (mCommitButton) {
    mCommitButton->SetVisible(hasField);
  }
  if (mAutoCommitPair) {
    mAutoCommitPair->SetVisible(hasField);
  }
  UpdateDescription();
  UpdatePendingChanges();
  // Must follow the change to the collapsed area above, since it reads that area's visibility.
  UpdateParameterPanelVisibility();
}

void TPhraseScriptEditorView::UpdateParameterPanelVisibility() {
  const bool shown = mPanelParameters->ParameterCount() > 0 && mCollapsedArea && !mCollapsedArea->IsVisible();
  // Leaving here when nothing changes avoids a needless new layout.
  if (shown == mParameterPanel->IsVisible()) {
    return;
  }
  mParameterPanel->SetVisible(shown);
  if (!IsUnsized()) {
    // The view's own size has not changed, so the layout is redone by a direct call.
    OnResized();
  }
}

// The cast is valid because UpdateScriptField sets the user data to this view.
bool TPhraseScriptEditorView::FieldKeyHook(void* view, const TKeyboardKey& key, int kind, bool repeat) {
  return static_cast<TPhraseScriptEditorView*>(view)->HandleFieldKey(key, kind, repeat);
}

bool TPhraseScriptEditorView::HandleFieldKey(const TKeyboardKey& key, int released, bool repeat) {
  // The bindings below may rebuild this view (another phrase) or hide it.
  const TPtr<TPhraseScriptEditorView> keep(this);
  // Actions expect exactly 0 for a press and 1 for a release, so any nonzero value becomes 1.
  const uint32_t kind = released != 0 ? 1 : 0;
  if (TKeyboardBindings* bindings = CommittingBindings(*this)) {
    if (const TKeyboardCategory* global = bindings->FindCategory(TString(u"Global"));
        global && IsGlobalFieldKey(*bindings, key)) {
      // The key is claimed whether or not a binding ran, so an unassigned function key does not
      // reach the field. Global keys also come before the editor's own.
      bindings->InvokeBindings(global->Scope(), key, kind, repeat);
      return true;
    }
    // Here the key is claimed only if a binding took it; otherwise it goes on to the commit key
    // below and then to the field.
    if (bindings->FindCategory(TString(u"Phrase Script Editor")) &&
        bindings->InvokeBindings(std::type_index(typeid(TPhraseScriptEditorView)), key, kind, repeat)) {
      return true;
    }
  }
  // This works without any bindings. The modifiers must be Control alone, so adding Shift leaves
  // the key to the field.
  if (key.KeyCode() == kCommittingKeyS && key.Modifiers() == TKeyboardKey::kControlModifier) {
    // Releases and repeats are claimed but do not commit, so holding the key commits once.
    if (kind == 0 && !repeat) {
      CommitChanges();
    }
    return true;
  }
  return false;
}

// ---- what the view shows of the edit state

void TPhraseScriptEditorView::UpdatePendingChanges() {
  if (!mPendingLabel) {
    return;
  }
  TInstrumentPhraseScriptDevice* device = ShownDevice();
  const int count = device ? device->PendingEditCount().Value() : 0;
  const bool shown = device && count > 0 && device->mEditorVisible.Value();
  if (shown) {
    const TString text = PendingText(count);
    mPendingLabel->SetText(text);
    TFont* font = mPendingLabel->Font();
    // Without a font the width is just the margin of 4; a text 100 wide gives 104.
    const int width = (font ? font->TextWidth(text) : 0) + 4;
    mPendingLabel->SetSize(width, kCommittingRowHeight);
    mPendingLabel->SetLengthPolicies(new TFixedLength(width), new TFixedLength(kCommittingRowHeight));
  }
  mPendingLabel->SetVisible(shown);
  // The link and the label take turns: one is hidden whenever the other is shown.
  if (mGuideLink) {
    mGuideLink->SetVisible(!shown);
  }
}

void TPhraseScriptEditorView::UpdateDescription() {
  const TInstrumentPhraseScriptDevice* device = ShownDevice();
  // The description is seen only while the editor is collapsed, so an open editor skips this work.
  if (!device || device->mEditorVisible.Value() || !mCollapsedArea || !mDescription) {
    return;
  }
  const int width = mCollapsedArea->Width();
  const int height = mCollapsedArea->Height() - 8;
  // Before the first layout the height can be 0, which the margin turns into -8; there is nothing
  // to fit the text into yet.
  if (width <= 0 || height <= 0) {
    return;
  }
  TString text = ExtractScriptDescription(device->CommittedScriptText());
  if (text.IsEmpty()) {
    text = TString(u"*No description available.*");
  }
  mDescription->SetText(text, width - 4);
  // Read after SetText, so that the height belongs to the new text. The description gets at most
  // half the space: an area 208 high leaves 200, so the limit is 100.
  const int shownHeight = std::min(height / 2, mDescription->Height());
  mDescription->SetSize(width, shownHeight);
  mDescription->SetLengthPolicies(new TFixedLength(width), new TFixedLength(shownHeight));
}

void TPhraseScriptEditorView::UpdateErrorMarkers() {
  if (!mScriptField || !mPreview) {
    return;
  }
  // Runtime errors take precedence; compile errors are marked only when there are none.
  const TPhraseScriptPreviewView::TMarkers& markers =
      mPreview->RuntimeErrorMarkers().empty() ? mPreview->CompileErrorMarkers() : mPreview->RuntimeErrorMarkers();
  // Lua counts lines from 1, the field its paragraphs from 0; an error without a line marks none.
  std::set<int> lines;
  for (const auto& [line, message] : markers) {
    if (line > 0) {
      lines.insert(line - 1);
    }
  }
  mScriptField->SetMarkedLines(lines);
}
