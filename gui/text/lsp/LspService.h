#pragma once

// TLspService: the Lua language support a script editor asks for. Here its least form: the
// settings record that an editor's owner hands over, and the readiness every request of an
// editor waits for. Until a service starts a server and finishes its handshake it is not
// ready, and the editors send nothing and offer no completion, hover or definition entries.
//
//   TLspService::TSettings settings;
//   settings.RootPath = root;
//   settings.DisabledBuiltins = {TString(u"debug"), TString(u"os")};
//
// GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

class TLspService : public TReferenceCountable, public TWeakReferenceable {
public:
  // What an editor's owner gives for language support; copyable, lists keep their order.
  struct TSettings {
    // A folder path ending in a separator: the key services are shared by.
    TString RootPath;
    std::vector<TString> LibraryPaths;
    std::optional<TString> PluginPath;
    std::vector<TString> IgnoredFolders;
    // Names of built-in Lua libraries the server is to leave out.
    std::vector<TString> DisabledBuiltins;
    // (name, folder path) pairs.
    std::vector<std::pair<TString, TString>> WorkspaceFolders;
  };

  // Once the handshake with a running server has finished.
  bool IsReady() const { return mInitialized.load(std::memory_order_acquire); }

private:
  std::atomic<bool> mInitialized{false};
};
