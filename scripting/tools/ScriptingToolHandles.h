#pragma once

// The handles of the actions a scripting tool's script registered (menu entries, key bindings,
// MIDI mappings, file import hooks): what the application keeps of them, each knowing the tool's
// Lua side (TLuaScriptingTool) by a weak pointer only, so that one that outlives its tool
// answers inactive and does nothing. The Lua side makes and holds them; the tool
// (ScriptingTool.h) names them as its own (TScriptingTool::TMenuEntry, ...) and defines them,
// in ScriptingTool.cpp, beside the Lua side they call.
//
// GUI thread.

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"

#include <cstdint>
#include <vector>

class TLuaScriptingTool;
struct TMidiActionMessage;

// What every handle holds: its tool's Lua side, weakly, and its index among the tool's actions
// of its kind (which the tool renumbers when one goes).
class TScriptingToolHandle : public TReferenceCountable {
public:
  bool IsAlive() const { return mTool.Get() != nullptr; }
  int Index() const { return mIndex; }
  void SetIndex(int index) { mIndex = index; }

protected:
  TScriptingToolHandle(TLuaScriptingTool* tool, int index);

  TWeakPtr<TLuaScriptingTool> mTool;
  int32_t mIndex;
};

class TScriptingToolMenuEntry : public TScriptingToolHandle {
public:
  TScriptingToolMenuEntry(TLuaScriptingTool* tool, int index, const TString& name,
                          const TString& normalizedName);
  bool IsActive() const;
  bool IsSelected() const;
  void Invoke() const;
  const TString& Name() const { return mName; }
  const TString& NormalizedName() const { return mNormalizedName; }

private:
  TString mName;
  TString mNormalizedName;
};

class TScriptingToolKeyBinding : public TScriptingToolHandle {
public:
  TScriptingToolKeyBinding(TLuaScriptingTool* tool, int index, const TString& name);
  // Nothing when the first flag is set (the key-binding tables' action signature).
  void Invoke(bool firstFlag, bool repeated) const;
  // The text before the first ':' (the whole name without one).
  TString ScopeName() const;
  const TString& Name() const { return mName; }

private:
  TString mName;
};

class TScriptingToolMidiMapping : public TScriptingToolHandle {
public:
  TScriptingToolMidiMapping(TLuaScriptingTool* tool, int index, const TString& name);
  void Invoke(const TMidiActionMessage& message) const;
  const TString& Name() const { return mName; }

private:
  TString mName;
};

class TScriptingToolFileImportHook : public TScriptingToolHandle {
public:
  TScriptingToolFileImportHook(TLuaScriptingTool* tool, int index, const TString& category,
                               std::vector<TString> extensions);
  // True when the tool imported the file.
  bool Invoke(const TString& filePath) const;
  const TString& Category() const { return mCategory; }
  const std::vector<TString>& Extensions() const { return mExtensions; }

private:
  TString mCategory;
  std::vector<TString> mExtensions;
};
