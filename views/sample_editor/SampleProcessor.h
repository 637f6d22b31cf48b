#pragma once

// TSampleProcessor: the object behind every editing command of the sample editor. It works on
// the song's selected sample and, for range operations, on that sample's selection, which the
// wave view shows. Every operation runs through one flow (ProcessSample): a busy cursor and an
// undo maneuver for the call, the whole sample selected when nothing is, a snapshot of the
// data before, the operation, quantisation back to the sample's depth, the overview rebuilt, a
// snapshot after, both in one action record, and status texts on the way:
//
//   processor->ProcessSample(TSampleProcessor::kReverse);
//   // "Generating undo data...", "Processing sample...", "Reversing Sample...", "Done.", "Done."
//
// Range operations change the buffer in place; whole-sample operations replace it and hold the
// song's command queues meanwhile, after stopping a load on the FILE thread. With undo off in
// the editor preferences no snapshots are taken, except for whole-sample edits that could not
// be rebuilt otherwise (slice markers, a paste into an empty sample).
//
// The selection and the selected channel come from song files and undo: every operation clamps
// them to the buffer, and channel 1 of a mono sample means its only channel. An operation that
// throws leaves the data as the snapshot before it found it, records nothing and shows the
// exception's text as an error. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/values/Range.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class TKorvaneSong;
class TRestorableState;
class TSample;
class TSampleWaveView;

class TSampleProcessor : public TReferenceCountable {
public:
  // The numbers are what the key bindings, menus and dialogs pass.
  enum TOperation : int {
    kDeleteSelection = 0,
    kCut = 1,
    kCopy = 2,
    kCopyIntoNewSample = 3,
    kCopyIntoNewInstrument = 4,
    kPaste = 5,
    kTrim = 6,
    kReverse = 7,
    kCrossReverse = 8,
    kCrossFade = 9,
    kNormalize = 10,
    kDcAdjust = 11,
    kUnassigned = 12,
    kFadeOut = 13,
    kFadeOutLogarithmic = 14,
    kFadeIn = 15,
    kFadeInLogarithmic = 16,
    kSmooth = 17,
    kProcessDeviceChain = 18,
    kMute = 19,
    kInvert = 20,
    kSwapStereoChannels = 21,
    kCrossFadeLoop = 22,
    kInsertSilence = 23,
    kOperationCount = 24,
  };
  enum TSnapshotKind : int { kNoSnapshot = 0, kRangeSnapshot = 1, kWholeSampleSnapshot = 2 };
  struct TOperationInfo {
    // The undo step's name; null for kinds that name no step.
    const char16_t* mUndoName;
    TSnapshotKind mSnapshot;
    bool mQuantize;
    // The data is left at 32 bits, unquantised.
    bool mLeavesFloatData;
    // Null until the operation exists: such a kind is refused.
    void (TSampleProcessor::*mRun)();
  };
  // The kind's entry; that of kUnassigned for a kind out of range.
  static const TOperationInfo& Operation(int kind);
  static bool IsRangeKind(int kind);
  static bool IsWholeSampleKind(int kind);

  TSampleProcessor(TSampleWaveView* waveView, TKorvaneSong* song);
  ~TSampleProcessor() override;

  void ProcessSample(int kind);
  // Gives the sample a new empty buffer as one undoable step, named "New Sample NN"; false
  // (the out-of-memory status shown) when the buffer could not be had.
  bool CreateNewSample(TSample& sample, unsigned frames, unsigned channels, int bits, int rate);

  // ---- steps of the flow
  // Without a proper selection the whole sample and both channels; paste and insert silence
  // keep a cursor.
  void SelectWholeSampleIfNoSelection(int kind);
  // Whole-sample edits that take snapshots even with undo off.
  static bool IsUndoDataForced(const TSample* sample, int kind);
  // Frames first..last (inclusive) of every channel onto the grid of the sample's depth, by
  // truncation toward zero; 32-bit data is left alone.
  static void QuantizeToBitDepth(TSample& sample, TIntRange frames);

  // ---- in-place range operations: on the selected sample's selection and channel
  void Reverse();
  void CrossReverse();
  void CrossFade();
  void Normalize();
  void DcAdjust();
  void FadeOut();
  void FadeOutLogarithmic();
  void FadeIn();
  void FadeInLogarithmic();
  void Smooth();
  void Mute();
  void Invert();
  void SwapStereoChannels();
  void CrossFadeLoop();

  // The clipboard files copies went to (their paths), with the sample copied into each.
  std::unordered_map<std::u16string, TPtr<TSample>>& ClipboardSamples() { return mClipboardSamples; }

private:
  // What an operation works on: the selection clamped to the buffer, and the channels.
  struct TTarget {
    TSample* mSample = nullptr;
    int64_t mStart = 0;
    int64_t mEnd = 0;
    int mFirstChannel = 0;
    int mLastChannel = -1;
    int64_t Length() const { return mEnd - mStart; }
  };
  TTarget Target() const;
  void RunRangeKind(TSample& sample, int kind, int instrument, int sampleIndex);
  void RunWholeSampleKind(TSample& sample, int kind, int instrument, int sampleIndex);
  // Runs the kind's operation; on an exception puts the data back from the snapshot taken
  // before and shows the error. False when it threw.
  bool RunGuarded(TSample& sample, int kind, const TPtr<TRestorableState>& before);
  void Fade(bool fadeIn, bool logarithmic);
  void InvalidateWaveView() const;

  TWeakPtr<TSampleWaveView> mWaveView;
  TPtr<TKorvaneSong> mSong;
  std::unordered_map<std::u16string, TPtr<TSample>> mClipboardSamples;
};
