#pragma once

// TRecordManager: the document side of sample recording, the song's record manager.
//
// The recorder window opens it (SetRecorderOpen), starts and stops takes; the player's record
// manager captures the input on the audio thread and sends each captured block, and the real
// start and end of a take (which may wait for the song's lines), to the GUI role as commands
// (RecordManagerCommands.h). Here the blocks are written to a temporary WAV file of the song,
// and a finished take is loaded into a sample of the selected instrument as one undo step
// named "Record Sample". The flags below are what the recorder window and the player follow:
//
//   state       started  recording  cancelled
//   idle        false    false      any        (construction, end of a take, cancel)
//   armed       true     false      false      (StartRecording; waiting for a synced start)
//   capturing   true     true       false      (the player's start report)
//   stopping    false    true       false      (StopRecording; waiting for a synced stop)
//   finishing   false    false      false      (the player's end report, then idle)
//   cancelled   false    false      true       (blocks and reports still arriving are ignored)
//
// The manager also keeps the player preference mRecordInputChannel inside the current audio
// device's input pairs whenever the device changes; a change of the device during a take
// cancels the take and deletes its file.
//
// Everything runs on the GUI thread, except the input levels (written by the audio side, read
// by the meter: relaxed atomics, meters only). Nothing here needs a player: the recorder's
// tests post the commands themselves.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/RecordQuantization.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TAudioFile;
class TSongPartsContext;

// The quantisation modes (TQuantizationMode) come from TRecordQuantization.
class TRecordManager : public TDocumentNode, public TRecordQuantization {
public:
  // One block of recorded audio on its way from the audio thread to the document: one or two
  // channels of `frames` floats at the engine's full scale (+-32768), owned by the buffer, and
  // the block's sequence number. Made wherever the audio side likes (it may keep a pool of
  // them); released on the GUI thread once written.
  class TRecordAudioBuffer : public TReferenceCountable {
  public:
    static constexpr int kMaxChannels = 2;

    // Takes the arrays; `right` is null for a mono block. Each holds at least `frames` floats.
    TRecordAudioBuffer(std::unique_ptr<float[]> left, std::unique_ptr<float[]> right, int frames,
                       int sequenceNumber);
    // A block of silence of that many channels (1 or 2) and frames, to be filled.
    static TPtr<TRecordAudioBuffer> Create(int channels, int frames, int sequenceNumber);
    ~TRecordAudioBuffer() override;

    int ChannelCount() const { return mChannelCount; }
    float* ChannelData(int channel) const { return mChannels[channel].get(); }
    int FrameCount() const { return mFrames; }
    int SequenceNumber() const { return mSequenceNumber; }

    // Writes the channels through the file's float-frame writer; false when the writer throws
    // a TReadableException (disk full, file closed...).
    bool Write(TAudioFile& file) const;

  private:
    std::unique_ptr<float[]> mChannels[kMaxChannels];
    int mChannelCount = 0;
    int mFrames = 0;
    int mSequenceNumber = -1;
  };

  // What the audio side measures of the input for the recorder's meter.
  static constexpr int kInputLevelCount = 6;

  TRecordManager();
  ~TRecordManager() override;

  // The track whose device chain processes the input while recording; -1 for none. Saved and
  // recorded for undo.
  TObservableBaseType<int> mLinkedTrackIndex{-1};

  // ---- run-time state (neither saved nor undone), for the recorder window and the player.
  // Read them; only the manager's functions change the four flags.
  TObservableBaseType<bool> mRecorderOpen{false};
  // A take is being captured (set by the player's start and end reports).
  TObservableBaseType<bool> mRecording{false};
  // The user asked to record (start pressed, not stopped yet); the player follows it.
  TObservableBaseType<bool> mRecordingStarted{false};
  // The take was cancelled: nothing is loaded afterwards.
  TObservableBaseType<bool> mRecordingCancelled{false};
  // Written by the player: lines until a synchronised start or stop (0 at once, -1 the song
  // must be started first), and the line span of synchronised takes (1 when not synchronised).
  TObservableBaseType<int> mLinesUntilStartOrStop{0};
  TObservableBaseType<int> mSyncSpan{64};
  // Frames written to the file in this take.
  TObservableBaseType<int> mRecordedFrames{0};

  // ---- the recorder's operations
  // The recorder's choice of the track whose chain processes the input (-1 "No FX"); a track
  // chosen becomes the song's selected track too.
  void SetLinkedTrackIndex(int index);
  // Cancels a started or captured take (deleting its file) when the recorder closes or the
  // document is replaced, then sets the flag.
  void SetRecorderOpen(bool open);
  // True when the recorder is open, the audio device is open with a recording input device
  // of at least one input pair, and no synchronised start or stop is pending.
  bool CanToggleRecording() const;
  // Opens the take's temporary file and raises the started flag; on failure shows "Failed to
  // create a temporary sample file. Recording was aborted." and changes no flag. Nothing while
  // a take is started or captured.
  void StartRecording();
  // Lowers the started flag; the player finishes the take and reports its end.
  void StopRecording();
  // Ends the take without loading it; with deleteFile its temporary file goes too.
  void CancelRecording(bool deleteFile);
  bool IsTakeActive() const { return mRecordingStarted.Value() || mRecording.Value(); }

  // ---- the player's reports (the commands call them on the GUI role)
  // The real start (true) or end (false) of the take; the end loads the take.
  void SetRecording(bool recording);
  void WriteRecordBuffer(const TRecordAudioBuffer& buffer);

  // The temporary file of the current take (its Path() names it); null between takes.
  TAudioFile* RecordFile() const { return mpRecordFile.Get(); }
  int LastWrittenBlockNumber() const { return mLastBlockNumber; }

  // ---- the input meter: written by the audio side, read and cleared by the recorder.
  float InputLevel(int index) const { return mInputLevels[index].load(std::memory_order_relaxed); }
  void SetInputLevel(int index, float level) { mInputLevels[index].store(level, std::memory_order_relaxed); }
  bool InputClipped() const { return mInputClip.load(std::memory_order_relaxed) != 0; }
  void SetInputClipped(bool clipped) { mInputClip.store(clipped ? 1 : 0, std::memory_order_relaxed); }
  void ClearInputLevels();

  // The input channel rule: -1 becomes 0 when the device has pairs, a channel below the pair
  // count stays, any other becomes the last pair.
  static int ClampInputChannel(int channel, int pairCount);

private:
  TSongPartsContext* Song() const;
  // Lets the audio role run what was sent to it, then runs this role's queue, so that no block
  // of the take is still on its way.
  static void FlushTakeCommands();
  void CloseRecordFile();
  void DeleteRecordFile();
  void FinishTake();
  // Asks whether to keep a copy of the file elsewhere, without a modal loop where the box can
  // show so; on yes moves or copies it to the path that the save dialog gives, once the user
  // chose there. A file to be moved belongs to the offer: it is deleted when it was not moved.
  static void OfferBackup(const TString& source, const char16_t* text, bool move);
  void OnAudioDeviceChanged(TObservable* sender, int code);

  // The channel remembered across a device change; -1 for none.
  int mRememberedInputChannel = -1;
  int mLastBlockNumber = -1;
  std::atomic<float> mInputLevels[kInputLevelCount] = {};
  std::atomic<uint8_t> mInputClip{0};
  TPtr<TAudioFile> mpRecordFile;
};
