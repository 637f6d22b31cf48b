#include "model/song/RecordManager.h"

#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/platform/NativePath.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "model/AudioTypes.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/GlobalSongData.h"
#include "model/song/SongPartsContext.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Songs made with this creation flag (the stand-alone program's) may put a take into a new
// instrument; the plug-in's songs never do.
constexpr int kSongFlagRecordIntoNewInstruments = 8;

constexpr int kErrorSeverity = 2;
constexpr float kRecordSampleMergeMilliseconds = 2000.0f;
constexpr int kDefaultSampleRate = 44100;

const char16_t kWriteFailedBackupText[] =
    u"Failed to write the recorded sample to disk. Please make sure that enough disk space is available for "
    u"temporary files.\n\nWould you like to make a copy of the recorded sample on a different device so you can try "
    u"loading it later on again?\n\nIf you do not make a copy the recorded sample will be lost forever.";
const char16_t kLoadFailedBackupText[] =
    u"Loading the recorded sample failed. Would you like to make a copy of the recorded sample, so you can try "
    u"loading it later on again?\n\nIf you do not make a copy, the recorded sample will be lost forever.";

TString RecordText(const char16_t* text) { return ExpandProductPlaceholders(TString(text)); }

// The device's input format as the file format of a take.
ESampleFormat TakeSampleFormat(int deviceFormat) {
  switch (deviceFormat) {
    case 0:
      return kSampleFormatSigned8;
    case 1:
      return kSampleFormatInt16;
    case 2:
      return kSampleFormatInt24;
    default:
      return kSampleFormatFloat32;
  }
}

// The take's file is made here, exclusively and private to the user, before the writer opens
// it: a file that is there already (planted or left over) is never taken over.
bool CreateTakeFileExclusively(const TString& path) {
  const std::string native = NativePath(path);
  const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return false;
  }
  ::close(descriptor);
  return true;
}

}  // namespace

// ---- the block

TRecordManager::TRecordAudioBuffer::TRecordAudioBuffer(std::unique_ptr<float[]> left, std::unique_ptr<float[]> right,
                                                       int frames, int sequenceNumber)
    : mFrames(frames), mSequenceNumber(sequenceNumber) {
  mChannels[0] = std::move(left);
  mChannels[1] = std::move(right);
  mChannelCount = mChannels[1] ? 2 : (mChannels[0] ? 1 : 0);
}

TPtr<TRecordManager::TRecordAudioBuffer> TRecordManager::TRecordAudioBuffer::Create(int channels, int frames,
                                                                                    int sequenceNumber) {
  const auto size = static_cast<std::size_t>(std::max(frames, 0));
  std::unique_ptr<float[]> left(new float[size]());
  std::unique_ptr<float[]> right(channels > 1 ? new float[size]() : nullptr);
  return TPtr<TRecordAudioBuffer>(new TRecordAudioBuffer(std::move(left), std::move(right), frames, sequenceNumber));
}

TRecordManager::TRecordAudioBuffer::~TRecordAudioBuffer() = default;

bool TRecordManager::TRecordAudioBuffer::Write(TAudioFile& file) const {
  float* const channels[kMaxChannels] = {mChannels[0].get(), mChannels[1].get()};
  try {
    const TPtr<TAudioStream> stream = file.Stream();
    if (!stream || mChannelCount == 0) {
      throw TReadableException(TString(u"The recorded sample file is not open."));
    }
    stream->WriteFloatFrames(TChannelBufferSet{channels, mChannelCount}, mFrames);
    return true;
  } catch (const TReadableException&) {
    return false;
  }
}

// ---- the manager

TRecordManager::TRecordManager() {
  // Recorded for undo too: the track operations move it inside their undo steps, and undoing
  // one must bring the track it named back with it.
  AddObservableMember(mLinkedTrackIndex, MemberNameToElementName(TString(u"mLinkedTrackIndex")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (devices && prefs && devices->IsAudioDeviceOpen()) {
    prefs->mRecordInputChannel = ClampInputChannel(prefs->mRecordInputChannel.Value(), devices->InputPairCount());
  }
  if (devices) {
    devices->AudioDeviceChangedObservable().AddNotifier(this, &TRecordManager::OnAudioDeviceChanged);
  }
}

TRecordManager::~TRecordManager() {
  if (IsTakeActive() && mpRecordFile) {
    // The song may be going too: the file is deleted here, its listing goes with the song.
    const TString path = mpRecordFile->Path();
    CloseRecordFile();
    TFile(path).Delete();
  }
}

TSongPartsContext* TRecordManager::Song() const { return dynamic_cast<TSongPartsContext*>(GetDocumentRoot()); }

int TRecordManager::ClampInputChannel(int channel, int pairCount) {
  if (channel == -1 && pairCount > 0) {
    return 0;
  }
  if (channel < pairCount) {
    return channel;
  }
  return pairCount - 1;
}

void TRecordManager::ClearInputLevels() {
  for (std::atomic<float>& level : mInputLevels) {
    level.store(0.0f, std::memory_order_relaxed);
  }
  mInputClip.store(0, std::memory_order_relaxed);
}

void TRecordManager::SetLinkedTrackIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mLinkedTrackIndex = index;
  TSongPartsContext* song = Song();
  if (song && index >= 0 && index < song->Tracks().Count()) {
    song->SetSelectedTrackIndex(index);
  }
}

void TRecordManager::SetRecorderOpen(bool open) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRecorderOpen.Value() && IsTakeActive()) {
    CancelRecording(true);
  }
  mRecorderOpen = open;
}

