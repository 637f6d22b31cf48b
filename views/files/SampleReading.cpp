/*
 * Fills the buffer of a job's sample from a decoded audio file, from an entry of a song or
 * instrument archive, or from headerless bytes. Both readers follow one order: create the buffer,
 * begin, loop over blocks with a progress step after each but the last, finish, then set the loop.
 * Progress steps also pace the loading thread and end a read by throwing, which the reader turns
 * into a status text and false. The job carries the last shown percentage and the clocks from step
 * to step. On the GUI thread the steps neither sleep nor look for an abort.
 */
#include "views/files/SampleReading.h"

#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ProcessorCounts.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/FileHandlerHook.h"
#include "views/files/FileHandlerCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The prehear note starts once this much audio is read, and the read stays at most this far
// ahead of the playback.
constexpr int64_t kPrehearLeadMilliseconds = 200;
constexpr int kReadingStartPauseMilliseconds = 5;
constexpr float kThrottleWorkMilliseconds = 5.0f;
constexpr int kThrottleLongestPauseMilliseconds = 80;
constexpr int64_t kRawProgressFrames = 32768;

bool IsMetronomeSample(const TSample& sample) { return sample.IsInMetronomeInstrument(); }
bool IsOrdinarySample(const TSample& sample) {
  return !sample.IsInPrehearInstrument() && !sample.IsInMetronomeInstrument();
}
bool IsPrehearRunning(const TSampleLoadJob& job) {
  return job.mCounters->mRunningPrehears.load(std::memory_order_acquire) != 0;
}

// Truncates to whole milliseconds: 32768 frames at 44100 Hz give 743. A rate of 0 gives 0 instead
// of a division by zero.
int64_t FramesToMilliseconds(int64_t frames, int rate) { return rate > 0 ? frames * 1000 / rate : 0; }

// The percentage of `part` in `whole`, clamped and truncated; 0 for an empty whole.
int ReadingPercent(int64_t part, int64_t whole) {
  if (whole <= 0) {
    return 0;
  }
  return static_cast<int>(std::clamp<int64_t>(part * 100 / whole, 0, 100));
}

TString PercentText(int percent) { return IntToString(percent); }

// The sample's name in the progress texts.
TString NamedProgress(const char16_t* withName, const char16_t* withoutName, const TSample& sample, int percent) {
  const TString name = sample.mName.Value();
  if (name.IsEmpty()) {
    return FormatWithString(TString(withoutName), PercentText(percent));
  }
  return FormatWithStrings2(TString(withName), name, PercentText(percent));
}

// Shows the percentage when it changed since the last one shown.
void ShowPercent(TSampleLoadJob& job, int percent, const TString& text) {
  if (AssignIfChanged(job.mLastPercent, percent)) {
    ShowStatusMessage(text, 0);
  }
}

void ShowLoadingPercent(TSampleLoadJob& job, int percent, bool untitledName) {
  const TSample& sample = *job.mSample;
  if (untitledName && sample.mName.Value().IsEmpty()) {
    ShowPercent(job, percent,
                FormatWithStrings2(TString(u"Loading Sample: '%s' (%s%) - Hit 'Escape' to cancel..."),
                                   TString(u"Untitled"), PercentText(percent)));
    return;
  }
  ShowPercent(job, percent,
              NamedProgress(u"Loading Sample: '%s' (%s%) - Hit 'Escape' to cancel...",
                            u"Loading a Sample (%s%) - Hit 'Escape' to cancel...", sample, percent));
}

void PostPrehearTrigger(TSampleLoadJob& job) {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostCommand(
        kThreadRoleAudio, new TFileHandlerTriggerPrehearSampleCommand(job.mCounters, job.mPreviewNotes, -1,
                                                                      job.mSample->SampleIndex(), 0));
  }
  // The clock restarts even when there is no communicator to post to, because ReportSampleProgress
  // measures the playback position from this moment.
  job.mPrehearClock.Restart();
}

double EngineSampleRate(const TSampleLoadJob& job) {
  const TEngineTiming* engine = job.mTiming.Open();
  return engine ? engine->SampleRate() : 44100.0;
}

