#pragma once

// Document files for scripts. Scripts build their own documents (a scripting tool's
// preferences, nodes made by "Document.create" or by script classes derived from
// "Document.DocumentNode"); TDocumentNode::LoadFromFileForScript and SaveToFileForScript load
// and save such a tree on a script's behalf. They refuse a node without a document type name
// (a usage error of the script, thrown as TScriptUsageError before any file is touched), turn
// every TReadableException into a result, and hand the result to the script as two values on
// its Lua stack: true and nil, or false and the error text (UTF-8).
//
// The document layer knows a Lua state only as an opaque handle: the scripting engine installs
// the functions that push the two values (SetScriptValuePusher) and derives its script-side
// node from TLuaDocumentNodeImpl.

#include "base/text/String.h"
#include "document/DocumentNode.h"

#include <cstddef>
#include <stdexcept>

struct lua_State;

// The base of the nodes that scripts make.
class TLuaDocumentNodeImpl : public TDocumentNode {
public:
  // True when the node may be loaded or saved without a type name in its binding.
  virtual bool MayBeStoredWithoutTypeName() const = 0;
};

// A script used the document functions wrongly; no TReadableException.
class TScriptUsageError : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Throws TScriptUsageError when the node is no script node that may be stored without a type
// name and its binding holds no type name.
void CheckScriptDocumentTypeName(const TDocumentNode& node);

// The outcome of a load or save for a script: success, or the error text.
struct TScriptFileResult {
  bool mSucceeded = true;
  TString mErrorText;
};
// The guard, then LoadFromXmlFile, respectively SaveToXmlFile with all members written.
TScriptFileResult LoadDocumentForScript(TDocumentNode& node, const TString& path);
TScriptFileResult SaveDocumentForScript(TDocumentNode& node, const TString& path);

// How values reach a Lua stack.
struct TScriptValuePusher {
  void (*mPushBoolean)(lua_State* state, bool value);
  void (*mPushNil)(lua_State* state);
  void (*mPushString)(lua_State* state, const char* utf8, std::size_t length);
};
// Installs the pusher (null: none, nothing is pushed). The pusher is process-wide; the
// scripting engine installs it at start-up.
void SetScriptValuePusher(const TScriptValuePusher* pusher);
// Pushes the boolean, then nil or the error text.
void PushScriptFileResult(lua_State* state, const TScriptFileResult& result);