bool TRecordManager::CanToggleRecording() const {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return mRecorderOpen.Value() && devices && devices->IsAudioDeviceOpen() && devices->HasRecordingInputDevice() &&
         devices->InputPairCount() > 0 && mRecording.Value() == mRecordingStarted.Value();
}

void TRecordManager::StartRecording() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A take runs already: its file is not given up for another.
  if (IsTakeActive()) {
    return;
  }
  mRecordingCancelled = false;
  CloseRecordFile();
  const TPtr<TAudioFile> file(new TWaveFile());
  TSongPartsContext* song = Song();
  TString path;
  try {
    if (!song) {
      throw TReadableException(TString(u"The record manager is not part of a song."));
    }
    const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
    const int rate = devices ? devices->AudioDeviceSampleRate() : kDefaultSampleRate;
    const int format = devices ? devices->AudioDeviceInputSampleFormat() : 3;
    const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
    const bool stereo =
        !prefs || prefs->mRecordInputChannelMode.EnumValue() == TAudioTypes::kChannelMixLeftAndRight;
    path = song->NewTempSampleRefPath(TString(u".wav"));
    if (!CreateTakeFileExclusively(path)) {
      // Whatever is at the path is not the song's to delete.
      song->ForgetTempSampleRef(path);
      path = TString();
      throw TReadableException(TString(u"The temporary sample file exists already."));
    }
    file->Create(path, rate, TakeSampleFormat(format), stereo ? 2 : 1);
  } catch (const TReadableException&) {
    if (song && !path.IsEmpty()) {
      song->ReleaseTempSampleRef(path);
    }
    ShowStatusMessage(RecordText(u"Failed to create a temporary sample file. Recording was aborted."),
                      kErrorSeverity);
    return;
  }
  mpRecordFile = file;
  mLastBlockNumber = -1;
  mRecordedFrames = 0;
  mRecordingStarted = true;
}

void TRecordManager::StopRecording() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRecordingCancelled = false;
  mRecordingStarted = false;
}

void TRecordManager::FlushTakeCommands() {
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->FlushCommands(kThreadRoleAudio);
    communicator->ProcessCommands();
  }
}

void TRecordManager::CloseRecordFile() {
  if (mpRecordFile && mpRecordFile->IsOpen()) {
    try {
      mpRecordFile->Close();
    } catch (const TReadableException&) {
      // A file that cannot be finished is what the load after it reports.
    }
    mpRecordFile->SetOpen(false);
  }
}

void TRecordManager::DeleteRecordFile() {
  if (!mpRecordFile) {
    return;
  }
  const TString path = mpRecordFile->Path();
  CloseRecordFile();
  mpRecordFile = nullptr;
  if (TSongPartsContext* song = Song()) {
    song->ReleaseTempSampleRef(path);
  }
}

void TRecordManager::CancelRecording(bool deleteFile) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mRecordingCancelled = true;
  mRecordingStarted = false;
  mRecording = false;
  FlushTakeCommands();
  CloseRecordFile();
  if (deleteFile) {
    DeleteRecordFile();
  }
}

void TRecordManager::WriteRecordBuffer(const TRecordAudioBuffer& buffer) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mRecordingCancelled.Value() || !mpRecordFile || !mpRecordFile->IsOpen()) {
    return;
  }
  mLastBlockNumber = buffer.SequenceNumber();
  mRecordedFrames = mRecordedFrames.Value() + buffer.FrameCount();
  if (buffer.Write(*mpRecordFile)) {
    return;
  }
  CancelRecording(false);
  // The offer takes the file over: the save dialog returns before the user chose, and the
  // file must still be there to be moved then.
  const TString path = mpRecordFile->Path();
  CloseRecordFile();
  mpRecordFile = nullptr;
  if (TSongPartsContext* song = Song()) {
    song->ForgetTempSampleRef(path);
  }
  OfferBackup(path, kWriteFailedBackupText, true);
}