// A failure of a read: the cancellation message, or the text as a status (information for the
// prehear sample, error otherwise).
void ReportReadFailure(TSampleLoadJob& job, const TString& text) {
  ShowStatusMessage(text, job.mSample->IsInPrehearInstrument() ? 0 : 2);
}

// The entry of a song or instrument archive, read into memory when its readers read memory (no
// file is written and read back, so neither a full disk nor an unwritable temporary folder
// keeps it from loading), else extracted under a unique name and deleted when the read ends.
class TExtractedSampleFile {
public:
  // A read from memory leaves mPath naming a file this class never wrote, so the deletion is
  // limited to entries extracted to disk.
  ~TExtractedSampleFile() {
    if (!mInMemory && !mPath.IsEmpty() && FileExists(mPath)) {
      TFile(mPath).Delete();
    }
  }
  void Extract(TSampleLoadJob& job, const TString& path) {
    const TFileHandlerHook* files = job.mFiles.Open();
    const TString archivePath = files ? files->DocumentArchiveOfPath(path) : path;
    TString entryName = files ? files->ArchiveEntryOfPath(path) : path;
    entryName.ReplaceAll(TString(u"\\"), TString(u"/"));
    TZipArchive archive(archivePath);
    bool opened = false;
    try {
      opened = archive.Open(TZipArchive::kModeRead);
    } catch (const TReadableException&) {
      opened = false;
    }
    if (!opened) {
      throw TReadableException(FormatWithString(TString(u"Failed to open the zip archive '%s'."), archivePath));
    }
    const int entry = archive.FindEntry(entryName);
    if (entry < 0) {
      archive.Close(true);
      throw TReadableException(
          FormatWithStrings2(TString(u"The sample '%s' in '%s' does no longer exist!"), entryName, archivePath));
    }
    ShowStatusMessage(TString(u"Extracting the sample file from the zip archive..."), 0);
    // The stored name never reaches a path: a unique name with the entry's extension only.
    TString extension(u".");
    extension += ExtractFileExtension(ExtractFileName(entryName));
    if (extension == TString(u".")) {
      extension = TString();
    }
    // Both must hold: the unpacked size is within the limit, and files of this extension can be
    // read from memory. The name 'Sample' merely carries the extension into the question.
    if (archive.EntryInfo(entry).mUncompressedSize <= kMostArchiveSampleMemberBytesInMemory &&
        AudioFileReadsFromMemory(TString(u"Sample") + extension)) {
      bool read = false;
      try {
        read = ReadArchiveEntryIntoMemory(archive, entry, mBytes);
      } catch (const TReadableException&) {
      }
      archive.Close(true);
      if (!read) {
        FailExtraction();
      }
      mInMemory = true;
      mPath = UniqueTempFilePath(TemporaryDirectory(), extension);
      return;
    }
    TDirectory folder = TemporaryDirectory();
    folder.Append(TString(job.mSample->IsInPrehearInstrument() ? u"TempZipPrehearSamples" : u"TempZipSamples"));
    if (!folder.Exists()) {
      folder.Create(true);
    }
    // mPath is stored before the first byte is written, so the destructor finds and removes what a
    // failed extraction left behind.
    mPath = UniqueTempFilePath(folder, extension);
    if (!ExtractEntryTo(archive, entry, mPath)) {
      archive.Close(true);
      FailExtraction();
    }
    archive.Close(true);
  }
  const TString& Path() const { return mPath; }
  // The entry's bytes when it is read from memory, else null.
  std::vector<uint8_t>* Memory() { return mInMemory ? &mBytes : nullptr; }

private:
  [[noreturn]] static void FailExtraction() {
    throw TReadableException(TString(u"There was an error while extracting a sample file!\nPlease make sure there "
                                     u"is enough disk space available on your system drive."));
  }
  // Turns thrown errors and refused opens alike into false, so that Extract can close the archive
  // before it throws. The entry is opened ahead of the file, so an entry that can't be opened
  // leaves no empty file behind.
  static bool ExtractEntryTo(TZipArchive& archive, int entry, const TString& target) {
    try {
      TFile file(target);
      if (!archive.OpenEntry(entry) || !file.Open(TFile::kModeWrite)) {
        return false;
      }
      std::vector<uint8_t> buffer(65536);
      while (const std::size_t count = archive.ReadEntry(buffer.data(), buffer.size())) {
        file.WriteExactly(buffer.data(), count);
      }
      file.Close();
      return archive.CloseEntry(TString()) == TZipArchive::kCloseEntryComplete;
    } catch (const std::exception&) {
      return false;
    }
  }

