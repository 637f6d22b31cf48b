// A sample's audio files: reading a file into a new buffer and writing the buffer, and the
// state of its file reference.

#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Date.h"
#include "document/DocumentRoot.h"
#include "document/FileBasedChain.h"
#include "document/UndoChain.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"
#include "formats/audio/WaveFile.h"
#include "formats/zip/ZipArchive.h"
#include "model/SongContext.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int kSampleFileErrorSeverity = 2;

// The sample format written for a buffer depth: WAV keeps 8 bits unsigned and 32 bits as
// floats, FLAC takes signed integers of at most 24 bits (common decoders refuse 32-bit FLAC
// files). Depths between the standard ones (a 12-bit recording) are written in the next wider
// format, so that they still save.
ESampleFormat SampleFileFormatOfBits(int bits, bool asFlac) {
  if (bits <= 8) {
    return asFlac ? kSampleFormatSigned8 : kSampleFormatUnsigned8;
  }
  if (bits <= 16) {
    return kSampleFormatInt16;
  }
  if (bits <= 24) {
    return kSampleFormatInt24;
  }
  return asFlac ? kSampleFormatInt24 : kSampleFormatFloat32;
}

// FLAC holds at most 24 bits: a deeper sample's own file is a float WAV, which keeps it whole.
constexpr int kDeepestFlacBackingBits = 24;

const char16_t kSampleFileReferencePrefix[] = u"//File:";
// What an undo state holds in place of a reference that would not give the data back: the key
// of the data its undo chain keeps.
const char16_t kSampleKeptReferencePrefix[] = u"//Kept:";

}  // namespace

// The data of a sample as an undo state holds it: the buffer itself, shared by reference
// (nothing writes into the buffer of a sample that left the song, and the steps that edit a
// buffer in place after an insertion are undone before undo reaches back to it), and the
// reference the sample had, which comes back with the data.
class TKeptSampleData : public TReferenceCountable {
public:
  TKeptSampleData(const TPtr<TSample::TBuffer>& buffer, const TStandInReference& own)
      : mBuffer(buffer), mOwn(own) {}
  // The buffer dies on the GUI thread, as every sample buffer does.
  bool DeleteInGuiThread() const override { return true; }

  const TPtr<TSample::TBuffer> mBuffer;
  const TStandInReference mOwn;
};

int64_t TSample::FrameCount() const { return mpBuffer->NumberOfFrames(); }

int TSample::ChannelCount() const { return static_cast<int>(mpBuffer->NumberOfChannels()); }

int TSample::BitsPerSample() const { return mpBuffer->BitsPerSample(); }

int TSample::SampleRate() const { return mpBuffer->SampleRate(); }

float* TSample::ChannelData(int channel) {
  return channel >= 0 ? mpBuffer->ChannelData(static_cast<unsigned>(channel)) : nullptr;
}

const float* TSample::ChannelData(int channel) const {
  return channel >= 0 ? static_cast<const TBuffer&>(*mpBuffer).ChannelData(static_cast<unsigned>(channel)) : nullptr;
}

// ---- references

