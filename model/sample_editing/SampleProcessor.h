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
#include "base/text/String.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TActionRecord;
class TAudioClipboardHook;
class TInternalChangeScope;
class TKorvaneSong;
class TRestorableState;
class TRestoreableSampleStateBase;
class TSample;
class TSampleDisplay;
class TWeakReferenceable;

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
  // Which channel a stereo sample keeps when it becomes mono.
  enum TMonoMode : int { kMonoKeepLeft = 0, kMonoKeepRight = 1, kMonoMix = 2 };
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
  // The kind has an operation, and what it needs from the layers above is registered.
  static bool IsOperationAvailable(int kind);

  // The display may be null: the processor then edits the sample alone.
  TSampleProcessor(TSampleDisplay* display, TKorvaneSong* song);
  ~TSampleProcessor() override;

  void ProcessSample(int kind);
  // Gives the sample a new empty buffer as one undoable step, named "New Sample NN"; false
  // (the out-of-memory status shown) when the buffer could not be had.
  bool CreateNewSample(TSample& sample, unsigned frames, unsigned channels, int bits, int rate);

  // The audio clipboard, which holds the sample clipboard, has content.
  static bool SampleClipboardHasContent();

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
  // The selection through an effect device chain, by the registered render (a hook the sample
  // editor fills); the data is left at 32 bits.
  void ProcessDeviceChain();

  // ---- the sample clipboard (SampleClipboard.cpp): a WAV file on the audio clipboard.
  // Paste, Cut and the length-changing edits run inside ProcessSample, which reports what they
  // throw (a TReadableException with the text to show) and puts the sample back.
  // The selection of the affected channels (one channel: a mono file) at the sample's depth.
  void Copy();
  // Replaces the selection, inserts at a cursor, or replaces the whole sample.
  void Paste();
  // Adds (kSampleMixModeAdd) or multiplies the clipboard's values, scaled by `volume`, into the
  // sample from the selection start on, as an undo step of its own.
  void MixPaste(float volume, int mode);
  // Copy, then DeleteSelection; nothing is deleted when the copy failed.
  void Cut();

  // ---- copies into a sample of its own (SampleCopies.cpp), through a temporary file of the
  // song that the new sample refers to; no snapshots: undo drops the data with the reference.
  // The selection into the first sample without data from the selected one on, or a sample
  // appended to the instrument; the sample selection stays.
  void CopyIntoNewSample();
  // The selection into the selected sample of the first empty instrument from the selected one
  // on, or of an instrument appended; a last instrument filled gets an empty one after it.
  void CopyIntoNewInstrument();
  // The source name without trailing white space and digits, "#" in front unless it has one or
  // is empty, then " " and the counter plus one as "%.2d"; the counter goes up.
  static TString CopyName(const TString& source, TObservableBaseType<int>& counter);

  // ---- format, volume and drawing (SampleFormatOperations.cpp, SampleVolumeOperations.cpp)
  // The selected sample in another channel layout, rate and depth as the step "Adjust Sample
  // Type"; loop, view state and slice markers follow the new time base. The same format still
  // gives the sample a new buffer and a step.
  void AdjustSampleType(int channels, int bitDepth, int sampleRate, int monoMode);
  // The value rounded down (towards minus infinity) to the step of the depth, clamped.
  static float RequantizeDown(float value, int bitDepth);
  // The selection of the selected channels times the gain ("Adjust Volume"); the sample then
  // counts as a 32-bit one.
  void AdjustVolume(float gain);
  // A straight line from startValue at startFrame towards endValue over the frames to endFrame
  // (inclusive) of the channel ("Draw in Sample"), on the grid of the sample's depth.
  void DrawInSample(int channel, int startFrame, int endFrame, float startValue, float endValue);

  // ---- length-changing edits (SampleLengthOperations.cpp)
  void DeleteSelection();
  // Keeps only the selection; one channel of a stereo sample gives a mono sample.
  void Trim();
  // Silent frames before the selection start, as an undo step of its own ("Insert Silence");
  // 0 or fewer frames change nothing.
  void InsertSilence(int frames);
  // The processor's kind: as many silent frames as the selection holds, inside the step the
  // processor opened; a cursor inserts nothing.
  void InsertSilenceOfSelection();

  // The clipboard files this processor's copies wrote, with the sample each was copied from.
  // Only a file listed here is ever deleted by the editor.
  std::unordered_map<std::u16string, TWeakPtr<TSample>>& ClipboardSamples() { return mClipboardSamples; }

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

  // ---- steps the operations share
  static void ShowStatus(const char16_t* text, int severity = 0);
  static bool UndoInSampleEditor();
  // A scope in which changes leave no undo step, while undo is off in the sample editor; empty
  // while it is on.
  std::optional<TInternalChangeScope> UnrecordedWithoutUndo() const;
  // The audio clipboard; null without clipboards.
  static TAudioClipboardHook* SampleClipboard();
  static bool HasSelectionOrCursor(const TSample& sample);
  static bool HasProperSelection(const TSample& sample);
  // A snapshot of the frames the operation changes, with the view state as it is now.
  static TPtr<TRestoreableSampleStateBase> TakeRangeSnapshot(TKorvaneSong& song, const TSample& sample,
                                                             int instrument, int sampleIndex);
  static TPtr<TRestoreableSampleStateBase> TakeWholeSnapshot(TKorvaneSong& song, int instrument, int sampleIndex);
  // Sets the snapshot before the edit as the record's undo state; false when it failed (the
  // state showed why): the edit could not be undone and must not run.
  static bool SetUndoSnapshot(TActionRecord& record, const TPtr<TRestoreableSampleStateBase>& before);
  // Shows that undo data is made, then sets the whole sample's snapshot as the record's undo
  // state; the snapshot, or null when it failed.
  TPtr<TRestoreableSampleStateBase> RecordWholeUndoState(TActionRecord& record, int instrument,
                                                         int sampleIndex) const;
  // Sets the snapshot after the edit as the record's redo state, an empty one where it failed (a
  // redo without data must not empty the sample; undo still works), and adds the record to the
  // song.
  void AddEditRecord(const TPtr<TActionRecord>& record, const TPtr<TRestoreableSampleStateBase>& after) const;
  // What every edit does to the sample once its data changed.
  static void FinishEdit(TSample& sample, int bits);
  static void AbortSampleLoading();
  // Not mergeable, placeholders expanded.
  void NameManeuver(const char16_t* name) const;

  // ---- the length-changing edits' pieces (SampleLengthOperations.cpp)
  // One zero-filled float array per channel of a result.
  using TWorkingArrays = std::vector<std::vector<float>>;
  // Throws TOutOfMemoryException for more frames than a sample holds or memory not had.
  static TWorkingArrays NewWorkingArrays(int channels, int64_t frames);
  // The arrays become the sample's data: a new buffer of their frames and channels at the
  // sample's rate (throws TOutOfMemoryException, the old buffer kept), or the existing one.
  static void InstallWorkingArrays(TSample& sample, const TWorkingArrays& arrays, int bits, bool newBuffer);
  // The loop after frames start .. end were replaced by end - start + delta frames.
  static void MoveLoopForInsert(TSample& sample, int64_t start, int64_t end, int64_t delta);
  // The view an edit keeps across its new buffer.
  struct TViewRecall {
    int mDisplayStart;
    int mDisplayLength;
    int mChannel;
    float mVerticalZoom;
  };
  static TViewRecall RecallView(const TSample& sample);
  static void RestoreView(TSample& sample, const TViewRecall& view);
  void RunRangeKind(TSample& sample, int kind, int instrument, int sampleIndex);
  void RunWholeSampleKind(TSample& sample, int kind, int instrument, int sampleIndex);
  // Runs the kind's operation; on an exception puts the data back from the snapshot taken
  // before and shows the error. False when it threw.
  bool RunGuarded(TSample& sample, int kind, const TPtr<TRestorableState>& before);
  void Fade(bool fadeIn, bool logarithmic);
  void InvalidateWaveView() const;
  // The display while its object lives; null without one.
  TSampleDisplay* Display() const;
  // The whole sample at vertical zoom 1, through the display when there is one.
  void ShowWholeSample(TSample& sample) const;
  // The channel argument of the sample's file writers for the target.
  static int ChannelSelection(const TTarget& target);
  // The copies' steps: the path of the written file (empty after a failure, which was shown),
  // the load with the reference and the source's properties, the loop reset.
  TString WriteSelectionToTempFile();
  bool LoadCopy(TSample& target, TSample& source, const TString& path);
  static void FinishCopy(TSample& copy);
  // Copy's work; false when the file could not be written or published.
  bool CopySelection();
  void PasteWholeSample(TSample& sample, const TString& clipboardPath, const TString& copyPath);
  void PasteIntoSelection(TSample& sample, const TString& copyPath);
  // Inserts without a step of its own; throws TOutOfMemoryException with the sample unchanged.
  void InsertSilenceFrames(int frames);

  TSampleDisplay* mDisplay = nullptr;
  TWeakPtr<TWeakReferenceable> mDisplayObject;
  TPtr<TKorvaneSong> mSong;
  std::unordered_map<std::u16string, TWeakPtr<TSample>> mClipboardSamples;
};
