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

class TScriptingToolMenuEntry : public TReferenceCountable {
public:
  TScriptingToolMenuEntry(TLuaScriptingTool* tool, int index, const TString& name,
                          const TString& normalizedName);
  bool IsActive() const;
  bool IsSelected() const;
  void Invoke() const;
  bool IsAlive() const { return mTool.Get() != nullptr; }
  int Index() const { return mIndex; }
  const TString& Name() const { return mName; }
  const TString& NormalizedName() const { return mNormalizedName; }
  void SetIndex(int index) { mIndex = index; }

private:
  TWeakPtr<TLuaScriptingTool> mTool;
  int32_t mIndex;
  TString mName;
  TString mNormalizedName;
};

class TScriptingToolKeyBinding : public TReferenceCountable {
public:
  TScriptingToolKeyBinding(TLuaScriptingTool* tool, int index, const TString& name);
  // Nothing when the first flag is set (the key-binding tables' action signature).
  void Invoke(bool firstFlag, bool repeated) const;
  // The text before the first ':' (the whole name without one).
  TString ScopeName() const;
  bool IsAlive() const { return mTool.Get() != nullptr; }
  int Index() const { return mIndex; }
  const TString& Name() const { return mName; }
  void SetIndex(int index) { mIndex = index; }

private:
  TWeakPtr<TLuaScriptingTool> mTool;
  int32_t mIndex;
  TString mName;
};

class TScriptingToolMidiMapping : public TReferenceCountable {
public:
  TScriptingToolMidiMapping(TLuaScriptingTool* tool, int index, const TString& name);
  void Invoke(const TMidiActionMessage& message) const;
  bool IsAlive() const { return mTool.Get() != nullptr; }
  int Index() const { return mIndex; }
  const TString& Name() const { return mName; }
  void SetIndex(int index) { mIndex = index; }

private:
  TWeakPtr<TLuaScriptingTool> mTool;
  int32_t mIndex;
  TString mName;
};

class TScriptingToolFileImportHook : public TReferenceCountable {
public:
  TScriptingToolFileImportHook(TLuaScriptingTool* tool, int index, const TString& category,
                               std::vector<TString> extensions);
  // True when the tool imported the file.
  bool Invoke(const TString& filePath) const;
  bool IsAlive() const { return mTool.Get() != nullptr; }
  int Index() const { return mIndex; }
  const TString& Category() const { return mCategory; }
  const std::vector<TString>& Extensions() const { return mExtensions; }
  void SetIndex(int index) { mIndex = index; }

private:
  TWeakPtr<TLuaScriptingTool> mTool;
  int32_t mIndex;
  TString mCategory;
  std::vector<TString> mExtensions;
};