namespace {

const char16_t kSampleTempReferencePrefix[] = u"//Temp:";

// The last-write date and time of a file, or of an archive entry for a path through a song or
// instrument file; false (both unset) when neither exists.
bool ReferencedFileTimes(const TString& path, TDate& date, TDayTime& time) {
  date = TDate::Unset();
  time = TDayTime();
  const TFile file(path);
  if (file.Exists()) {
    const std::time_t stamp = static_cast<std::time_t>(file.ModificationTime());
    date = TDate(stamp);
    time = TDayTime(stamp);
    return true;
  }
  const TFileHandlerHook* files = TFileHandlerHook::Instance();
  if (!files || !files->IsPathInsideDocumentArchive(path)) {
    return false;
  }
  try {
    TZipArchive archive(files->DocumentArchiveOfPath(path));
    if (!TFile(archive.Path()).Exists() || !archive.Open(TZipArchive::kModeRead)) {
      return false;
    }
    const int entry = archive.FindEntry(files->ArchiveEntryOfPath(path));
    if (entry < 0) {
      archive.Close(true);
      return false;
    }
    const TZipEntryInfo info = archive.EntryInfo(entry);
    archive.Close(true);
    date = TDate(info.mYear, info.mMonth, info.mDay);
    time = TDayTime(info.mHour, info.mMinute, info.mSecond);
    return true;
  } catch (const TReadableException&) {
    date = TDate::Unset();
    time = TDayTime();
    return false;
  }
}

// Raises the sample's count of its own reference changes for the scope.
class TReferenceUpdateScope {
public:
  explicit TReferenceUpdateScope(int& depth) : mDepth(depth) { ++mDepth; }
  ~TReferenceUpdateScope() { --mDepth; }
  TReferenceUpdateScope(const TReferenceUpdateScope&) = delete;
  TReferenceUpdateScope& operator=(const TReferenceUpdateScope&) = delete;

private:
  int& mDepth;
};

TString WithoutModifiedMark(const TString& reference) {
  return reference.EndsWithChar(u'*') ? reference.SubString(0, reference.Length() - 1) : reference;
}

// The channels of a selection: 0 the left, 1 the right, anything else all.
std::vector<int> SelectedSampleChannels(int selection, int channels) {
  if ((selection == 0 || selection == 1) && selection < channels) {
    return {selection};
  }
  std::vector<int> all;
  for (int channel = 0; channel < channels; ++channel) {
    all.push_back(channel);
  }
  return all;
}

// Moves frames position .. position + frames of the buffer's selected channels between the
// buffer and the stream, in blocks of the stream's size.
void TransferSampleFileBlocks(TSample::TBuffer& buffer, const std::vector<int>& channels, int64_t position,
                              int64_t frames, TAudioStream& stream,
                              void (TAudioStream::*transfer)(const TChannelBufferSet&, int)) {
  const int block = std::max(1, stream.PreferredBlockSize());
  std::vector<float*> pointers(channels.size());
  for (int64_t done = 0; done < frames;) {
    const int count = static_cast<int>(std::min<int64_t>(block, frames - done));
    for (std::size_t c = 0; c < channels.size(); ++c) {
      pointers[c] = buffer.ChannelData(static_cast<unsigned>(channels[c])) + position + done;
    }
    (stream.*transfer)(TChannelBufferSet{pointers.data(), static_cast<int>(pointers.size())}, count);
    done += count;
  }
}

}  // namespace

TSample::TFileReferenceTimes TSample::FileReferenceTimes(const TString& path) {
  TFileReferenceTimes times;
  ReferencedFileTimes(path, times.mDate, times.mDayTime);
  return times;
}

void TSample::SetFileReference(const TString& path, bool isTemporary) {
  if (path.IsEmpty()) {
    SetFileReference(path, isTemporary, TFileReferenceTimes());
  } else {
    // The file's (or the archive entry's) last write; both stay unset when neither exists.
    SetFileReference(path, isTemporary, FileReferenceTimes(path));
  }
}

void TSample::SetFileReference(const TString& path, bool isTemporary, const TFileReferenceTimes& times) {
  const TReferenceUpdateScope own(mReferenceUpdateDepth);
  if (path.IsEmpty()) {
    mFileName = TString();
    mFileModificationDate = TDate::Unset();
    mFileModificationDayTime = TDayTime();
    return;
  }
  mFileName = TString(isTemporary ? kSampleTempReferencePrefix : kSampleFileReferencePrefix) + path;
  mFileModificationDate = times.mDate;
  mFileModificationDayTime = times.mDayTime;
}