  TString mPath;
  std::vector<uint8_t> mBytes;
  bool mInMemory = false;
};

}  // namespace

// ---- progress steps

void BeginSampleReading(TSampleLoadJob& job) {
  // Both readers call this after creating the buffer and before the first block. Looping stays off
  // while the buffer fills; the readers set the final mode and range after the last block.
  TSample& sample = *job.mSample;
  sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  sample.mLoopRelease = false;
  if (!sample.IsInPrehearInstrument()) {
    job.mCounters->mReadingStarted.store(1, std::memory_order_release);
  }
  if (job.mWavImportPrefs && job.mWavImportPrefs->mAutoGuessBeatSync.Value()) {
    const TEngineTiming* engine = job.mTiming.Open();
    const int lines = sample.SuggestedBeatSyncLines(engine ? engine->CurrentLinesPerBeat() : 4);
    if (lines > 0) {
      sample.mBeatSyncLines = static_cast<short>(lines);
    }
  }
  if (CurrentThreadRole() != kThreadRoleGui) {
    SampleLoadSleep(kReadingStartPauseMilliseconds);
  }
}

// Called after each block except the last, with framesRead counting that block too. On the GUI
// thread it shows the percentage and returns; the region notices skipped there are made up for by
// the overview rebuild in FinishSampleReading.
void ReportSampleProgress(TSampleLoadJob& job, int64_t framesRead, int64_t blockSize) {
  TSample& sample = *job.mSample;
  const int rate = sample.Buffer().SampleRate();
  const int64_t totalMs = FramesToMilliseconds(sample.FrameCount(), rate);
  const int64_t loadedMs = FramesToMilliseconds(framesRead, rate);
  if (CurrentThreadRole() == kThreadRoleGui) {
    ShowPercent(job, ReadingPercent(loadedMs, totalMs),
                NamedProgress(u"Loading Sample: '%s' (%s%) - Hit 'Escape' to cancel...",
                              u"Loading a Sample (%s%) - Hit 'Escape' to cancel...", sample,
                              ReadingPercent(loadedMs, totalMs)));
    return;
  }
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->ProcessCommands();
  }
  if (sample.IsInPrehearInstrument()) {
    const int64_t beforeMs = FramesToMilliseconds(framesRead - blockSize, rate);
    int64_t playbackMs = 0;
    bool ended = false;
    if (loadedMs < kPrehearLeadMilliseconds) {
      // Until the lead is read there is no note to follow, so the pause is half the time the block
      // takes to play. With 4096 frames, an engine at 44100 and a file at 22050, that is 4096 /
      // 44.1 / 0.5 / 2, cut to 92 ms.
      const double engineFramesPerMs = EngineSampleRate(job) / 1000.0;
      const double rateFactor = rate / 44100.0;
      SampleLoadSleep(static_cast<int>(blockSize / engineFramesPerMs / rateFactor / 2.0));
    } else {
      // True in the one step that crosses the lead. With 4096-frame blocks at 44100 Hz the steps
      // reach 92, 185 and 278 ms, so the third starts the note.
      if (beforeMs < kPrehearLeadMilliseconds) {
        PostPrehearTrigger(job);
      }
      playbackMs = static_cast<int64_t>(job.mPrehearClock.ElapsedMilliseconds());
      // Holds the read back to the lead: with 1000 ms loaded and 300 ms played, it sleeps 500 ms.
      if (loadedMs - playbackMs - kPrehearLeadMilliseconds > 0) {
        SampleLoadSleep(static_cast<int>(loadedMs - playbackMs - kPrehearLeadMilliseconds));
      }
      // The note's end stops the read, and so does an engine that can't be opened. The 1 ms
      // condition normally keeps the step that posted the trigger from taking a note not yet
      // started for one that has ended.
      const TEnginePreviewNotes* engine = job.mPreviewNotes.Open();
      ended = playbackMs >= 1 && !(engine && engine->IsNotePlaying(job.mCounters->mPrehearTrack.load(),
                                                                      job.mCounters->mPrehearColumn.load()));
    }
    // Checked after the sleep, so an abort requested during the pause takes effect in this step.
    // An ended note takes the same exit as a cancellation.
    if (job.IsAbortRequested() || ended) {
      throw TAbortSampleReadingException();
    }
    const int percent = ReadingPercent(playbackMs, totalMs);
    ShowPercent(job, percent,
                NamedProgress(u"Prehearing sample: '%s' (%s%) - Hit 'Escape' to cancel...",
                              u"Prehearing a sample: (%s%) - Hit 'Escape' to cancel...", sample, percent));
    return;
  }
  // The metronome sample leaves before the abort check, the region notice and the throttle, so it
  // loads without progress texts or pauses between blocks.
  if (IsMetronomeSample(sample)) {
    return;
  }
  job.ThrowIfAbortRequested();
  // The readers pass only full blocks here, so the range is the block just read: 8192 frames read
  // in blocks of 4096 give start 4096 and length 4096.
  sample.NotifyRegionChanged(std::max<int64_t>(framesRead - blockSize, 0), std::min(blockSize, framesRead));
  if (!IsPrehearRunning(job)) {
    ShowLoadingPercent(job, ReadingPercent(loadedMs, totalMs), true);
  }
  const float elapsed = job.mThrottleClock.ElapsedMilliseconds();
  if (elapsed >= kThrottleWorkMilliseconds) {
    // Twice the working time is divided among the processors, then held within 1 to 80 ms: 20 ms
    // of work gives 40 ms with one processor and 5 ms with eight, while 5 ms of work with sixteen
    // is cut to 0 and raised to 1.
    const int processors = std::max(ProcessorCounts().mLogicalProcessors, 1);
    SampleLoadSleep(std::min(kThrottleLongestPauseMilliseconds,
                                 std::max(1, static_cast<int>(elapsed * 2.0f / static_cast<float>(processors)))));
    job.mThrottleClock.Restart();
  } else {
    SampleLoadSleep(0);
  }
}

