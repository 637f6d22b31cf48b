#pragma once

// TSample: one sample of an instrument's sample generator: the playback properties the voices
// read (volume, panning, pitch, new-note action, interpolation, loop, beat sync, mute group),
// its keyzone, its slice markers, indices into the generator's modulation sets and effect
// chains, the sample editor's view state, and its audio data in a shared buffer
// (SampleBuffers.h). The data travels through documents and undo as a file reference:
// mFileName is empty, "//File:" + path (the data equals that file) or "//Temp:" + path (the
// program wrote the data to a temporary file of the song). A sample that an undo state holds
// whole (its removal, or its instrument's, and the insertion that brings it in) and whose data
// its reference would not give back exactly goes into the state with its buffer instead,
// shared, by reference: the song's undo chain keeps it with that step (TKeptSampleData), the
// state names it by a "//Kept:" reference, and undo or redo takes the very buffer again and
// puts the sample's own reference back.
//
// Data: one float array per channel at full scale ±32768, with a zero guard value before and
// two after the data. A master buffer owns its arrays; an alias buffer shows the stretch of the
// generator's first sample (the master of a sliced instrument) between two slice markers. The
// overview keeps the minimum and maximum of every block of 256 frames per channel as 16-bit
// values, saturated at the ends of that range.
//
// The loop range is kept inside the data (1 <= mLoopEnd <= frames, mLoopStart <= frames) and
// the view-state setters keep the view inside it; the other members are stored as read.
//
// Documents, undo and the view state live on the GUI thread; buffers are shared with the audio
// side through their reference counts, and the last release elsewhere deletes them on the GUI
// thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Date.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"
#include "model/InstrumentTypes.h"
#include "model/devices/PresetDocumentNode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TApplicationClipboard;
class TFilterDeviceContainer;
class TInstrumentSampleGenerator;
class TKorvaneInstrument;
class TOverviewBufferChangedObservable;
class TAudioFile;
class TSampleBufferChangedObservable;
class TSampleFilterDeviceChain;
class TSampleModulationSet;
class TSampleSliceMarker;
class TSampleSliceMarkerList;
class TSampleSplitMapping;

// A sample's own reference (its data file, or none) where an undo state names its data by
// another one: what undo or redo puts back once the sample holds that data again.
struct TStandInReference {
  TString mFileName;
  TDate mDate = TDate::Unset();
  TDayTime mDayTime;
};

class TSample : public TPresetDocumentNode {
public:
  class TBuffer;
  class TMasterBuffer;
  class TAliasBuffer;

  // More frames than this are never allocated.
  static constexpr unsigned kMaximumFrameCount = 1073741823u;
  // Frames per overview block.
  static constexpr int kOverviewBlockSize = 256;

  TSample();
  ~TSample() override;

  // ---- preset slots: the presets of a sample are sample files
  TPresetKind PresetKind() const override;
  // "Clear Sample": every saved member back at its default.
  void ResetToDefaults() override;
  // Only inside a song: through the file handler / the sample file writer, with this sample
  // selected for the duration.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  void OnModified() override;
  // A document's loop and view are clamped into the data the sample holds.
  void OnAfterLoading(bool succeeded) override;
  // Written into an undo state, a sample whose reference does not give its data back names the
  // data kept by reference instead; its own reference is back once it is written.
  void OnBeforeSaving() override;
  void OnAfterSaving(bool succeeded) override;

  // ---- queries
  TKorvaneInstrument* GetInstrument() const;
  TInstrumentSampleGenerator* GetSampleGenerator() const;
  bool IsInPrehearInstrument() const;
  bool IsInMetronomeInstrument() const;
  // Null for an index outside the generator's list.
  TSampleModulationSet* GetModulationSet() const;
  TSampleFilterDeviceChain* GetDeviceChain() const;
  bool IsAlias() const { return mIsAlias.Value(); }
  bool IsSliced() const;
  bool HasSampleData() const;
  // The application's clipboard of samples; null when none is registered.
  TApplicationClipboard* GetSampleClipboard() const;
  // The nearest zero crossing around the frame, within the range; the frame itself when
  // there is none.
  int FindZeroCrossing(int frame, int range) const;
  // The lines that beat sync suggests at 80 BPM; -1 when the sample is empty or too short or
  // long to count in beats.
  int SuggestedBeatSyncLines(int linesPerBeat) const;
  // The transposition that plays the sample in mBeatSyncLines lines of `frameLength` engine
  // frames at C-4; false outside ±120 semitones or for an empty sample.
  bool BeatSyncToTranspose(int frameLength, int engineRate, int& transpose, int& finetune) const;

