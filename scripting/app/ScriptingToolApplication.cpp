#include "scripting/app/ScriptingToolApplication.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"

bool TScriptingToolApplication::Initialize(const TStringDeque& arguments) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Loading scripting tools...")), 0);
  return true;
}

void TScriptingToolApplication::ShutDown() { TApplication::ShutDown(); }
