// The phrase editor's context menu: the block, column and phrase operations of the "Phrase
// Editor" key bindings, built anew at each opening so that the enabled states and the column
// visibility labels reflect that moment. Each entry runs the binding's own action, so the menu
// shows the key bound to it.

#include "app/application/MenuEntry.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/pattern/PatternClipboard.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "views/phrase/InstrumentPhraseEditorContentView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseEditorKeyBindings.h"

namespace {
namespace phrase_editor_menu {

// Assembles the menu as a tree of TMenuEntry objects whose actions are found by topic and action
// name, so those texts are lookup keys while the labels are free wording. ContextMenuEntries reads
// the phrase, selection, clipboard and cursor first, then builds three submenus, largely from two
// shared row tables, and hangs them below the top-level clipboard entries. OpenContextMenu passes
// the finished list to the menu widget. Nothing is cached between openings, and building the
// entries changes neither the phrase nor the selection.
constexpr const char16_t* kBlockTopic = u"Block Operations";
constexpr const char16_t* kColumnTopic = u"Column Operations";
constexpr const char16_t* kPhraseTopic = u"Phrase Operations";
constexpr const char16_t* kColumnsTopic = u"Columns";
constexpr const char16_t* kSelectionTopic = u"Selection";

// mAction must match the name of a binding, while mLabel can be reworded freely: the row labelled
// "Quantize" runs "Quantize Notes".
struct TMenuRow {
  const char16_t* mLabel;
  const char16_t* mAction;
  bool mBeginsGroup;
};

TPtr<TMenuEntry> ActionEntry(const char16_t* topic, const char16_t* label, const char16_t* action,
                             bool beginsGroup = false, bool enabled = true) {
  TPtr<TMenuEntry> entry(new TMenuEntry(PhraseEditorBindingFunction(topic, action)));
  entry->mName = TString(label);
  entry->mBeginsGroup = beginsGroup;
  // The lookup gives null for an unknown topic and name, so a mistyped action text shows up as a
  // disabled entry, even where the caller asked for an enabled one.
  entry->mIsEnabled = enabled && entry->KeyBindingAction() != nullptr;
  return entry;
}

// A submenu has no action to check, so it takes the enabled flag as given and does not look at
// whether its entries are enabled.
TPtr<TMenuEntry> SubMenu(const char16_t* label, const TMenuEntry::TEntries& entries, bool beginsGroup,
                         bool enabled) {
  TPtr<TMenuEntry> entry(new TMenuEntry(entries));
  entry->mName = TString(label);
  entry->mBeginsGroup = beginsGroup;
  entry->mIsEnabled = enabled;
  return entry;
}

// The operations every scope offers after its own first entries, transposes last.
constexpr TMenuRow kScopeOperations[] = {
    {u"Flip", u"Flip", true},
    {u"Randomize", u"Randomize", false},
    {u"Shrink", u"Shrink", false},
    {u"Expand", u"Expand", false},
    {u"Humanize", u"Humanize", false},
    {u"Quantize", u"Quantize Notes", true},
    {u"Quantize (Preserve Lengths)", u"Quantize Notes (Preserve Lengths)", false},
    {u"Interpolate Linear", u"Interpolate Linear", true},
    {u"Interpolate Logarithmic", u"Interpolate Logarithmic", false},
    {u"Interpolate Exponential", u"Interpolate Exponential", false},
};
// Kept apart from kScopeOperations because these rows take the caller's enabled flag: with the
// cursor in an effect column, the column submenu disables its transposes while "Flip" and the
// others keep their own state.
constexpr TMenuRow kTransposes[] = {
    {u"Transpose Notes Up 1", u"Transpose One Note Up", true},
    {u"Transpose Notes Down 1", u"Transpose One Note Down", false},
    {u"Transpose Notes Up 12", u"Transpose One Octave Up", false},
    {u"Transpose Notes Down 12", u"Transpose One Octave Down", false},
};

void AppendScopeOperations(TMenuEntry::TEntries& entries, const char16_t* topic, bool transposesEnabled) {
  for (const TMenuRow& row : kScopeOperations) {
    entries.push_back(ActionEntry(topic, row.mLabel, row.mAction, row.mBeginsGroup));
  }
  for (const TMenuRow& row : kTransposes) {
    entries.push_back(ActionEntry(topic, row.mLabel, row.mAction, row.mBeginsGroup, transposesEnabled));
  }
}

// The column's and the phrase's submenu: "Select" marks the whole scope, then its clipboard
// entries and its operations.
TMenuEntry::TEntries ScopeEntries(const char16_t* topic, const char16_t* markAction, bool transposesEnabled) {
  TMenuEntry::TEntries entries;
  // The mark actions are bound under the selection topic, not under the topic of the scope, so
  // this entry is looked up differently from those below it.
  entries.push_back(ActionEntry(kSelectionTopic, u"Select", markAction));
  // The column and phrase topics name this action "Clear and Copy", whereas the block topic names
  // it "Copy and Clear". The two texts cannot be swapped, as the lookup is exact.
  entries.push_back(ActionEntry(topic, u"Cut", u"Clear and Copy"));
  entries.push_back(ActionEntry(topic, u"Copy", u"Copy"));
  entries.push_back(ActionEntry(topic, u"Paste", u"Paste"));
  AppendScopeOperations(entries, topic, transposesEnabled);
  return entries;
}

// "Hide Volume Column" while the part shows, "View Volume Column" while hidden, the binding's
// own name without note columns.
TPtr<TMenuEntry> VisibilityEntry(const TInstrumentPhrase* phrase, const char16_t* part,
                                 const char16_t* action, bool (TInstrumentPhrase::*isVisible)() const,
                                 bool beginsGroup) {
  // This flag also guards the call through the member pointer below, which needs a phrase.
  const bool hasNoteColumns = phrase && phrase->VisibleNoteColumns() > 0;
  // The action name serves as the first label. Later only mName is replaced, so the lookup keeps
  // using the full "View/Hide" text.
  TPtr<TMenuEntry> entry = ActionEntry(kColumnsTopic, action, action, beginsGroup, hasNoteColumns);
  if (hasNoteColumns) {
    entry->mName =
        TString((phrase->*isVisible)() ? u"Hide " : u"View ") + TString(part) + TString(u" Column");
  }
  return entry;
}

}  // namespace phrase_editor_menu
}  // namespace