// Takes the place of ReportSampleProgress for the last block, whose length it derives again: 10000
// frames in blocks of 4096 leave 1808, starting at 8192. An exact multiple leaves remainder 0,
// which means one full block.
void FinishSampleReading(TSampleLoadJob& job, int64_t totalFrames, int64_t blockSize) {
  TSample& sample = *job.mSample;
  if (CurrentThreadRole() != kThreadRoleGui) {
    const int64_t remainder = blockSize > 0 ? totalFrames % blockSize : 0;
    const int64_t last = remainder == 0 ? blockSize : remainder;
    if (sample.IsInPrehearInstrument()) {
      // A sample too short for an earlier step to reach the lead gets its note here, once all of
      // it is read.
      if (FramesToMilliseconds(totalFrames - last, sample.Buffer().SampleRate()) <= kPrehearLeadMilliseconds) {
        PostPrehearTrigger(job);
      }
    } else {
      sample.NotifyRegionChanged(std::max<int64_t>(totalFrames - last, 0), std::min(last, totalFrames));
    }
  } else if (!sample.IsInPrehearInstrument()) {
    // Reads on the GUI thread sent no region notices, so the whole overview is built once at the
    // end.
    sample.RebuildOverview();
  }
  if (sample.IsInPrehearInstrument()) {
    ShowStatusMessage(TString(u"Finished sample preview."), 0);
  }
}

void ReportSampleReadingCanceled(TSampleLoadJob& job) {
  ShowStatusMessage(TString(job.mSample->IsInPrehearInstrument() ? u"Sample prehearing was canceled."
                                                                  : u"Sample loading was canceled."),
                    0);
}

// ---- the readers

