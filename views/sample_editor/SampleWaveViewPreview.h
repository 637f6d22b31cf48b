#pragma once

// The wave view's preview of the shown sample through the player engine.
//
// TSampleWaveViewTriggerSampleCommand (Audio role): plays the sample (the whole of it, or the
// selection or the visible range) on note 48 of the selected sequencer track's pattern-cursor
// column, or of the master's column 10, and schedules its kill through the engine when the
// played part ends. What it reads of the GUI (selection, display, channel, the master
// preference) is taken when it is made, on the GUI thread.
//
// TSampleWaveViewStopSampleCommand (Audio role): cuts (mode 0) or kills (mode 1) the preview
// note unless a newer stop of the same previews superseded it.
//
//   TThreadCommunicator::Instance()->PostCommand(kThreadRoleAudio,
//       new TSampleWaveViewTriggerSampleCommand(view.PreviewState(), 0, 0, true, snapshot));
//
// Both work on the previews' shared state only (TSampleWaveViewPreviewState), so they may run
// after the view is gone. Without an engine behind the state's door, they do nothing.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "views/sample_editor/SampleWaveView.h"

#include <cstdint>

// The note previews play, and the master's column for them.
inline constexpr int kSampleWaveViewPreviewNote = 48;
inline constexpr int kSampleWaveViewMasterPreviewColumn = 10;
// A looped sample previewed as a whole sounds at least this long.
inline constexpr int kSampleWaveViewLoopedPreviewMilliseconds = 2000;

class TSampleWaveViewStopSampleCommand : public TCommand {
public:
  enum TMode : int { kCut = 0, kKill = 1 };

  // Armed at once: the newest stop of the previews, superseding the older one.
  TSampleWaveViewStopSampleCommand(TPtr<TSampleWaveViewPreviewState> state, int mode);
  // Armed later, by the trigger that schedules it (made on the GUI thread, so that the audio
  // thread allocates nothing).
  TSampleWaveViewStopSampleCommand(TPtr<TSampleWaveViewPreviewState> state, int mode, bool arm);
  ~TSampleWaveViewStopSampleCommand() override;
  void Arm();
  void Execute() override;
  bool IsCancelled() const { return mToken->IsCancelled(); }
  int Mode() const { return mMode; }

private:
  TPtr<TSampleWaveViewPreviewState> mState;
  TPtr<TSampleWaveViewPreviewState::TStopToken> mToken;
  int32_t mMode;
};

class TSampleWaveViewTriggerSampleCommand : public TCommand {
public:
  // The shown sample's view state, as the GUI had it when the preview was asked for.
  struct TSnapshot {
    int mSelectionStart = -1;
    int mSelectionEnd = -1;
    int mDisplayStart = 0;
    int mDisplayLength = 0;
    int mSelectedChannel = 2;
    bool mOnMaster = true;
  };
  // Takes the snapshot of the sample and the player preferences (GUI thread).
  static TSnapshot TakeSnapshot(const TSample* sample);

  TSampleWaveViewTriggerSampleCommand(TPtr<TSampleWaveViewPreviewState> state, int instrumentIndex, int sampleIndex,
                                      bool range, const TSnapshot& snapshot);
  void Execute() override;

private:
  TPtr<TSampleWaveViewPreviewState> mState;
  TPtr<TSampleWaveViewStopSampleCommand> mStop;
  int32_t mInstrumentIndex;
  int32_t mSampleIndex;
  bool mRange;
  TSnapshot mSnapshot;
};