bool TSample::ReferencedFileMatches(const TString& path) const {
  TDate date;
  TDayTime time;
  if (!ReferencedFileTimes(path, date, time)) {
    return false;
  }
  const TDate storedDate = mFileModificationDate.Value();
  const TDayTime storedTime = mFileModificationDayTime.Value();
  return (!storedDate.IsSet() || storedDate == date) && (!storedTime.IsSet() || storedTime == time);
}

bool TSample::IsFileReferenceUnchanged() const {
  const TString& reference = mFileName.Value();
  if (!reference.StartsWith(TString(kSampleFileReferencePrefix)) || reference.EndsWithChar(u'*')) {
    return false;
  }
  return ReferencedFileMatches(GetFileReferencePath());
}

void TSample::OnFileNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange) {
    mFileNameBeforeChange = mFileName.Value();
    return;
  }
  if (code != TObservable::kDidChange) {
    return;
  }
  const TString before = std::exchange(mFileNameBeforeChange, TString());
  if (mReferenceUpdateDepth != 0) {
    return;
  }
  if (OwningSongContext(*this)) {
    if (GetDocumentRoot()->IsLoading()) {
      return;
    }
  } else if (const TKorvaneInstrument* instrument = GetInstrument(); instrument && instrument->IsLoading()) {
    return;
  }
  // A sample read as part of a document gets its data from the document's reader; one that undo
  // or redo brings back as a whole has only its reference to get it from.
  if ((IsLoading() && !IsInUndoRedo()) || WithoutModifiedMark(before) == WithoutModifiedMark(mFileName.Value())) {
    return;
  }
  const TString path = GetFileReferencePath();
  try {
    if (mFileName.Value().IsEmpty()) {
      ClearSampleData();
      return;
    }
    if (TakeKeptData()) {
      return;
    }
    // Only the data comes from the reference: what the reading of a file sets of the sample
    // (its name, its loop, the beat-sync lines it guesses from the length) stays as the sample
    // had it, so that redo of a step that referenced a file gives back what the step made.
    const TString name = mName.Value();
    const unsigned loopStart = mLoopStart.Value();
    const unsigned loopEnd = mLoopEnd.Value();
    const int loopMode = mLoopMode.Value();
    const bool loopRelease = mLoopRelease.Value();
    const short beatSyncLines = mBeatSyncLines.Value();
    TFileHandlerHook* files = TFileHandlerHook::Instance();
    if (!files || !files->LoadSampleSynchronously(ExtractDirectory(path), ExtractFileName(path), *this)) {
      throw TReadableException(TString(u"Sample loading failed!"));
    }
    const TReferenceUpdateScope own(mReferenceUpdateDepth);
    mName = name;
    mLoopStart = loopStart;
    mLoopEnd = loopEnd;
    mLoopMode.SetValue(loopMode);
    mLoopRelease = loopRelease;
    mBeatSyncLines = beatSyncLines;
    ClampLoopRange();
  } catch (const TReadableException& exception) {
    // The data that the reference no longer names goes; the loss is logged with the path.
    WriteLogEntry(TString(u"Sample"), exception.Message() + TString(u" ") + path);
    const TReferenceUpdateScope own(mReferenceUpdateDepth);
    ClearSampleData();
  }
}

bool TSample::NeedsKeptDataForUndo() const {
  return !IsAlias() && FrameCount() > 0 && (mpBuffer->FormatChanged() || !IsFileReferenceUnchanged());
}

void TSample::OnBeforeSaving() {
  TPresetDocumentNode::OnBeforeSaving();
  TDocumentRoot* root = GetDocumentRoot();
  if (!root || !root->IsCapturingState() || !NeedsKeptDataForUndo()) {
    return;
  }
  const TStandInReference own{mFileName.Value(), mFileModificationDate.Value(), mFileModificationDayTime.Value()};
  const uint64_t key = root->UndoChain().FileChain().KeepObject(new TKeptSampleData(mpBuffer, own));
  // Silently: for the state alone, which is written now; nobody hears of it.
  mReferenceWhileWritten = own.mFileName;
  mFileName.SetValueSilently(TString(kSampleKeptReferencePrefix) + UInt64ToString(key));
}

