#include "document/ScriptDocumentFiles.h"

#include "base/text/ReadableException.h"
#include "document/XmlDocument.h"

#include <atomic>
#include <string>

namespace {

std::atomic<const TScriptValuePusher*> gPusher{nullptr};

template <class TOperation>
TScriptFileResult RunForScript(TDocumentNode& node, TOperation operation) {
  CheckScriptDocumentTypeName(node);
  TScriptFileResult result;
  try {
    operation();
  } catch (const TReadableException& exception) {
    result.mSucceeded = false;
    result.mErrorText = exception.Message();
  }
  return result;
}

}  // namespace

void CheckScriptDocumentTypeName(const TDocumentNode& node) {
  const auto* scriptNode = dynamic_cast<const TLuaDocumentNodeImpl*>(&node);
  const bool mayGoWithout = scriptNode && scriptNode->MayBeStoredWithoutTypeName();
  if (!mayGoWithout && node.XmlBinding().TypeName().IsEmpty()) {
    throw TScriptUsageError(
        "can not load/save a document node which have no type name set. please either use "
        "'Document.create(\"TypeName\"){}' to create typed nodes, or inherit from Document.DocumentNode.");
  }
}

TScriptFileResult LoadDocumentForScript(TDocumentNode& node, const TString& path) {
  return RunForScript(node, [&] { node.LoadFromXmlFile(path); });
}

TScriptFileResult SaveDocumentForScript(TDocumentNode& node, const TString& path) {
  return RunForScript(node, [&] { node.SaveToXmlFile(path, TDocumentNode::kSaveAllMembers); });
}

void SetScriptValuePusher(const TScriptValuePusher* pusher) { gPusher.store(pusher); }

void PushScriptFileResult(lua_State* state, const TScriptFileResult& result) {
  const TScriptValuePusher* pusher = gPusher.load();
  if (!pusher) {
    return;
  }
  pusher->mPushBoolean(state, result.mSucceeded);
  if (result.mErrorText.IsEmpty()) {
    pusher->mPushNil(state);
  } else {
    const std::string text = result.mErrorText.ToStdString(TString::kEncodingUtf8);
    pusher->mPushString(state, text.data(), text.size());
  }
}

void TDocumentNode::LoadFromFileForScript(const TString& path, lua_State* state) {
  PushScriptFileResult(state, LoadDocumentForScript(*this, path));
}

void TDocumentNode::SaveToFileForScript(const TString& path, lua_State* state) {
  PushScriptFileResult(state, SaveDocumentForScript(*this, path));
}
