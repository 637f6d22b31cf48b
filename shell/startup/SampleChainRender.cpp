/*
 * Renders a sample's selection through a DSP chain offline and loads the result back into the
 * sample. The calling GUI thread does the work: it opens a temporary FLAC file, switches off
 * sends, line inputs and edit mode in the document, stops the audio driver, then takes the Audio
 * role and runs the player's chain block by block into the file. The driver and the document are
 * put back before the file is read in. Small helper objects remember what they changed, so the
 * success path and the exception path share the same undo calls.
 */
#include "shell/startup/SampleChainRender.h"

#include "audio_io/audio/AudioIO.h"
#include "audio_io/audio/AudioIOArchitecture.h"
#include "audio_io/audio/PluginHostSlaveDriver.h"
#include "base/text/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/audio/BufferArithmetic.h"
#include "dsp/startup/DspLookupTables.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/LineInDevice.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"
#include "model/devices/MultiSendDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr float kChainRenderDriverWaitMilliseconds = TAudioIOArchitecture::kAudioRoleWaitMilliseconds;
constexpr int kChainRenderFallbackBlockSize = 256;

// The audio driver stopped for the render. A hardware driver closes its devices and opens them
// again at its rate; the host-driven driver, which the host drives whenever it likes, holds the
// host's calls. Only a driver that was stopped here is started again.
class TChainRenderDriverStop {
public:
  void Stop() {
    TAudioIO* audio = TAudioIO::Instance();
    TAudioIOArchitecture* driver = audio ? audio->CurrentArchitecture() : nullptr;
    if (!driver) {
      return;
    }
    if (driver == audio->HostDriver()) {
      mHost = audio->HostDriver();
      mHost->HoldHostCalls(kChainRenderDriverWaitMilliseconds);
    } else if (driver->IsRunning()) {
      mDriver = driver;
      mRate = driver->mSampleRate;
      driver->CloseDevices();
    }
  }
  void Restart() {
    // Taking each pointer with exchange makes a second call do nothing. That matters when loading
    // the rendered file throws: the driver has been restarted by then, and the exception path
    // calls Restart again.
    if (TPluginHostSlaveDriver* host = std::exchange(mHost, nullptr)) {
      host->ReleaseHostCalls();
    }
    if (TAudioIOArchitecture* driver = std::exchange(mDriver, nullptr)) {
      driver->OpenDevices(mRate);
    }
  }

private:
  TPluginHostSlaveDriver* mHost = nullptr;
  TAudioIOArchitecture* mDriver = nullptr;
  int mRate = 0;
};

// What the render switched off in the chain's document, put back by Restore (each change
// unrecorded).
class TChainRenderDocumentState {
public:
  TChainRenderDocumentState(TKorvaneSong& song, TFilterDeviceContainer& chain) : mSong(song) {
    const TInternalChangeScope internal(&mSong);
    for (int index = 0; index < chain.DeviceCount(); ++index) {
      TFilterDevice* device = chain.GetDevice(index);
      if (auto* send = dynamic_cast<TMultiSendDevice*>(device)) {
        for (int output = 0; output < send->OutputCount(); ++output) {
          // Only outputs that were enabled are noted, so Restore cannot switch on one that was off
          // before the render.
          if (send->Output(output).mEnabled.Value()) {
            send->Output(output).mEnabled = false;
            mSends.emplace_back(send, output);
          }
        }
      } else if (auto* lineIn = dynamic_cast<TLineInDevice*>(device)) {
        mLineInputs.emplace_back(lineIn, lineIn->mInputChannel.Value());
        lineIn->mInputChannel = -1;
      }
    }
    TObservableBaseType<bool>& editMode = mSong.GlobalSongData().GetEditMode();
    mEditMode = editMode.Value();
    editMode = false;
  }
  void Restore() {
    const TInternalChangeScope internal(&mSong);
    for (const auto& [send, output] : mSends) {
      send->Output(output).mEnabled = true;
    }
    for (const auto& [lineIn, channel] : mLineInputs) {
      lineIn->mInputChannel = channel;
    }
    // With the lists emptied, a second Restore touches no device and merely writes the same edit
    // mode again.
    mSends.clear();
    mLineInputs.clear();
    mSong.GlobalSongData().GetEditMode() = mEditMode;
  }

private:
  TKorvaneSong& mSong;
  std::vector<std::pair<TPtr<TMultiSendDevice>, int>> mSends;
  std::vector<std::pair<TPtr<TLineInDevice>, int>> mLineInputs;
  bool mEditMode = false;
};

