#pragma once

// TMenuEntry: one entry of a menu tree (context menus, pop-up menus, the tool menus that
// scripting tools extend). An entry carries a text, an action, optional enabled and checked
// states, an optional icon and key, and optional sub-entries. Every entry gets a process-wide
// unique command id when it is made, so that a native menu or a view can refer to it by number
// and find it again (FindById) for as long as the entry lives; ids are never reused.
//
//   TPtr<TMenuEntry> entry(new TMenuEntry([] { Render(); }));
//   entry->mName = TString(u"Render");
//   TMenuEntry::FindById(entry->mCommandId);         // the entry, until it is destroyed
//
// Two list operations: GroupByPath makes sub-menus of names with a path separator
// ("File:Open"), MergeEntries merges contributed entries (those of scripting tools, whose names
// begin with the marker "∿ ") into an existing menu.
//
// GUI thread only; the registry, the id counter and the running-action count are process-wide.

#include "app/keyboard/KeyboardKey.h"
#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class TBitmap;

// What key bindings run (TKeyBindingAction::TFunction, KeyboardBindings.h): called with the
// event kind and the repeat flag; menus call it with (0, false).
using TKeyBindingFunction = void (*)(uint32_t kind, bool isRepeat);

class TMenuEntry : public TReferenceCountable {
public:
  using TAction = std::function<void()>;
  using TIdAction = std::function<void(int32_t commandId)>;
  using TEntries = std::vector<TPtr<TMenuEntry>>;

  // Each takes the next command id and registers the entry under it; each fills one action
  // slot (or the sub-entries, copied from the list).
  explicit TMenuEntry(TAction action);
  explicit TMenuEntry(TIdAction idAction);
  explicit TMenuEntry(TKeyBindingFunction function);
  explicit TMenuEntry(const TEntries& subEntries);
  ~TMenuEntry() override;
  // An entry with the action, named with the product's placeholders ("$M") expanded.
  static TPtr<TMenuEntry> Named(const char16_t* name, TAction action, bool beginsGroup = false, bool enabled = true);
  TMenuEntry(const TMenuEntry&) = delete;
  TMenuEntry& operator=(const TMenuEntry&) = delete;

  // The live entry with the id, or null.
  static TMenuEntry* FindById(int32_t commandId);

  // Runs the plain action, else the id action with the command id, else the key-binding
  // function with (0, false); the running-action count is raised meanwhile.
  void Invoke();
  // While any menu action runs in the process.
  static bool IsInvokingAction() { return sRunningActionCount > 0; }
  static int32_t RunningActionCount() { return sRunningActionCount; }

  // ---- states
  // The dynamic text, empty when unset; menus show the name, a space and it when not empty.
  TString DynamicText() const;
  void SetDynamicText(std::function<TString()> text) { mDynamicText = std::move(text); }
  // The query decides when set, otherwise the stored flag.
  bool IsEnabled() const { return mEnabledQuery ? mEnabledQuery() : mIsEnabled; }
  void SetEnabledQuery(std::function<bool()> query) { mEnabledQuery = std::move(query); }
  bool IsChecked() const { return mCheckedQuery ? mCheckedQuery() : mIsChecked; }
  void SetCheckedQuery(std::function<bool()> query) { mCheckedQuery = std::move(query); }

  // The key to show: for an entry with a key-binding function, the key the main window's
  // bindings hold for it (when there is an application with a main window); else mKey.
  TKeyboardKey Key() const;
  // A null function leaves the slot unset.
  void SetKeyBindingAction(TKeyBindingFunction function);
  TKeyBindingFunction KeyBindingAction() const { return mKeyBindingAction; }

  // The icon (a skin bitmap), counted; the setter takes any counted pointer to the bitmap
  // class, so that this header needs only its declaration.
  TBitmap* Icon() const { return mIcon; }
  template <class TBitmapClass>
  void SetIcon(const TPtr<TBitmapClass>& icon) {
    mIcon = icon.Get();
    mIconReference = TPtr<TReferenceCountable>(icon.Get());
  }

  bool HasSubEntries() const { return !mSubEntries.empty(); }

  // ---- menu lists
  // Makes sub-menus of the entries whose names hold the separator (the part before it names
  // the sub-menu, recursively), sorts sub-menus before plain entries in natural order of their
  // trimmed names, and puts a separator between the two kinds when any sub-menu was made.
  static TEntries GroupByPath(const TEntries& entries, const TString& separator);
  // The existing list with the additions merged in: sub-menus of the same name (marker
  // ignored) merge recursively, an entry named like an addition without the marker is replaced
  // in place, others are inserted as a block (after the entry sharing the most words with the
  // first one when placeByWords is set, else at the end but before trailing "Toggle " and
  // "Show " entries), set apart by separators.
  static TEntries MergeEntries(const TEntries& existing, const TEntries& additions, bool placeByWords);

  // The marker "∿ " that scripting tools put before their entries' names.
  static TString ContributedMarker();

  // ---- fields, in order
  const int32_t mCommandId;
  TString mName;
  bool mIsEnabled = true;
  bool mIsChecked = false;
  bool mBeginsGroup = false;
  TString mGroupTitle;
  TKeyboardKey mKey;
  TEntries mSubEntries;

private:
  TMenuEntry();

  std::function<TString()> mDynamicText;
  std::function<bool()> mEnabledQuery;
  std::function<bool()> mCheckedQuery;
  TBitmap* mIcon = nullptr;
  TPtr<TReferenceCountable> mIconReference;
  TAction mAction;
  TIdAction mIdAction;
  TKeyBindingFunction mKeyBindingAction = nullptr;

  static inline int32_t sRunningActionCount = 0;
};