void TSample::OnAfterSaving(bool succeeded) {
  if (mReferenceWhileWritten) {
    mFileName.SetValueSilently(*mReferenceWhileWritten);
    mReferenceWhileWritten.reset();
  }
  TPresetDocumentNode::OnAfterSaving(succeeded);
}

bool TSample::TakeKeptData() {
  const TString prefix(kSampleKeptReferencePrefix);
  const TString& reference = mFileName.Value();
  if (!reference.StartsWith(prefix)) {
    return false;
  }
  uint64_t key = 0;
  for (int at = prefix.Length(); at < reference.Length() && key < UINT64_MAX / 10; ++at) {
    const char16_t digit = reference[at];
    key = digit >= u'0' && digit <= u'9' ? key * 10 + static_cast<uint64_t>(digit - u'0') : 0;
  }
  const TDocumentRoot* root = GetDocumentRoot();
  const auto* kept =
      static_cast<const TKeptSampleData*>(root && key != 0 ? root->UndoChain().FileChain().FindKeptObject(key) : nullptr);
  if (!kept || !InstallSampleBuffer(kept->mBuffer, kept->mBuffer->NumberOfChannels())) {
    throw TReadableException(TString(u"Sample loading failed!"));
  }
  RebuildOverview();
  // Undo restores the other members after this one when it reads the sample whole.
  mPendingOwnReference = kept->mOwn;
  if (!IsLoading()) {
    PutOwnReferenceBack();
  }
  return true;
}

void TSample::PutOwnReferenceBack() {
  if (!mPendingOwnReference) {
    return;
  }
  // The data taken is the data of the sample's own reference as it was.
  const TStandInReference own = *std::exchange(mPendingOwnReference, std::nullopt);
  const TReferenceUpdateScope unreloaded(mReferenceUpdateDepth);
  TDocumentRoot* song = OwningSongContext(*this) ? GetDocumentRoot() : nullptr;
  const auto put = [&] {
    mFileName = own.mFileName;
    mFileModificationDate = own.mDate;
    mFileModificationDayTime = own.mDayTime;
  };
  if (song) {
    const TInternalChangeScope unrecorded(song);
    put();
  } else {
    put();
  }
}

// ---- reading and writing

void TSample::ReadFileFrames(TAudioFile& file, int64_t position, int channelSelection) {
  const int64_t frames = std::min<int64_t>(file.FrameCount(), FrameCount() - position);
  TransferSampleFileBlocks(*mpBuffer, SelectedSampleChannels(channelSelection, ChannelCount()), position, frames,
                           *file.Stream(), &TAudioStream::ReadFloatFrames);
}

namespace {

// The frames a decoded file's buffer starts with; it doubles from there as frames arrive.
constexpr unsigned kFirstDecodedSampleFrames = 1u << 18;

// Opens a file for reading and refuses what a sample cannot hold, before anything changes.
TPtr<TAudioFile> OpenSampleFile(const TString& path, const TFileMemory& memory = {}) {
  TPtr<TAudioFile> file;
  TString errorText;
  if (!OpenAudioFileForReading(path, file, errorText, memory)) {
    throw TReadableException(errorText);
  }
  if (file->Channels() > 2) {
    throw TReadableException(
        ExpandProductPlaceholders(TString(u"Unsupported sample file. Maximum supported channel count is 2.")));
  }
  const int bits = file->BitsPerSample();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw TReadableException(ExpandProductPlaceholders(
        TString(u"Unsupported sample file. Only 8, 16, 24 and 32 bit samples are supported.")));
  }
  return file;
}

}  // namespace

TSample::TDecodedFile TSample::DecodeFile(const TString& path) { return DecodeOpenedFile(OpenSampleFile(path)); }