  // ---- undoable operations
  // "Copy Sample": everything saved, but never the source's alias flag.
  void CopyFrom(TSample& other);
  // "Copy Sample Properties": the playback properties only.
  void CopyPropertiesFrom(TSample& other);

  // ---- view state (no undo step of its own)
  void SetDisplayStart(int start);
  void SetDisplayLength(int length);
  void SetDisplayRange(int start, int end);
  void SetSelectionStart(int start);
  void SetSelectionEnd(int end);
  void SetSelectionRange(int start, int end);
  void SetSelectedChannel(int channel);
  void SetVZoomFactor(float factor);
  void ResetDisplayAndSelection();
  void ClampDisplayAndSelection();
  void ClampLoopRange();

  // ---- data
  // A new master buffer; false (the old buffer kept) for more than kMaximumFrameCount frames,
  // more than two channels or memory that cannot be had. 0 frames give an empty buffer.
  bool CreateSampleBuffer(unsigned frames, unsigned channels, int bits, int rate);
  // Stops a running read into this sample (the prehear read for the prehear sample, else the
  // running load) and gives it an empty buffer, releasing its data.
  void Clear();
  TBuffer& Buffer() const { return *mpBuffer; }
  TPtr<TBuffer> BufferReference() const { return mpBuffer; }
  void NotifyBufferChanged();
  // A reader filled the frames [start, start + length) of the buffer: the overview of that
  // region is brought up to date on the GUI role (posted when called on another thread).
  void NotifyRegionChanged(int64_t start, int64_t length);
  void RebuildOverview();
  void UpdateOverview(int64_t start, int64_t length);
  void GetMinMax(short& minimum, short& maximum, int channel, int start, int count) const;
  const std::vector<int16_t>& OverviewMax(int channel) const { return mOverviewMax[channel & 1]; }
  const std::vector<int16_t>& OverviewMin(int channel) const { return mOverviewMin[channel & 1]; }
  // Code 3 with a fresh event per announcement (TSampleBufferChangedObservable,
  // TOverviewBufferChangedObservable).
  TSampleBufferChangedObservable& BufferChangedObservable() const { return *mpBufferChangedObservable; }
  TOverviewBufferChangedObservable& OverviewChangedObservable() const { return *mpOverviewChangedObservable; }

  // The buffer's format; the channels' data, null for a channel the buffer does not have.
  int64_t FrameCount() const;
  int ChannelCount() const;
  int BitsPerSample() const;
  int SampleRate() const;
  float* ChannelData(int channel);
  const float* ChannelData(int channel) const;
  // Reads an audio file into a new buffer; throws TReadableException with the reader's text,
  // for more than two channels and for depths other than 8, 16, 24 and 32 bits, before the old
  // data is touched. With importLoop the file's loop (its last frame inclusive) becomes the
  // sample's loop, or no loop over the whole sample.
  void LoadFromFile(const TString& path, bool importLoop);
  // An audio file decoded into a buffer of its own, apart from any sample: what LoadFromFile
  // reads, for loads that decode several files at once. DecodeFile runs on any thread and
  // throws what LoadFromFile throws for the file; TakeDecodedFile then does on the sample's
  // thread what LoadFromFile does with the frames it read.
  struct TDecodedFile {
    TPtr<TBuffer> mBuffer;
    int mLoopMode = 0;  // EAudioLoopMode of the file
    int32_t mLoopStart = 0;
    int32_t mLoopEnd = 0;
    unsigned mChannels = 0;  // of the file
    // The overview of the buffer's channels, measured with the decoding.
    std::vector<int16_t> mOverviewMax[2];
    std::vector<int16_t> mOverviewMin[2];
  };
  static TDecodedFile DecodeFile(const TString& path);
  // The same from the file's bytes in memory (the path names the file and chooses its reader):
  // for names that AudioFileReadsFromMemory accepts.
  static TDecodedFile DecodeFile(const TString& path, std::vector<uint8_t>& memory);
  // The same from bytes read in place (a stored member of an archive in memory).
  static TDecodedFile DecodeFile(const TString& path, std::span<const uint8_t> memory);
  void TakeDecodedFile(TDecodedFile decoded, bool importLoop);
  // Reads an audio file into the existing frames from `position` on, into the selected
  // channels (0 left, 1 right, else all); the buffer takes the file's format, the reference is
  // marked modified. A sample without frames stays as it is.
  void LoadFileIntoRange(int64_t position, int channelSelection, const TString& path);
  // Writes every frame of every channel as FLAC or WAV in the format of the buffer's bits;
  // with writeLoopAndMarkers the loop (last frame inclusive) and the slice markers as cue
  // points. The writers' exceptions pass through.
  void SaveToFile(const TString& path, bool asFlac, bool writeLoopAndMarkers);
  // The same file's bytes, made in memory: no disk space or folder is needed.
  void SaveToMemory(std::vector<uint8_t>& bytes, bool asFlac, bool writeLoopAndMarkers);
  void SaveRangeToFile(int64_t start, int64_t length, int channelSelection, const TString& path, bool asFlac,
                       bool writeLoopAndMarkers);
  // The same as a WAV of 32-bit floats, whatever the buffer's bits: every value as it is held,
  // also between the steps of its depth or beyond full scale (undo snapshots).
  void SaveRangeAsFloatWave(int64_t start, int64_t length, int channelSelection, const TString& path);
  // Drops the data, the markers and the reference: a running load or prehear of the sample
  // stops first, data that no file holds is written to a temporary file first (kept out of
  // undo). An alias keeps nothing of its master.
  void ClearSampleData();