// The player's chain for the document chain the render chose; null when the player has none.
TPlayerDspDeviceChain* FindPlayerChain(const TPlayerEngine& engine, const TKorvaneSong& song, const TSample& sample,
                                       int instrument, bool trackChain) {
  const TPlayerSong& player = engine.PlayerSong();
  if (trackChain) {
    if (player.TrackCount() <= 0) {
      return nullptr;
    }
    // Keeps the document's index inside the player's track list: with 8 player tracks, a selected
    // index of 9 gives track 7. The count check above keeps the upper bound from falling below 0.
    const int track = std::clamp(song.mSelectedTrackIndex.Value(), 0, player.TrackCount() - 1);
    return player.Track(track)->DeviceChain();
  }
  TPlayerInstrument* owner = nullptr;
  if (instrument == -2 || instrument == -1) {
    // Negative numbers count back from the end of the internal instruments: -1 is the last, -2 the
    // one before it.
    owner = player.InternalInstrument(instrument + TPlayerSong::kInternalInstrumentCount);
  } else if (instrument >= 0 && instrument < player.InstrumentCount()) {
    owner = player.Instrument(instrument);
  }
  const int chain = sample.mDeviceChainIndex.Value();
  if (!owner || chain < 0 || chain >= owner->SampleGenerator().DeviceChainCount()) {
    return nullptr;
  }
  return owner->SampleGenerator().DeviceChain(chain);
}

int ChainLatency(const TPlayerDspDeviceChain& chain) {
  int latency = 0;
  for (int index = 0; index < chain.DeviceCount(); ++index) {
    // Delays of devices in a row add up, and a negative one counts as zero: 64, -1 and 32 give 96.
    latency += std::max(0, chain.Device(index)->LatencyInSamples());
  }
  return latency;
}

// The selection's frames and channels, as the render feeds and writes them.
struct TChainRenderTarget {
  int64_t mStart = 0;
  int64_t mLength = 0;
  bool mLeft = false;
  bool mRight = false;
  // The sample's channels fed, in order: channel c goes into work buffer c.
  int mFirstChannel = 0;
  int mLastChannel = 0;
  // What LoadFileIntoRange writes the result into: 0 left, 1 right, 2 every channel.
  int mChannelSelection = 2;
};

TChainRenderTarget RenderTarget(const TSample& sample) {
  TChainRenderTarget target;
  const int64_t frames = sample.FrameCount();
  const int64_t start = sample.mSelectionRangeStart.Value();
  const int64_t end = sample.mSelectionRangeEnd.Value();
  // The end is exclusive and is clamped against the clamped start, so a reversed range gives
  // length 0 rather than a negative one. With 1000 frames, 200 to 1200 becomes start 200 and
  // length 800.
  if (start != -1 && end != -1) {
    target.mStart = std::clamp<int64_t>(start, 0, frames);
    target.mLength = std::clamp<int64_t>(end, target.mStart, frames) - target.mStart;
  } else {
    target.mLength = frames;
  }
  const bool stereo = sample.ChannelCount() == 2;
  // A sample without exactly two channels is handled as channel 0 alone. For stereo, selecting 1
  // feeds and writes just the right channel, and selecting 2 feeds channels 0 to 1 and writes
  // both.
  const int selected = stereo ? std::clamp(int(sample.mSelectedChannel.Value()), 0, 2) : 0;
  target.mLeft = !stereo || selected == 0 || selected == 2;
  target.mRight = stereo && (selected == 1 || selected == 2);
  target.mFirstChannel = selected == 1 ? 1 : 0;
  target.mLastChannel = selected == 2 ? sample.ChannelCount() - 1 : selected;
  target.mChannelSelection = stereo ? selected : 0;
  return target;
}

