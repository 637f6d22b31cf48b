#pragma once

// The two narrow interfaces through which the tool application (ScriptingToolApplication.h)
// fills the application's menus and the main window's key bindings, below both the application
// and their implementations over the framework's own menus and key-binding documents
// (ScriptingToolDocumentAdapters.h).
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "scripting/tools/ScriptingTool.h"

#include <functional>
#include <vector>

// A menu entry built for tool entries: an action (the tool entry's handle) or a sub-menu.
struct TScriptingToolMenuItem {
  TString mTitle;
  bool mSeparatorBefore = false;
  // Null for a sub-menu.
  TPtr<TScriptingTool::TMenuEntry> mAction;
  std::vector<TScriptingToolMenuItem> mEntries;
};

// The entry list of one application menu, as the tool application fills it.
class TScriptingToolMenu {
public:
  virtual ~TScriptingToolMenu() = default;
  // Merges the entries into the menu (sub-menus of equal title recursively; the first added
  // entry gets a separator before it when the flag is set).
  virtual void MergeMenuEntries(const std::vector<TScriptingToolMenuItem>& entries, bool flag) = 0;
};

// The main window's key-binding set, as the tool application uses it. Identifiers, topics
// and names compare ignoring case; a key is its text (empty: none).
class TScriptingToolKeyBindings {
public:
  using TAction = std::function<void(bool firstFlag, bool repeated)>;
  virtual ~TScriptingToolKeyBindings() = default;
  virtual bool HasCategory(const TString& identifier) const = 0;
  // Finds or appends a category with the null context class.
  virtual void AddCategory(const TString& identifier) = 0;
  virtual void AddBinding(const TString& category, const TString& topic, const TString& name, TAction action,
                          const TString& defaultKey, bool allowsRepeat) = 0;
  // The key assigned to the binding; empty when there is none.
  virtual TString KeyOf(const TString& category, const TString& topic, const TString& name) const = 0;
  // Removes the binding from its category; false when there is none.
  virtual bool EraseBinding(const TString& category, const TString& topic, const TString& name) = 0;
};