bool ReadSampleByType(TSampleLoadJob& job) {
  switch (job.mSampleFileType) {
    case 0:
      return ReadSampleFile(job);
    case 1:
      return ReadRawSampleFile(job);
    case 2: {
      TString path = job.mFolder.Path();
      path += job.mFileName;
      return job.mImportHook && job.mImportHook(path);
    }
    default:
      return false;
  }
}

// Works in stages: extraction, opening, format checks, buffer creation, the block loop and the
// loop points. Aborts and readable errors end in the handlers at the bottom, which show their text
// and go on to close the file.
bool ReadSampleFile(TSampleLoadJob& job) {
  TSample& sample = *job.mSample;
  const bool prehear = sample.IsInPrehearInstrument();
  // Decided once for the early messages; the check before the block loop asks again, since a
  // prehear may have started while the file was being opened.
  const bool talks = prehear || (IsOrdinarySample(sample) && !IsPrehearRunning(job));
  TString path = job.mFolder.Path();
  path += job.mFileName;
  // Declared before `file`, hence destroyed after it, so this scope gives up its reader before the
  // temporary file is deleted.
  TExtractedSampleFile extracted;
  TPtr<TAudioFile> file;
  try {
    const TFileHandlerHook* files = job.mFiles.Open();
    if (files && files->IsPathInsideDocumentArchive(path)) {
      extracted.Extract(job, path);
      path = extracted.Path();
    }
    if (talks) {
      ShowStatusMessage(TString(u"Attempting to load a sample file..."), 0);
    }
    TString errorText;
    if (!OpenAudioFileForReading(path, file, errorText, extracted.Memory())) {
      file = nullptr;
      throw TReadableException(errorText);
    }
    const int64_t frames = file->FrameCount();
    const int channels = file->Channels();
    const int bits = file->BitsPerSample();
    if (frames < 1) {
      throw TReadableException(TString(u"The given audio file is empty."));
    }
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      throw TReadableException(
          TString(u"Unsupported audio file formats: only 8, 16, 24 and 32 bit samples are currently supported."));
    }
    if (!prehear && channels > 2) {
      ShowStatusMessage(FormatWithString(TString(u"Surround audio file formats are currently not supported: Will only "
                                                 u"load the first %s channels from the file."),
                                         IntToString(2)),
                        1);
    }
    if (talks) {
      ShowStatusMessage(TString(u"Allocating memory for the new sample file..."), 0);
    }
    const int sampleChannels = std::min(channels, 2);
    // The limit is tested before the count is narrowed to unsigned. Too many frames and a failed
    // allocation raise the same exception.
    if (frames > TSample::kMaximumFrameCount ||
        !sample.CreateSampleBuffer(static_cast<unsigned>(frames), static_cast<unsigned>(sampleChannels), bits,
                                   file->SampleRate())) {
      throw TOutOfMemoryException();
    }
    job.mBuffer = sample.BufferReference();
    std::vector<float> scratch;
    // The stream delivers all channels of the file, so the third and later ones need somewhere to
    // go. They share this one buffer and overwrite each other; mono and stereo files leave it
    // empty.
    if (channels > 2) {
      scratch.resize(static_cast<std::size_t>(frames));
    }
    if (prehear) {
      job.mLastPercent = 0;
      ShowStatusMessage(NamedProgress(u"Prehearing sample: '%s' (%s%) - Hit 'Escape' to cancel...",
                                      u"Prehearing a sample: (%s%) - Hit 'Escape' to cancel...", sample, 0),
                        0);
    } else if (IsOrdinarySample(sample) && !IsPrehearRunning(job)) {
      job.mLastPercent = 0;
      ShowStatusMessage(NamedProgress(u"Loading Sample: '%s' (%s%) - Hit 'Escape' to cancel...",
                                      u"Loading a Sample (%s%) - Hit 'Escape' to cancel...", sample, 0),
                        0);
    }
    BeginSampleReading(job);
    const TPtr<TAudioStream> stream = file->Stream();
    // At least one frame, or the loop below would never advance.
    const int64_t blockSize = std::max(stream->PreferredBlockSize(), 1);
    job.mThrottleClock.Restart();
    std::vector<float*> pointers(static_cast<std::size_t>(channels));
    // With 10000 frames and blocks of 4096 it reads 4096, 4096 and 1808; the first two end in
    // ReportSampleProgress, the last in FinishSampleReading. An abort thrown by a step leaves the
    // sample partly filled.
    for (int64_t position = 0; position < frames;) {
      const int64_t count = std::min(frames - position, blockSize);
      for (int c = 0; c < channels; ++c) {
        pointers[static_cast<std::size_t>(c)] =
            c < 2 ? sample.ChannelData(c) + position : scratch.data() + position;
      }
      stream->ReadFloatFrames({pointers.data(), channels}, static_cast<int>(count));
      position += count;
      if (position >= frames) {
        FinishSampleReading(job, frames, blockSize);
      } else {
        ReportSampleProgress(job, position, blockSize);
      }
    }
    if (job.mWavImportPrefs && job.mWavImportPrefs->mImportLoops.Value() && file->LoopMode() != kAudioLoopNone) {
      sample.mLoopMode.SetValue(static_cast<int>(file->LoopMode()));
      sample.mLoopRelease = false;
      // The file's loop end is the last looped frame, the sample's is one past it: frames 100 to
      // 199 in the file become start 100 and end 200. The range is clamped once both ends are set.
      sample.mLoopEnd = static_cast<unsigned>(std::max(file->LoopEnd() + 1, 0));
      sample.mLoopStart = static_cast<unsigned>(std::max(file->LoopStart(), 0));
      sample.ClampLoopRange();
    } else {
      sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
      sample.mLoopRelease = false;
      sample.mLoopStart = 0u;
      sample.mLoopEnd = static_cast<unsigned>(frames);
    }
    if (IsOrdinarySample(sample)) {
      TString text = IntToString(bits);
      text += u"Bit - ";
      text += sampleChannels == 1 ? u"Mono " : sampleChannels == 2 ? u"Stereo " : u"Multi Channel ";
      text += u"Sample was successfully loaded.";
      ShowStatusMessage(text, 0);
    }
    file->Close();
    return true;
  } catch (const TAbortSampleReadingException&) {
    ReportSampleReadingCanceled(job);
  } catch (const TReadableException& exception) {
    ReportReadFailure(job, exception.Message());
  }
  if (file && file->IsOpen()) {
    file->Close();
  }
  return false;
}