  // ---- file references
  // Stores "//Temp:" + path, or "//File:" + path; an empty path clears the reference.
  // The sample's share in file linking as its instrument leaves (true) or enters (false) the
  // song, and before a take replaces its data. File links come with the sample files; until
  // then a sample holds none, and this has nothing to update.
  void UpdateFileLink(bool leaving) {}
  void SetFileReference(const TString& path, bool isTemporary);
  void ClearFileReference() { SetFileReference(TString(), false); }
  // The last-write date and time that SetFileReference stores for a path (both unset when
  // neither the file nor an archive entry exists), looked up once for many samples that
  // reference one file (an import of regions that share their files).
  struct TFileReferenceTimes {
    TDate mDate = TDate::Unset();
    TDayTime mDayTime;
  };
  static TFileReferenceTimes FileReferenceTimes(const TString& path);
  // SetFileReference with the times FileReferenceTimes gave for the (non-empty) path.
  void SetFileReference(const TString& path, bool isTemporary, const TFileReferenceTimes& times);
  // A "//File:" reference without a trailing "*" whose file (or archive entry) exists with
  // the stored date and time; an empty stored date or time is not compared.
  bool IsFileReferenceUnchanged() const;
  // For a "//Temp:" reference: clears it without recording undo and returns the path; else the
  // empty text.
  TString TakeTempFileReference();
  // mFileName without its prefix and a trailing "*"; a name without prefix as it is.
  TString GetFileReferencePath() const;
  // The reference ends with "*": the data changed since it was loaded.
  bool IsFileReferenceModified() const;
  // Appends "*" to a "//File:" reference that has none.
  void MarkFileReferenceModified();
  // For a "//File:" reference: clears it without recording undo and returns the path.
  TString TakeFileReference();
  // For a "//Temp:" reference inside a song: hands its path to the song's temporary files. The
  // song deletes only files it made itself, so a reference read from a document that points
  // elsewhere never deletes that file.
  void ReleaseTempFileReference();
  // FLAC can hold the data: a rate of 1 to 655,350 Hz and 4, 8, 16, 24 or 32 bits.
  bool IsFlacEligible() const;
  // "*.wav", then "*.flac" when the data is FLAC-eligible (above 24 bits only when allowed).
  TStringDeque SampleFilePatterns(bool allowFlacAbove24Bits) const;
  // Inside a song, writes the data to a new temporary file of the song (FLAC when eligible,
  // else WAV) and references it, unless the data has no frames or the file it references
  // still holds it unchanged. withoutUndo keeps the new reference out of the undo step. A
  // failed write clears the reference and is shown as an error.
  void EnsureBackedByFile(bool withoutUndo);