// Runs the target through the chain into the file, in blocks of the engine (Audio role).
void RenderIntoFile(TPlayerEngine& engine, TPlayerDspDeviceChain& chain, const TSample& sample,
                    const TChainRenderTarget& target, TAudioStream& stream) {
  // The chain runs here outside an engine block: the filter tables it reads stay until it ends.
  const TDspTableReadScope tableReading;
  const int latency = ChainLatency(chain);
  // A block size of 0 would make every len 0 and the loop endless, hence the fallback.
  const int blockSize = engine.PlayerBlockSize() > 0 ? engine.PlayerBlockSize() : kChainRenderFallbackBlockSize;
  std::vector<float> left(static_cast<std::size_t>(blockSize));
  std::vector<float> right(static_cast<std::size_t>(blockSize));
  float* work[2] = {left.data(), right.data()};
  const TPlayerTrack* track = chain.FindTrack();
  const float headroom = engine.PlayerSong().GlobalSongData().mGlobalTrackHeadroom.Value();
  // Holds for a chain on a track other than the master. The test for a positive headroom also
  // keeps the division below from dividing by zero; a headroom of 0.5 doubles the output.
  const bool divideHeadroom = track && !track->IsMasterTrack() && headroom > 0.0f;

  const int64_t frames = sample.FrameCount();
  // The chain's output lags by the latency, so that many extra frames are run and as many dropped
  // from the front. With length 1000, latency 100 and blocks of 256, 1100 frames run: the first
  // block writes 156, the next three 256 each and the last 76, which is 1000 again.
  const int64_t total = target.mLength + latency;
  int64_t written = 0;
  for (int64_t pos = 0; pos < total;) {
    const int len = static_cast<int>(std::min<int64_t>(blockSize, total - pos));
    const int64_t src = target.mStart + pos;
    for (int channel = target.mFirstChannel; channel <= target.mLastChannel; ++channel) {
      // The extra latency frames are read from beyond the selection while the sample has any, then
      // filled with silence. With 1000 frames and src at 768, a block of 256 copies 232 and zeroes
      // 24.
      const int64_t available = std::clamp<int64_t>(frames - src, 0, len);
      const float* data = sample.ChannelData(channel);
      std::copy(data + src, data + src + available, work[channel]);
      std::fill(work[channel] + available, work[channel] + len, 0.0f);
    }
    // The chain processes two sides, so a single fed channel is copied to the other buffer, which
    // would otherwise still hold the output of the block before.
    if (target.mFirstChannel == target.mLastChannel) {
      const int fed = target.mFirstChannel;
      std::copy(work[fed], work[fed] + len, work[1 - fed]);
    }
    chain.Process(true, left.data(), right.data(), len);
    engine.AdvanceOffline(len);
    if (divideHeadroom) {
      ScaleStereoBuffers(left.data(), right.data(), len, 1.0f / headroom);
    }
    for (float* buffer : work) {
      // The floats are on the 16-bit scale, not -1 to 1. Clamping follows the headroom division
      // because that can raise the level.
      std::transform(buffer, buffer + len, buffer, [](float value) { return std::clamp(value, -32768.0f, 32767.0f); });
    }
    const int64_t end = written + len;
    if (end >= latency) {
      // Nonzero only in the block where the latency runs out. If that block ends exactly there,
      // skip equals len and nothing is written.
      const int skip = written < latency ? static_cast<int>(latency - written) : 0;
      float* out[2];
      // Channels are packed from out[0], so a right-only render passes one buffer. The count must
      // match the channels the file was opened with, which RenderDeviceChain derives from the same
      // two flags.
      int count = 0;
      if (target.mLeft) {
        out[count++] = left.data() + skip;
      }
      if (target.mRight) {
        out[count++] = right.data() + skip;
      }
      if (len > skip) {
        stream.WriteFloatFrames({out, count}, len - skip);
      }
    }
    written = end;
    pos += len;
  }
}

}  // namespace

