#pragma once

// The two commands through which the player's record manager hands a take to the song's
// record manager. The audio side posts them to the GUI role, in the order it captured:
//
//   communicator->PostCommand(kThreadRoleGui,
//       new TPlayerRecordManagerRecordingStartedOrFinishedCommand(manager, true));
//   communicator->PostCommand(kThreadRoleGui, new TPlayerRecordManagerSendRecordBufferCommand(manager, block));
//   ...
//   communicator->PostCommand(kThreadRoleGui,
//       new TPlayerRecordManagerRecordingStartedOrFinishedCommand(manager, false));
//
// Making one allocates only from the command pool; the manager and the block are counted
// references, so the audio side may let go of them at once.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadManager.h"
#include "model/song/RecordManager.h"

// The take really started (after a synchronised start) or finished.
class TPlayerRecordManagerRecordingStartedOrFinishedCommand : public TCommand {
public:
  TPlayerRecordManagerRecordingStartedOrFinishedCommand(TRecordManager* manager, bool recording)
      : mpManager(manager), mRecording(recording) {}
  void Execute() override {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    mpManager->SetRecording(mRecording);
  }

private:
  TPtr<TRecordManager> mpManager;
  bool mRecording;
};

// One captured block of the take.
class TPlayerRecordManagerSendRecordBufferCommand : public TCommand {
public:
  TPlayerRecordManagerSendRecordBufferCommand(TRecordManager* manager,
                                              TPtr<TRecordManager::TRecordAudioBuffer> buffer)
      : mpManager(manager), mpBuffer(std::move(buffer)) {}
  void Execute() override {
    LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
    mpManager->WriteRecordBuffer(*mpBuffer);
  }

private:
  TPtr<TRecordManager> mpManager;
  TPtr<TRecordManager::TRecordAudioBuffer> mpBuffer;
};