  // ---- slicing (SampleSlicing.cpp)
  // Before the first marker: the sample moves to the generator's front, the other samples go
  // and the keyzones become a drum kit.
  void PrepareForSlicing();
  // This new sample becomes the slice at its index: an alias of the master, named after it,
  // with the master's playback settings and a loop over the whole slice.
  void MakeSliceSample();
  // A slice is named after its master: "<master> (S#<index as %02X>)".
  void UpdateSliceName();

  // The position in the generator's sample list; -1 outside one. The generator keeps it.
  int SampleIndex() const { return mSampleIndex; }
  void SetSampleIndex(int index) { mSampleIndex = index; }

  TSampleSplitMapping& Mapping() const { return *mpMapping; }
  TSampleSliceMarkerList& SliceMarkers() const { return *mpSliceMarkers; }
  // Codes 2 and 3 around changes of the display range and zoom, and of the selection and the
  // selected channel.
  TObservableBang& DisplayChangedObservable() { return mDisplayChanged; }
  TObservableBang& SelectionChangedObservable() { return mSelectionChanged; }

  TObservableBaseType<TString> mName;
  TObservableBaseType<TString> mFileName;
  // The referenced file's last write when the reference was set; both unset without one.
  TObservableBaseType<TDate> mFileModificationDate{TDate::Unset()};
  TObservableBaseType<TDayTime> mFileModificationDayTime;
  // A linear gain.
  TObservableBaseType<float> mVolume{1.0f};
  TObservableBaseType<float> mPanning{0.5f};
  // Semitones and 1/128 semitones.
  TObservableBaseType<char> mTranspose{0};
  TObservableBaseType<char> mFinetune{0};
  TObservableBaseType<bool> mBeatSyncIsActive{false};
  TObservableEnum<TAudioTypes::TSampleTimeStretchMode> mBeatSyncMode{TAudioTypes::kSampleTimeStretchRepitch};
  TObservableBaseType<short> mBeatSyncLines{16};
  TObservableBaseType<bool> mOneShotTrigger{false};
  TObservableEnum<TInstrumentTypes::TSampleNewNoteAction> mNewNoteAction{
      TInstrumentTypes::kSampleNewNoteActionNoteOff};
  TObservableBaseType<bool> mOversample{false};
  TObservableEnum<TAudioTypes::TSampleInterpolationMode> mInterpolationMode{
      TAudioTypes::kSampleInterpolationCubic};
  TObservableBaseType<bool> mAutoSeek{false};
  TObservableBaseType<bool> mAutoFade{false};
  TObservableEnum<TAudioTypes::TLoopMode> mLoopMode{TAudioTypes::kLoopModeOff};
  TObservableBaseType<bool> mLoopRelease{false};
  TObservableBaseType<unsigned> mLoopStart{0};
  // One past the last looped frame.
  TObservableBaseType<unsigned> mLoopEnd{0};
  TObservableBaseType<bool> mSingleSliceTriggerEnabled{true};
  TObservableBaseType<bool> mIsAlias{false};
  // -1 for none, 0 .. 14 for the 15 groups.
  TObservableBaseType<int> mMuteGroupIndex{-1};
  TObservableBaseType<int> mModulationSetIndex{-1};
  TObservableBaseType<int> mDeviceChainIndex{-1};
  // The sample editor's view, saved but never undone.
  TObservableBaseType<int> mDisplayStart{0};
  TObservableBaseType<int> mDisplayLength{1};
  TObservableBaseType<int> mSelectionRangeStart{-1};
  TObservableBaseType<int> mSelectionRangeEnd{-1};
  TObservableEnum<TAudioTypes::TChannelMixMode> mSelectedChannel{TAudioTypes::kChannelMixLeftAndRight};
  TObservableBaseType<float> mVZoomFactor{1.0f};
  // Read from old documents only; keyzones take it as their base note.
  TObservableBaseType<char> mLegacyBaseNote{48};

private:
  // Into the file at the path, or into memory (the path then only names the file); asFloat
  // writes 32-bit floats into a WAV.
  void SaveRange(int64_t start, int64_t length, int channelSelection, const TString& path,
                 std::vector<uint8_t>* memory, bool asFlac, bool writeLoopAndMarkers, bool asFloat = false);
  // Makes a buffer the master buffer, as CreateSampleBuffer does with the one it makes (the
  // overview sized for `channels`); false when the overview's memory cannot be had.
  bool InstallSampleBuffer(const TPtr<TBuffer>& buffer, unsigned channels);
  // The overview of a decoded file's buffer, as RebuildOverview makes the sample's (any thread):
  // sized for the whole buffer first, then measured block by block ([first, last]) while the
  // frames just decoded are still in the cache.
  static void SizeDecodedOverview(TDecodedFile& decoded);
  // DecodeFile of a file opened for it; closes the file.
  static TDecodedFile DecodeOpenedFile(const TPtr<TAudioFile>& file);
  static void MeasureDecodedOverview(TDecodedFile& decoded, int64_t first, int64_t last);
  // Takes the decoded file's overview and announces it as RebuildOverview does.
  void TakeDecodedOverview(TDecodedFile& decoded);
  // Announces a change of the overview blocks [first, last].
  void NotifyOverviewBlocks(int64_t first, int64_t last);
  // ---- file references (SampleFiles.cpp)
  // Reloads the data when mFileName changes other than by a trailing "*" (undo, redo, copies).
  void OnFileNameChanged(TObservable* sender, int code);
  // Whether the reference's file or archive entry exists with the stored date and time.
  bool ReferencedFileMatches(const TString& path) const;
  void ReadFileFrames(TAudioFile& file, int64_t position, int channelSelection);