TSample::TDecodedFile TSample::DecodeFile(const TString& path, std::vector<uint8_t>& memory) {
  return DecodeOpenedFile(OpenSampleFile(path, TFileMemory{&memory, {}, false}));
}

TSample::TDecodedFile TSample::DecodeFile(const TString& path, std::span<const uint8_t> memory) {
  return DecodeOpenedFile(OpenSampleFile(path, TFileMemory{nullptr, memory, true}));
}

TSample::TDecodedFile TSample::DecodeOpenedFile(const TPtr<TAudioFile>& file) {
  if (file->FrameCount() < 0 || file->FrameCount() > kMaximumFrameCount) {
    throw TOutOfMemoryException();
  }
  // The count the file states; a reader whose data ends before it lowers it as it meets the
  // end (a FLAC header may state more than its frames hold).
  auto frames = static_cast<unsigned>(file->FrameCount());
  const auto channels = static_cast<unsigned>(file->Channels());
  TDecodedFile decoded;
  decoded.mChannels = channels;
  if (frames > 0 && channels > 0) {
    TAudioStream& stream = *file->Stream();
    const auto block = static_cast<unsigned>(std::max(1, stream.PreferredBlockSize()));
    // The buffer grows with the frames read, up to the stated count: frames that the file does
    // not hold cost no memory.
    unsigned capacity = std::min(frames, std::max(kFirstDecodedSampleFrames, block));
    TMasterBuffer* master = nullptr;
    try {
      master = new TMasterBuffer(capacity, channels, file->BitsPerSample(), file->SampleRate(),
                                 TMasterBuffer::TUncleared{});
    } catch (const std::bad_alloc&) {
      throw TOutOfMemoryException();
    }
    decoded.mBuffer = TPtr<TBuffer>(master);
    const auto sizeOverview = [&decoded](unsigned count) {
      for (unsigned channel = 0; channel < std::min(decoded.mChannels, 2u); ++channel) {
        const std::size_t entries = count / kOverviewBlockSize + 1;
        decoded.mOverviewMax[channel].resize(entries, 0);
        decoded.mOverviewMin[channel].resize(entries, 0);
      }
    };
    SizeDecodedOverview(decoded);
    const std::vector<int> selected = SelectedSampleChannels(-1, static_cast<int>(channels));
    std::vector<float*> pointers(selected.size());
    // The overview blocks below `measured` are measured from the frames read so far.
    int64_t measured = 0;
    unsigned done = 0;
    while (done < frames) {
      const unsigned count = std::min(block, frames - done);
      if (count > capacity - done) {
        capacity = static_cast<unsigned>(
            std::min<uint64_t>(frames, std::max<uint64_t>(uint64_t(capacity) * 2, uint64_t(done) + count)));
        master->Resize(capacity);
        sizeOverview(capacity);
      }
      for (std::size_t c = 0; c < selected.size(); ++c) {
        pointers[c] = master->ChannelData(static_cast<unsigned>(selected[c])) + done;
      }
      // Every frame is written: the readers give zeros for what they cannot decode.
      stream.ReadFloatFrames(TChannelBufferSet{pointers.data(), static_cast<int>(pointers.size())},
                             static_cast<int>(count));
      done += count;
      frames = static_cast<unsigned>(std::clamp<int64_t>(file->FrameCount(), 0, frames));
      done = std::min(done, frames);
      const int64_t complete = done / kOverviewBlockSize;
      if (complete > measured) {
        MeasureDecodedOverview(decoded, measured, complete - 1);
        measured = complete;
      }
    }
    if (frames == 0) {
      decoded.mBuffer = TPtr<TBuffer>(new TMasterBuffer());
      for (unsigned channel = 0; channel < 2; ++channel) {
        decoded.mOverviewMax[channel].clear();
        decoded.mOverviewMin[channel].clear();
      }
    } else {
      if (frames < capacity) {
        master->Resize(frames);
        sizeOverview(frames);
      }
      // The last block ends before the final frame: measured again now that the end is known.
      const int64_t last = frames / kOverviewBlockSize;
      MeasureDecodedOverview(decoded, std::clamp<int64_t>(last - 1, 0, measured), last);
    }
  } else {
    decoded.mBuffer = TPtr<TBuffer>(new TMasterBuffer());
  }
  decoded.mLoopMode = static_cast<int>(file->LoopMode());
  decoded.mLoopStart = file->LoopStart();
  decoded.mLoopEnd = file->LoopEnd();
  file->Close();
  return decoded;
}

