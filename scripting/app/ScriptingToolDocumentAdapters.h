#pragma once

// The two narrow interfaces of the tool application (ScriptingToolMenusAndKeys.h) over the
// application framework's own menus and key bindings:
//
//   TScriptingToolMenuEntries    a menu's entry list (TMenuEntry): tool entries become menu
//                                entries that invoke the tool's entry, merged in with
//                                TMenuEntry::MergeEntries (placing by words with the flag);
//   TScriptingToolDocumentKeys   a key-binding document (TKeyboardBindings): keys as their
//                                text form, actions that run the tool binding on key presses.
//
// GUI thread only.

#include "app/application/MenuEntry.h"
#include "scripting/app/ScriptingToolMenusAndKeys.h"

class TKeyboardBindings;

class TScriptingToolMenuEntries : public TScriptingToolMenu {
public:
  explicit TScriptingToolMenuEntries(TMenuEntry::TEntries& entries) : mEntries(entries) {}
  void MergeMenuEntries(const std::vector<TScriptingToolMenuItem>& entries, bool placeByWords) override;

  // The menu entries of tool items (sub-menus for items without an action).
  static TMenuEntry::TEntries MakeMenuEntries(const std::vector<TScriptingToolMenuItem>& items);

private:
  TMenuEntry::TEntries& mEntries;
};

class TScriptingToolDocumentKeys : public TScriptingToolKeyBindings {
public:
  // The document may be null: then there are no categories and nothing is added.
  void SetDocument(TKeyboardBindings* bindings) { mBindings = bindings; }
  TKeyboardBindings* Document() const { return mBindings; }

  bool HasCategory(const TString& identifier) const override;
  void AddCategory(const TString& identifier) override;
  // The action runs on presses (kind 0) with the repeat flag; a key text naming no key is no key.
  void AddBinding(const TString& category, const TString& topic, const TString& name, TAction action,
                  const TString& defaultKey, bool allowsRepeat) override;
  TString KeyOf(const TString& category, const TString& topic, const TString& name) const override;
  bool EraseBinding(const TString& category, const TString& topic, const TString& name) override;

private:
  TKeyboardBindings* mBindings = nullptr;
};
