#pragma once

// TModulationExternalEditorHooks: the two slots through which an envelope-based modulation
// device's editor view lets the device show and hide its editor window: a visibility query and
// a show-or-hide command, each with its context. The view installs both when it is built and
// clears them when it is destroyed. Without them the editor is never visible and showing it
// does nothing. GUI thread only.

class TModulationExternalEditorHooks {
public:
  using TVisibilityQuery = bool (*)(void* context);
  using TVisibilityCommand = void (*)(void* context, bool visible);

  void Install(TVisibilityQuery query, void* queryContext, TVisibilityCommand command, void* commandContext) {
    mQuery = query;
    mQueryContext = queryContext;
    mCommand = command;
    mCommandContext = commandContext;
  }
  void Clear() { Install(nullptr, nullptr, nullptr, nullptr); }

  bool IsInstalled() const { return mQuery && mCommand; }
  bool IsVisible() const { return mQuery && mQuery(mQueryContext); }
  void SetVisible(bool visible) const {
    if (mCommand) {
      mCommand(mCommandContext, visible);
    }
  }

private:
  TVisibilityQuery mQuery = nullptr;
  void* mQueryContext = nullptr;
  TVisibilityCommand mCommand = nullptr;
  void* mCommandContext = nullptr;
};