void TSample::TakeDecodedFile(TDecodedFile decoded, bool importLoop) {
  if (!InstallSampleBuffer(decoded.mBuffer, decoded.mChannels)) {
    throw TOutOfMemoryException();
  }
  if (importLoop) {
    if (decoded.mLoopMode != kAudioLoopNone) {
      mLoopMode.SetValue(decoded.mLoopMode);
      mLoopRelease = false;
      mLoopEnd = static_cast<unsigned>(std::max<int32_t>(decoded.mLoopEnd, -1) + 1);
      mLoopStart = static_cast<unsigned>(std::max<int32_t>(decoded.mLoopStart, 0));
      ClampLoopRange();
    } else {
      mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
      mLoopRelease = false;
      mLoopStart = 0;
      mLoopEnd = static_cast<unsigned>(FrameCount());
    }
  }
  TakeDecodedOverview(decoded);
}

void TSample::LoadFromFile(const TString& path, bool importLoop) { TakeDecodedFile(DecodeFile(path), importLoop); }

void TSample::LoadFileIntoRange(int64_t position, int channelSelection, const TString& path) {
  const TPtr<TAudioFile> file = OpenSampleFile(path);
  if (FrameCount() == 0 || position < 0 || position >= FrameCount()) {
    return;
  }
  ReadFileFrames(*file, position, channelSelection);
  mpBuffer->SetFormat(file->BitsPerSample(), file->SampleRate());
  file->Close();
  MarkFileReferenceModified();
  UpdateOverview(position, file->FrameCount());
}

void TSample::SaveToFile(const TString& path, bool asFlac, bool writeLoopAndMarkers) {
  SaveRangeToFile(0, FrameCount(), -1, path, asFlac, writeLoopAndMarkers);
}

void TSample::SaveToMemory(std::vector<uint8_t>& bytes, bool asFlac, bool writeLoopAndMarkers) {
  SaveRange(0, FrameCount(), -1, TString(asFlac ? u"Sample.flac" : u"Sample.wav"), &bytes, asFlac,
            writeLoopAndMarkers);
}

void TSample::SaveRangeToFile(int64_t start, int64_t length, int channelSelection, const TString& path, bool asFlac,
                              bool writeLoopAndMarkers) {
  SaveRange(start, length, channelSelection, path, nullptr, asFlac, writeLoopAndMarkers);
}

void TSample::SaveRangeAsFloatWave(int64_t start, int64_t length, int channelSelection, const TString& path) {
  SaveRange(start, length, channelSelection, path, nullptr, false, false, true);
}

