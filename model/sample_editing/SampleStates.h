#pragma once

// The sample editor's undo snapshots of sample data. Every sample operation takes one state
// before it runs and one after it; undo restores the first, redo the second. A state captures
// the whole sample or one frame range of it, with the sample's selection, display range and
// selected channel, and addresses the sample by instrument and sample index in the song, never
// by pointer, so that a state written to the undo file and read back restores the same sample.
//
// Where the data lives:
//   - a whole-sample state: always in a file (empty reference: the sample had no data);
//   - a range state of fewer than 262144 values (channels × frames): one byte bag per channel
//     of the sample, whichever channel was selected, raw 32-bit floats in frame order;
//   - a larger range state: a file holding only the selected channels.
// Files are FLAC when the rate (1 … 655350 Hz) and depth (4, 8, 16, 24, 32 bits) allow it, else
// WAV, and live in the undo chain's temporary folder, which removes them when it goes. Data
// that its depth cannot write exactly (values between the steps of its 8, 16, 24 or 32 bits,
// a negative zero, or any 4-bit data) goes to a WAV of 32-bit floats, and the state keeps the
// depth to give back to the sample: undo restores every bit within -32768 … 32767, what the file
// readers give back (only the in-memory bags hold values beyond).
//
// The indices, the channel and the file reference come back from undo files, so a restore
// trusts none of them: indices that name nothing, and files outside the chain's folder, are
// refused with the restore error status; a channel other than 0 or 1 means both; ranges are
// clamped by the sample. GUI thread only.

#include "base/values/Range.h"
#include "document/DocumentList.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "document/RestorableState.h"
#include "model/AudioTypes.h"

class TDocumentByteBag;
class TKorvaneSong;
class TSample;

// Registers the creation functions of the three kinds under their class names, so that states
// in an undo file can be made again. Part of the views' start-up.
void RegisterSampleEditorRestorableStates();

// A state that restores nothing, for operations that change no data on one side.
class TVoidRestoreableSampleState : public TRestorableState {
public:
  TVoidRestoreableSampleState();
  void Restore(TDocumentNode* root) override;
};

class TRestoreableSampleStateBase : public TRestorableState {
public:
  // The sample's values below this count stay in memory.
  static constexpr int kMaximumByteBagValues = 262143;

  // False when the capture could not write its data file (the error status was shown): such a
  // state must not go into an action record, as restoring it would lose data.
  bool Succeeded() const { return !mFailed; }

  TObservableBaseType<int> mInstrumentIndex{-1};
  TObservableBaseType<int> mSampleIndex{-1};
  TObservableBaseType<TString> mSampleDataFileRef;
  TPtr<TDocumentList<TDocumentByteBag>> mpSampleDataBags;
  TObservableBaseType<TIntRange> mProcessingRange;
  TObservableBaseType<TIntRange> mSelectionRange;
  TObservableBaseType<TIntRange> mDisplayRange;
  TObservableEnum<TAudioTypes::TChannelMixMode> mSelectedChannel{TAudioTypes::kChannelMixLeft};
  // The sample's depth where the data file holds floats instead; 0: the file's own depth.
  TObservableBaseType<int> mBitsPerSample{0};

protected:
  TRestoreableSampleStateBase(TUndoChain* chain, int instrumentIndex, int sampleIndex);
  ~TRestoreableSampleStateBase() override;

  // The sample at the stored indices of the song, or null (also for a root that is no song).
  TSample* LocateSample(TDocumentNode* root) const;
  // A path in the chain's folder for the sample's data, ".flac" or ".wav" as its format allows;
  // sets asFlac. Empty without a folder.
  TString NewDataFilePath(const TSample& sample, bool& asFlac);
  // The data file, when it names a file directly inside the root's undo folder; else empty.
  TString CheckedDataFilePath(TDocumentNode* root) const;
  // Writes frames [start, end) of the selected channels to a new file of the chain's folder,
  // exactly (see above), and references it; throws TReadableException.
  void WriteDataFile(TSample& sample, int64_t start, int64_t end, int channelSelection);
  // After the data file was read into the sample: the depth it had, where the file held floats.
  void RestoreDepth(TSample& sample) const;
  // The stored display range, selection and channel into the sample.
  void RestoreViewState(TSample& sample) const;
  void MarkFailed() { mFailed = true; }

private:
  void RegisterMembers();
  bool mFailed = false;
};

// The whole sample.
class TRestoreableSampleState : public TRestoreableSampleStateBase {
public:
  TRestoreableSampleState();
  TRestoreableSampleState(TKorvaneSong* song, int instrumentIndex, int sampleIndex);
  void Restore(TDocumentNode* root) override;
};

// The frames [start, end) of the processing range.
class TRestoreableSampleRangeState : public TRestoreableSampleStateBase {
public:
  TRestoreableSampleRangeState();
  TRestoreableSampleRangeState(TKorvaneSong* song, int instrumentIndex, int sampleIndex, TIntRange processingRange,
                               TIntRange selectionRange, TIntRange displayRange, int selectedChannel);
  void Restore(TDocumentNode* root) override;
};