// Reads one channel of headerless data, with rate, number form and byte order taken from the
// preferences, or from their defaults when the job brings none. Whatever the form, the buffer gets
// values from -32768 to 32767.
bool ReadRawSampleFile(TSampleLoadJob& job) {
  TSample& sample = *job.mSample;
  TString path = job.mFolder.Path();
  path += job.mFileName;
  TFile file(path);
  bool opened = false;
  try {
    opened = file.Open(TFile::kModeRead);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) {
    // A pipe, a device or a socket is told as such, as the log tells it.
    ShowStatusMessage(IsSpecialFile(path) ? NoRegularFileText(path) : TString(u"The file is not accessible!"), 2);
    return false;
  }
  static constexpr int kRates[] = {8000, 9600, 11025, 12000, 16000, 22050, 24000,
                                   32000, 33075, 44100, 48000, 88200, 96000, 192000};
  const TRawSampleImportPrefs defaults;
  const TRawSampleImportPrefs& prefs = job.mRawImportPrefs ? *job.mRawImportPrefs : defaults;
  const int form = prefs.mBits.Value();
  const int rateIndex = prefs.mSamplerate.Value();
  // The preference stores an index into this table, so the order of the rates must not change: 9
  // means 44100. An index outside it falls back to 8000.
  const int rate = rateIndex >= 0 && rateIndex < static_cast<int>(std::size(kRates)) ? kRates[rateIndex] : 8000;
  // Relies on the order of the forms: 0 and 1 take one byte, 2 and 3 take two, the rest four.
  const int bits = form <= 1 ? 8 : form <= 3 ? 16 : 32;
  const bool bigEndian = prefs.mBigEndian.Value();
  const int64_t skip = std::max(prefs.mSkipHeaderBytes.Value(), 0);
  try {
    // The division drops an incomplete frame at the end: 1001 bytes less a 44-byte header in 16
    // bits give 478 frames. A header longer than the file ends in the error below.
    const int64_t frames = (static_cast<int64_t>(file.Size()) - skip) / (bits / 8);
    if (frames < 1) {
      throw TReadableException(TString(u"Nothing to read (sample is too small). Loading aborted."));
    }
    if (!file.Seek(skip) || frames > TSample::kMaximumFrameCount ||
        !sample.CreateSampleBuffer(static_cast<unsigned>(frames), 1, bits, rate)) {
      throw TOutOfMemoryException();
    }
    job.mBuffer = sample.BufferReference();
    BeginSampleReading(job);
    float* data = sample.ChannelData(0);
    const int bytesPerFrame = bits / 8;
    std::vector<uint8_t> chunk(static_cast<std::size_t>(kRawProgressFrames * bytesPerFrame));
    for (int64_t position = 0; position < frames;) {
      const int64_t count = std::min(frames - position, kRawProgressFrames);
      file.ReadExactly(chunk.data(), static_cast<std::size_t>(count * bytesPerFrame));
      for (int64_t i = 0; i < count; ++i) {
        const uint8_t* b = chunk.data() + i * bytesPerFrame;
        // k counts from the lowest byte up. The bytes 0x12 0x34 become 0x3412 in little-endian
        // order and 0x1234 in big-endian order.
        uint32_t word = 0;
        for (int k = 0; k < bytesPerFrame; ++k) {
          word |= static_cast<uint32_t>(b[bigEndian ? bytesPerFrame - 1 - k : k]) << (8 * k);
        }
        double value = 0.0;
        // The forms are all brought to the 16-bit scale. Unsigned ones are shifted so that their
        // middle becomes 0: in 8 bits, 128 gives 0 and 255 gives 127 * 256 = 32512.
        switch (form) {
          case TRawSampleImportPrefs::kBits8Signed:
            value = static_cast<int8_t>(word) * 256.0;
            break;
          case TRawSampleImportPrefs::kBits8Unsigned:
            value = (static_cast<int>(word) - 128) * 256.0;
            break;
          case TRawSampleImportPrefs::kBits16Signed:
            value = static_cast<int16_t>(word);
            break;
          case TRawSampleImportPrefs::kBits16Unsigned:
            value = static_cast<int>(word) - 32768.0;
            break;
          case TRawSampleImportPrefs::kBits32SignedInt:
            value = std::clamp(static_cast<int32_t>(word) * 32768.0 / 2147483648.0, -32768.0, 32767.0);
            break;
          case TRawSampleImportPrefs::kBits32UnsignedInt:
            value = std::clamp(word * 32768.0 / 2147483648.0 - 32768.0, -32768.0, 32767.0);
            break;
          default: {
            float sampleValue = 0.0f;
            // Copies the bits, since the word holds a float's representation. 0.5 gives 16384, 1.0
            // is clamped to 32767, and infinities or NaN become 0.
            std::memcpy(&sampleValue, &word, sizeof sampleValue);
            value = std::isfinite(sampleValue) ? std::clamp(sampleValue * 32768.0, -32768.0, 32767.0) : 0.0;
            break;
          }
        }
        data[position + i] = static_cast<float>(value);
      }
      position += count;
      if (position >= frames) {
        FinishSampleReading(job, frames, kRawProgressFrames);
      } else {
        ReportSampleProgress(job, position, kRawProgressFrames);
      }
    }
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
    sample.mLoopRelease = false;
    sample.mLoopStart = 0u;
    sample.mLoopEnd = static_cast<unsigned>(frames);
    if (IsOrdinarySample(sample)) {
      ShowStatusMessage(TString(u"The sample was successfully loaded."), 0);
    }
    file.Close();
    return true;
  } catch (const TAbortSampleReadingException&) {
    ReportSampleReadingCanceled(job);
  } catch (const TReadableException& exception) {
    ReportReadFailure(job, exception.Message());
  }
  if (file.IsOpen()) {
    file.Close();
  }
  return false;
}