void TRecordManager::OfferBackup(const TString& source, const char16_t* text, bool move) {
  // Asked without a modal loop: inside a host the loop would hold the host's call while the
  // user reads. The file waits for the answer where it is.
  AskYesNoAsync(RecordText(text), RecordText(u"Backup recorded sample"), [source, move](int answer) {
    if (answer != 1) {
      if (move) {
        TFile(source).Delete();
      }
      return;
    }
    ShowSaveFileDialogAsync(TStringDeque{TString(u"*.wav")}, DesktopDirectory(), TString(u"Recorded_Sample Backup"),
                            RecordText(u"Make a copy of the recorded sample"), [source, move](const TString& target) {
                              // A folder would take the file under its own name, replacing what
                              // may be there unasked. The dialog asked before it gave an
                              // existing file: replacing it is the user's answer.
                              const bool chosen = !target.IsEmpty() && !TDirectory(target).Exists();
                              if (chosen && move) {
                                MoveFileOrFolder(source, target);
                              } else if (chosen) {
                                CopyFileOrFolder(source, target);
                              }
                              if (move && FileExists(source)) {
                                TFile(source).Delete();
                              }
                            });
  });
}

void TRecordManager::SetRecording(bool recording) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A report of a cancelled take (the player had not seen the cancel yet) is ignored: taken,
  // it would leave the recording flag up and the toggle refused until another report came.
  if (mRecordingCancelled.Value()) {
    return;
  }
  mRecording = recording;
  if (recording || !mpRecordFile) {
    return;
  }
  // A take the player ended by itself (without a stop) is over too: its file is loaded now,
  // and a start left up would have the player capture blocks that no file takes.
  mRecordingStarted = false;
  FlushTakeCommands();
  if (mRecordingCancelled.Value() || !mpRecordFile || mRecording.Value()) {
    return;
  }
  FinishTake();
}

void TRecordManager::FinishTake() {
  TSongPartsContext* song = Song();
  if (!song) {
    DeleteRecordFile();
    return;
  }
  const TManeuverScope step(&song->SongDocument());
  song->SongDocument().SetManeuverName(RecordText(u"Record Sample"), kRecordSampleMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  CloseRecordFile();
  const TString path = mpRecordFile->Path();
  // The take's file stays the song's temporary reference from here on: the sample names it,
  // or the song deletes it when the song goes.
  mpRecordFile = nullptr;

  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if ((song->SongFlags() & kSongFlagRecordIntoNewInstruments) != 0 && prefs &&
      prefs->mRecordCreateNewInstrument.Value()) {
    const int slot = song->FindOrInsertEmptyInstrument();
    if (slot < 0) {
      ShowStatusMessage(RecordText(u"No more free instrument slots available. Please delete an instrument first!"),
                        kErrorSeverity);
      OfferBackup(path, kLoadFailedBackupText, false);
      return;
    }
    song->SetSelectedInstrumentIndex(slot);
  }

  TKorvaneInstrument* instrument = song->SelectedInstrument();
  bool loaded = false;
  if (instrument) {
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    TSample* target = song->GetSelectedSample();
    if (generator.IsSliced()) {
      generator.Samples().At(0)->SliceMarkers().DeleteAllMarkers(true);
      target = generator.Samples().At(0);
    }
    if (!target) {
      const int index = generator.Samples().Count();
      target = generator.InsertSample(index);
      generator.SelectSample(index);
    } else if (!target->IsAlias()) {
      target->UpdateFileLink(true);
      // Data that no file holds yet goes to one, so that undoing the take brings it back.
      target->EnsureBackedByFile(true);
    }

    if (!instrument->mName.Value().StartsWithNoCase(TString(u"Recorded Sample"))) {
      TGlobalSongData& data = song->GlobalSongData();
      const TString name = TString(u"Recorded Sample ") +
                           IntToString(data.mRecordSampleNameCounter.Value() + 1, TString(u"%.2d"));
      data.mRecordSampleNameCounter = data.mRecordSampleNameCounter.Value() + 1;
      target->mName = name;
      if (!generator.HasSampleData()) {
        instrument->mName = name;
      }
    }

    TFileHandlerHook* files = TFileHandlerHook::Instance();
    loaded = files && files->LoadSampleSynchronously(ExtractDirectory(path), ExtractFileName(path), *target);
    if (loaded) {
      target->SetFileReference(path, true);
      return;
    }
    ShowStatusMessage(RecordText(u"Failed to load the recorded sample. Probably you are running out of free memory."),
                      kErrorSeverity);
  }
  OfferBackup(path, kLoadFailedBackupText, false);
}

void TRecordManager::OnAudioDeviceChanged(TObservable* sender, int code) {
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  if (code == TObservable::kWillChange) {
    if (IsTakeActive()) {
      CancelRecording(true);
    }
    if (prefs) {
      mRememberedInputChannel = prefs->mRecordInputChannel.Value();
      prefs->mRecordInputChannel = -1;
    }
  } else if (code == TObservable::kDidChange && prefs) {
    if (devices && devices->IsAudioDeviceOpen()) {
      prefs->mRecordInputChannel = ClampInputChannel(mRememberedInputChannel, devices->InputPairCount());
      mRememberedInputChannel = -1;
    } else {
      prefs->mRecordInputChannel = -1;
    }
  }
}
