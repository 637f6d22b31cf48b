#pragma once

// Private to the remote plug-in's sources that speak with its server (RemoteAudioPluginServer.cpp,
// RemoteAudioPluginExchanges.cpp, RemoteAudioPluginRequests.cpp): the log, the server's events on
// their way to their role, and one exchange on a channel.

#include "base/core/LogEntry.h"
#include "base/process/ProcessPipe.h"
#include "base/text/Formatting.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadManager.h"
#include "hosting/remote/RemoteAudioPlugin.h"
#include "hosting/remote/RemotePluginProtocol.h"

constexpr const char* kRapCategory = "RemoteAudioPlugin";

inline void RapLog(const TString& text) { WriteLogEntry(TString(kRapCategory), text); }
inline void RapLog(const char16_t* messageTemplate, const TString& argument) {
  RapLog(FormatWithString(TString(messageTemplate), argument));
}

// A server event on its way to the role that handles it.
class TRemoteAudioPluginForwardServerCommand : public TCommand {
public:
  TRemoteAudioPluginForwardServerCommand(TRemoteAudioPlugin* plugin, bool holdsReference,
                                         const RemotePluginProtocol::TEventMessage& message)
      : mPlugin(plugin), mHoldsReference(holdsReference), mMessage(message) {
    if (mHoldsReference) {
      mPlugin->AddReference();
    }
  }
  ~TRemoteAudioPluginForwardServerCommand() override {
    if (mHoldsReference) {
      static_cast<const TReferenceCountable*>(mPlugin)->Release();
    }
  }
  void Execute() override { mPlugin->HandleServerEvent(mMessage); }

  // The lock-free list of queued events (newest first).
  TRemoteAudioPluginForwardServerCommand* mNextQueued = nullptr;

private:
  TRemoteAudioPlugin* mPlugin;
  bool mHoldsReference;
  RemotePluginProtocol::TEventMessage mMessage;
};

// One exchange on the caller's channel: takes the channel's lock, hands out the request view.
class TRemoteAudioPlugin::TRequestScope {
public:
  TRequestScope(const TRemoteAudioPlugin* plugin, RemotePluginProtocol::ERequest code)
      : mPlugin(const_cast<TRemoteAudioPlugin*>(plugin)), mRole(CallerRole()) {
    if (!mPlugin->HasServer()) {
      return;
    }
    if (mRole == kThreadRoleAudio) {
      // The audio thread never waits for a lock.
      if (!mPlugin->mAudioLock.try_lock()) {
        return;
      }
      mAudioLocked = true;
      if (!mPlugin->mAudioChannel || mPlugin->mAudioReplyLate.load()) {
        return;
      }
      RemotePluginProtocol::TRemoteBlock block(mPlugin->mAudioChannel->View(),
                                               mPlugin->mAudioChannel->Size());
      block.SetInt32(0, RemotePluginProtocol::kBlockKindRequest);
      mRequest = RemotePluginProtocol::AudioRequest(mPlugin->mAudioChannel->View(),
                                                    mPlugin->mAudioChannel->Size());
    } else {
      mPlugin->mMainLock.lock();
      mMainLocked = true;
      if (!mPlugin->mMainChannel) {
        return;
      }
      if (IsThreadRole(static_cast<EThreadRole>(mRole)) && mPlugin->mWaitingInRequest[mRole].load()) {
        return;  // re-entered from this role's own wait: answer empty
      }
      mRequest = RemotePluginProtocol::MainRequest(mPlugin->mMainChannel->View(),
                                                   mPlugin->mMainChannel->Size());
    }
    RemotePluginProtocol::BeginRequest(mRequest, code, mRole);
    mReady = true;
  }
  ~TRequestScope() {
    if (mAudioLocked) {
      mPlugin->mAudioLock.unlock();
    }
    if (mMainLocked) {
      mPlugin->mMainLock.unlock();
    }
  }
  TRequestScope(const TRequestScope&) = delete;
  TRequestScope& operator=(const TRequestScope&) = delete;

  bool Ready() const { return mReady; }
  const RemotePluginProtocol::TRemoteBlock& Request() const { return mRequest; }
  // Sends the written request: true when the reply is in the block.
  bool Send() { return mReady && mPlugin->SendRequest(mRole); }

private:
  TRemoteAudioPlugin* mPlugin;
  int32_t mRole;
  bool mAudioLocked = false;
  bool mMainLocked = false;
  RemotePluginProtocol::TRemoteBlock mRequest;
  bool mReady = false;
};
