#pragma once

// TScriptingToolApplication: the application class between the framework's TApplication and
// the song views' application: it loads the scripting tools when the application starts,
// unloads them when it shuts down and registers their key bindings. The product's application
// classes call these versions first. This form has no tools to load yet: Initialize shows its
// status and succeeds, the other two do nothing beyond the framework's.
//
// GUI thread.

#include "app/application/Application.h"

class TScriptingToolApplication : public TApplication {
public:
  // "Loading scripting tools..." (status, information); true.
  bool Initialize(const TStringDeque& arguments) override;
  void ShutDown() override;
  void RegisterKeyBindings() override {}
};