void TSample::SaveRange(int64_t start, int64_t length, int channelSelection, const TString& path,
                        std::vector<uint8_t>* memory, bool asFlac, bool writeLoopAndMarkers, bool asFloat) {
  start = std::clamp<int64_t>(start, 0, FrameCount());
  length = std::clamp<int64_t>(length, 0, FrameCount() - start);
  TPtr<TAudioFile> file;
  if (asFlac && !asFloat) {
    file = new TFlacFile();
  } else {
    file = new TWaveFile();
  }
  if (writeLoopAndMarkers) {
    const int64_t loopStart = static_cast<int64_t>(mLoopStart.Value()) - start;
    const int64_t loopEnd = std::max<int64_t>(0, static_cast<int64_t>(mLoopEnd.Value()) - start - 1);
    file->SetLoop(static_cast<EAudioLoopMode>(mLoopMode.Value()), static_cast<int32_t>(loopStart >= 1 ? loopStart : 0),
                  static_cast<int32_t>(loopEnd));
    std::vector<int64_t> cues;
    for (int i = 0; i < mpSliceMarkers->Count(); ++i) {
      cues.push_back(static_cast<int64_t>(mpSliceMarkers->At(i)->mSamplePosition.Value()));
    }
    file->SetMarkers(cues);
  }
  const std::vector<int> channels = SelectedSampleChannels(channelSelection, ChannelCount());
  file->SetMemory(memory);
  file->Create(path, mpBuffer->SampleRate(),
               asFloat ? kSampleFormatFloat32 : SampleFileFormatOfBits(mpBuffer->BitsPerSample(), asFlac),
               static_cast<int>(channels.size()));
  TransferSampleFileBlocks(*mpBuffer, channels, start, length, *file->Stream(), &TAudioStream::WriteFloatFrames);
  file->Close();
}

void TSample::ClearSampleData() {
  if (TFileHandlerHook* files = TFileHandlerHook::Instance()) {
    if (IsInPrehearInstrument()) {
      files->AbortSamplePrehearing();
    } else {
      files->AbortSampleLoading();
    }
  }
  const TQueueFlushHold hold(CurrentThreadRole());
  if (!IsAlias()) {
    EnsureBackedByFile(true);
  }
  mpSliceMarkers->DeleteAllMarkers(false);
  // An alias keeps nothing of its master: its own empty buffer and no master notifiers.
  DetachAliasNotifiers();
  CreateSampleBuffer(0, 0, 16, 44100);
  ClearFileReference();
  SetSelectedPreset(TString(u"Init"), TString(u"User Library"));
  if (TKorvaneInstrument* instrument = GetInstrument()) {
    instrument->UpdateActiveGeneratorTab();
  }
}

// ---- FLAC eligibility and backing files

bool TSample::IsFlacEligible() const {
  // The rates and depths libFLAC's encoder accepts.
  constexpr int kMaximumFlacRate = 655350;
  const int rate = mpBuffer->SampleRate();
  const int bits = mpBuffer->BitsPerSample();
  return rate >= 1 && rate <= kMaximumFlacRate && (bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

TStringDeque TSample::SampleFilePatterns(bool allowFlacAbove24Bits) const {
  TStringDeque patterns{TString(u"*.wav")};
  if (IsFlacEligible() && (allowFlacAbove24Bits || mpBuffer->BitsPerSample() <= 24)) {
    patterns.push_back(TString(u"*.flac"));
  }
  return patterns;
}

void TSample::EnsureBackedByFile(bool withoutUndo) {
  if (FrameCount() == 0) {
    return;
  }
  const TString path = GetFileReferencePath();
  if (!path.IsEmpty() && !mpBuffer->FormatChanged() && !IsFileReferenceModified() && ReferencedFileMatches(path)) {
    return;
  }
  TSongContext* song = OwningSongContext(*this);
  if (!song) {
    return;
  }
  const bool asFlac = IsFlacEligible() && mpBuffer->BitsPerSample() <= kDeepestFlacBackingBits;
  const TString target = song->NewTempSampleRefPath(TString(asFlac ? u".flac" : u".wav"));
  const auto write = [&] {
    try {
      SaveToFile(target, asFlac, false);
      mpBuffer->ClearFormatChanged();
      SetFileReference(target, true);
    } catch (const TReadableException& exception) {
      ClearFileReference();
      ShowStatusMessage(exception.Message(), kSampleFileErrorSeverity);
    }
  };
  if (withoutUndo) {
    const TInternalChangeScope unrecorded(GetDocumentRoot());
    write();
  } else {
    write();
  }
}
