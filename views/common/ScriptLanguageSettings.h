#pragma once

// What the editors' script fields (the phrase scripts, the formula device's functions) hand
// their language server: a workspace and a type library below the resources, and the built-in
// libraries their scripts cannot reach.

#include "base/text/String.h"
#include "gui/text/lsp/LspService.h"

#include <initializer_list>

// The resources' base folder with the path below it ("<base>/<below>").
TString ResourceFolderBelow(const char16_t* below);

// The workspace `workspace` (a folder below the resources, ending in "/") under the name
// `name`, the type library below the resources and the disabled built-in modules, in order.
TLspService::TSettings ScriptLanguageSettings(const char16_t* name, const char16_t* workspace,
                                              const char16_t* library,
                                              std::initializer_list<const char16_t*> disabledBuiltins);
