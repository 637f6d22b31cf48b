#pragma once

// The commands through which menus, key bindings and other threads ask the application of
// their instance for document work. Each is posted to the GUI role and runs there, in the
// instance that posted it, and does nothing unless the application exists and runs; dropped
// files wait (re-posted with every batch of GUI commands) until it runs.

#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "base/threads/Command.h"

#include <atomic>
#include <cstdint>

class TApplication;

class TApplicationCreateNewDocumentCommand : public TCommand, public TGlobalStorageAware {
public:
  explicit TApplicationCreateNewDocumentCommand(bool empty) : mEmpty(empty) {}
  // NewEmptyDocument when empty, else NewDocument.
  void Execute() override;

private:
  bool mEmpty;
};

class TApplicationLoadDocumentCommand : public TCommand, public TGlobalStorageAware {
public:
  TApplicationLoadDocumentCommand(const TString& path, bool askSave) : mPath(path), mAskSave(askSave) {}
  // LoadDocument for a path, else the open dialog.
  void Execute() override;

private:
  TString mPath;
  bool mAskSave;
};

class TApplicationProcessDroppedFilesCommand : public TCommand, public TGlobalStorageAware {
public:
  explicit TApplicationProcessDroppedFilesCommand(const TStringDeque& paths) : mPaths(paths) {}
  // OpenFiles once the application runs; until then a copy of the request is posted again.
  void Execute() override;

private:
  TStringDeque mPaths;
};

// Calls an application function that rebuilds something. A request counts as pending from its
// posting until the command dies, so that a burst of requests costs one rebuild.
template <void (TApplication::*Function)()>
class TInvokeApplicationFunctionCommand : public TCommand, public TGlobalStorageAware {
public:
  TInvokeApplicationFunctionCommand() { sPending.fetch_add(1, std::memory_order_relaxed); }
  ~TInvokeApplicationFunctionCommand() override { sPending.fetch_sub(1, std::memory_order_relaxed); }
  void Execute() override;

  static int32_t PendingCount() { return sPending.load(std::memory_order_relaxed); }

private:
  static inline std::atomic<int32_t> sPending{0};
};