  // ---- alias upkeep (SampleAliases.cpp)
  void FollowIsAlias();
  void OnMasterMarkersChanged(TObservable* sender, int code);
  void OnMasterSingleSliceTriggerChanged(TObservable* sender, int code);
  void OnMasterBufferChanged(TObservable* sender, int code);
  void OnMasterNameChanged(TObservable* sender, int code);
  void OnSliceMarkerMoved(TObservable* sender, int code);
  // The generator's first sample when this sample is a later one of its generator; else null.
  TSample* AliasMaster() const;
  // The end marker of this slice: the next marker, or a new one at the master's end.
  TPtr<TSampleSliceMarker> SliceEndMarker(const TSample& master) const;
  void AttachAliasNotifiers(TSample& master);
  void DetachAliasNotifiers();
  void UpdateSliceEnd();
  void UpdateAliasMaster();
  void ReplaceEndMarker(const TPtr<TSampleSliceMarker>& end);
  // The display length and loop end follow a new slice length when they showed the old one.
  void FollowSliceLength(int64_t oldFrames);

  // Runs the file step with this sample selected in the song, the selection put back after;
  // false outside a song.
  template <class TAct>
  bool WithThisSampleSelected(TAct act);

  // ---- view state
  void NotifyDisplay(int code);
  void NotifySelection(int code);
  void LimitSelection();
  unsigned BufferFrames() const;

  TPtr<TSampleSliceMarkerList> mpSliceMarkers;
  TPtr<TSampleSplitMapping> mpMapping;
  TPtr<TBuffer> mpBuffer;
  std::array<std::vector<int16_t>, 2> mOverviewMax;
  std::array<std::vector<int16_t>, 2> mOverviewMin;
  TPtr<TSampleBufferChangedObservable> mpBufferChangedObservable;
  TPtr<TOverviewBufferChangedObservable> mpOverviewChangedObservable;
  TObservableBang mDisplayChanged;
  TObservableBang mSelectionChanged;
  int mSampleIndex = -1;
  bool mBatchingDisplay = false;
  // The alias's frame count before one of its markers moved; -1 when none is moving.
  int64_t mFramesBeforeMarkerMove = -1;
  // What the alias notifiers are attached to while this sample is an alias.
  TWeakPtr<TSample> mAttachedMaster;
  TPtr<TSampleSliceMarker> mAttachedStart;
  TPtr<TSampleSliceMarker> mAttachedEnd;
  // Raised while the sample sets its own reference: no reload then.
  int mReferenceUpdateDepth = 0;
  // The reference before the change being notified.
  TString mFileNameBeforeChange;
  // Whether undo or redo can only bring the data back from what the state keeps: the reference
  // does not name an unchanged file holding it.
  bool NeedsKeptDataForUndo() const;
  // For a "//Kept:" reference: takes the buffer the undo chain keeps for it; false for any
  // other reference. Throws TReadableException when the chain keeps nothing under it.
  bool TakeKeptData();
  // The own reference that a "//Kept:" one stood in for while undo read the sample whole (the
  // other members come after this one), or while the sample was written into a state.
  std::optional<TStandInReference> mPendingOwnReference;
  std::optional<TString> mReferenceWhileWritten;
  void PutOwnReferenceBack();
};