TSampleChainRender::TSampleChainRender() { Register(this); }

TSampleChainRender::~TSampleChainRender() { Unregister(this); }

bool TSampleChainRender::CanRender() const {
  const TPlayerEngine* engine = TPlayerEngine::Instance();
  return engine && engine->HasPlayerSong();
}

void TSampleChainRender::RenderDeviceChain(TKorvaneSong& song, TSample& sample, int instrument) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowStatusMessage(TString(u"Processing DSP FX on Sample..."), 0);
  const TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  const bool trackChain = !prefs || prefs->mRenderSampleFxUseTrackDsps.Value();
  TFilterDeviceContainer* document = nullptr;
  if (trackChain) {
    TSequencerTrack* track = song.SelectedTrack();
    document = track ? &track->FilterDevices() : nullptr;
  } else {
    document = sample.GetDeviceChain();
    if (!document) {
      ShowStatusMessage(TString(u"Sample is not assigned to a sample FX chain. Nothing to do."), 1);
      return;
    }
  }
  TPlayerEngine* engine = TPlayerEngine::Instance();
  if (!document || !engine || !engine->HasPlayerSong()) {
    ShowStatusMessage(TString(u"Done."), 0);
    return;
  }

  const TChainRenderTarget target = RenderTarget(sample);
  const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".flac"));
  TFlacFile file;
  // Stays empty until the document is about to be changed, so a failure to open the file has
  // nothing to restore.
  std::optional<TChainRenderDocumentState> state;
  TChainRenderDriverStop driver;
  bool offline = false;
  try {
    file.OpenForWriting(path, sample.SampleRate(), kSampleFormatInt32, target.mLeft && target.mRight ? 2 : 1);
    state.emplace(song, *document);
    engine->Panic(true, true);
    TThreadCommunicator* communicator = TThreadCommunicator::Instance();
    communicator->FlushCommands(kThreadRoleAudio);
    driver.Stop();
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      // Queued commands run before the player's chain is looked up, so that the lookup and the
      // render see the player as those commands leave it.
      communicator->ProcessCommands();
      TPlayerDspDeviceChain* chain = FindPlayerChain(*engine, song, sample, instrument, trackChain);
      engine->BeginOfflineProcessing();
      // Set only once Begin has returned and cleared before End is called, so the exception path
      // ends offline processing when it is still open and does not call End a second time.
      offline = true;
      if (chain && target.mLength > 0) {
        RenderIntoFile(*engine, *chain, sample, target, *file.Stream());
      }
      offline = false;
      engine->EndOfflineProcessing();
    }
    driver.Restart();
    state->Restore();
    // Closed before anything reads it; the file must then exist until LoadFileIntoRange is done
    // with it.
    file.Close();
    OnRenderedFile(path);
    if (target.mLength > 0) {
      sample.LoadFileIntoRange(target.mStart, target.mChannelSelection, path);
    }
    TFile(path).Delete();
    // The sample now contains its own chain's effect, so keeping the assignment would apply it
    // twice. After a render through the track's chain the test fails and the assignment stays.
    if (sample.GetDeviceChain() == document) {
      sample.mDeviceChainIndex = -1;
    }
  } catch (const std::exception& exception) {
    if (offline) {
      // The role taken inside the try block ended with its scope, so it is taken again for this
      // call.
      const TScopedThreadRole audio(kThreadRoleAudio);
      engine->EndOfflineProcessing();
    }
    driver.Restart();
    if (state) {
      state->Restore();
    }
    try {
      file.Close();
    } catch (const std::exception&) {
      // The file goes anyway; the render's own failure is what the status tells.
    }
    TFile(path).Delete();
    const auto* readable = dynamic_cast<const TReadableException*>(&exception);
    const TString reason = readable ? readable->Message() : TString(exception.what());
    ShowStatusMessage(FormatWithString(TString(u"Sample FX processing failed: %s"), reason), 2);
  }
  ShowStatusMessage(TString(u"Done."), 0);
}