using namespace phrase_editor_menu;

std::vector<TPtr<TMenuEntry>> TInstrumentPhraseEditorView::ContextMenuEntries() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = GetPhrase();
  const bool selectionValid = mContentView->GetSelection().IsSet();
  const bool clipboardFilled = mPhraseEditor->CurrentClipboard().BlockBuffer().NumberOfLines() > 0;
  const bool cursorInNoteColumn = phrase && phrase->IsCursorInNoteColumn();

  TMenuEntry::TEntries selection;
  // These entries use the first binding of each command and the top-level ones use the "(2nd)"
  // binding, so the same command can show a different key in the two places. They need no enabled
  // flag of their own, since the whole submenu is disabled without a selection.
  selection.push_back(ActionEntry(kBlockTopic, u"Cut", u"Copy and Clear"));
  selection.push_back(ActionEntry(kBlockTopic, u"Copy", u"Copy"));
  selection.push_back(ActionEntry(kBlockTopic, u"Paste", u"Paste"));
  AppendScopeOperations(selection, kBlockTopic, true);

  // Transposing a column needs notes, hence the cursor test. The block and phrase scopes pass
  // true, whatever column the cursor is in.
  TMenuEntry::TEntries column = ScopeEntries(kColumnTopic, u"Mark Whole Column", cursorInNoteColumn);
  column.push_back(VisibilityEntry(phrase, u"Volume", u"View/Hide Volume Column",
                                   &TInstrumentPhrase::VolumeColumnIsVisible, true));
  column.push_back(VisibilityEntry(phrase, u"Panning", u"View/Hide Panning Column",
                                   &TInstrumentPhrase::PanningColumnIsVisible, false));
  column.push_back(VisibilityEntry(phrase, u"Delay", u"View/Hide Delay Column",
                                   &TInstrumentPhrase::DelayColumnIsVisible, false));
  column.push_back(VisibilityEntry(phrase, u"Sample FX", u"View/Hide Sample FX Column",
                                   &TInstrumentPhrase::SampleEffectsColumnIsVisible, false));

  const TMenuEntry::TEntries whole = ScopeEntries(kPhraseTopic, u"Mark Whole Phrase", true);

  TMenuEntry::TEntries root;
  root.push_back(ActionEntry(kBlockTopic, u"Cut", u"Copy and Clear (2nd)", false, selectionValid));
  root.push_back(ActionEntry(kBlockTopic, u"Copy", u"Copy (2nd)", false, selectionValid));
  // Pasting depends on the clipboard and not on the selection: with a filled clipboard and nothing
  // selected, both pastes are enabled while Cut and Copy are not.
  root.push_back(ActionEntry(kBlockTopic, u"Paste", u"Paste (2nd)", false, clipboardFilled));
  root.push_back(
      ActionEntry(kBlockTopic, u"Paste Continuously", u"Paste Continuously", false, clipboardFilled));
  root.push_back(SubMenu(u"Selection", selection, true, selectionValid));
  // The column and phrase submenus stay enabled without a selection, because their operations have
  // a scope of their own.
  root.push_back(SubMenu(u"Column", column, false, true));
  root.push_back(SubMenu(u"Phrase", whole, false, true));
  return root;
}

void TInstrumentPhraseEditorView::OpenContextMenu(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (GetPhrase()) {
    new TContextMenu(this, TString(u"Phrase Editor"), ContextMenuEntries(), {x, y}, true);
  }
}
