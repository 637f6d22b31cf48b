#include "player/voices/PlayerNoteColumn.h"

#include "base/memory/AllocaMemoryResource.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleBuffers.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/song/PlayerGlobalSongData.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/voices/PlayerInstrumentSampleGenerator.h"
#include "player/voices/PlayerNoteColumnCommands.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleChannel.h"
#include "player/voices/PlayerSampleDspPdcEngine.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "player/voices/PlayerTrackNoteColumnPlayer.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

namespace {

using TVoice = TPlayerSampleChannel;

constexpr double kColumnUnitStep = 4294967296.0;

bool ColumnVoiceSounds(const TVoice& voice) {
  const int state = voice.State();
  return state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote;
}

bool ColumnVoicePlays(const TVoice& voice, int instrument) {
  return instrument == -1 || voice.InstrumentIndex() == instrument;
}

int ColumnHexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Letters above 'F' read as 'F'.
  return c >= 'A' ? std::min(c - 'A' + 10, 15) : 0;
}

// The value of a volume or panning field: -1 when it holds a command or nothing.
int ColumnFieldValue(TCharacterPair characters) {
  const int value =
      ColumnHexDigit(FirstCharacter(characters)) * 16 + ColumnHexDigit(SecondCharacter(characters));
  return value <= 0x80 ? value : -1;
}

int ColumnVelocity(float volume) { return std::min(127, static_cast<int>(std::lround(volume * 127.0f))); }

float ColumnClamp01(float value) { return value > 1.0f ? 1.0f : (value < 0.0f ? 0.0f : value); }

// The largest stack lists: every match of a note, and the note-off layers of all voices.
constexpr int kColumnMaxSamples = 256;

}  // namespace

using namespace TPlayerNoteColumnCommands;

TPlayerNoteColumn::TPlayerNoteColumn() {
  mpVoices = static_cast<TVoice*>(::operator new(sizeof(TVoice) * kVoiceCount));
  // The voices start from cleared memory: a stolen or restarted voice must never read bytes
  // that an earlier owner of the storage left (renders would differ from run to run).
  std::memset(static_cast<void*>(mpVoices), 0, sizeof(TVoice) * kVoiceCount);
  for (int index = 0; index < kVoiceCount; ++index) {
    new (&mpVoices[index]) TVoice(nullptr, this);
  }
}

TPlayerNoteColumn::~TPlayerNoteColumn() {
  if (!mScheduler.IsEmpty()) {
    mScheduler.Clear();
  }
  // The voices must not call back into a column that is going.
  for (int index = 0; index < kVoiceCount; ++index) {
    mpVoices[index].Bind(mpSong, nullptr);
  }
  for (int index = kVoiceCount - 1; index >= 0; --index) {
    mpVoices[index].~TVoice();
  }
  ::operator delete(mpVoices);
}

TPlayerSampleChannel& TPlayerNoteColumn::VoiceAt(int index) const { return mpVoices[index]; }

void TPlayerNoteColumn::Bind(TPlayerSong* song, TPlayerTrack* track,
                             TPlayerTrackNoteColumnPlayer* phrasePlayer, int column, int phraseColumn) {
  mpSong = song;
  mpTrack = track;
  mpPhrasePlayer = phrasePlayer;
  mpDirectSamplePlayer = nullptr;
  mColumnIndex = column;
  mPhraseColumnIndex = phraseColumn;
  for (int index = 0; index < kVoiceCount; ++index) {
    VoiceAt(index).Bind(song, this);
  }
}

void TPlayerNoteColumn::BindToDirectSamplePlayer(TPlayerSong* song, TPlayerTrack* track,
                                                 TPlayerTrackDirectSamplePlayer* owner, int column) {
  Bind(song, track, nullptr, column, -1);
  mpDirectSamplePlayer = owner;
}

// ---- what the column reads of the song and engine

TPlayerInstrument* TPlayerNoteColumn::FindInstrument(int index) const {
  if (!mpSong) {
    return nullptr;
  }
  if (index == -2 || index == -1) {
    return mpSong->InternalInstrument(index + 2);
  }
  return index >= 0 && index < mpSong->InstrumentCount() ? mpSong->Instrument(index) : nullptr;
}

bool TPlayerNoteColumn::IsValidInstrument(int index) const { return FindInstrument(index) != nullptr; }

int TPlayerNoteColumn::PlaybackEngineVersion() const {
  return mpSong ? mpSong->GlobalSongData().mPlaybackEngineVersion.Value() : 6;
}

int TPlayerNoteColumn::VoiceSlotCount() const {
  return PlaybackEngineVersion() >= 5 ? kVoiceCount : kLegacyVoiceCount;
}

bool TPlayerNoteColumn::IsAutoseeking() const { return mpSong && mpSong->IsAutoseekReplaying(); }

int64_t TPlayerNoteColumn::EngineStamp() const { return mpSong ? mpSong->CurrentStamp() : 0; }

bool TPlayerNoteColumn::InPhraseScriptMode() const {
  return mpPhrasePlayer && mpPhrasePlayer->PlaysScriptPhrase() && mpPhrasePlayer->ScriptProcessor();
}

bool TPlayerNoteColumn::InstrumentColumnSelectsSamples() const {
  if (!mpPhrasePlayer || mPhraseColumnIndex < 0 || InPhraseScriptMode()) {
    return false;
  }
  const TPlayerInstrumentPhrase* phrase = mpPhrasePlayer->CurrentPhrase();
  return phrase && phrase->InstrumentColumnIsVisible();
}

bool TPlayerNoteColumn::IsSampleSelection(int instrumentByte) const {
  if (!mpPhrasePlayer || mPhraseColumnIndex < 0 || !mpPhrasePlayer->CurrentPhrase()) {
    return false;
  }
  if (InPhraseScriptMode()) {
    return instrumentByte != kEmptyInstrument;
  }
  return mpPhrasePlayer->CurrentPhrase()->InstrumentColumnIsVisible();
}

int TPlayerNoteColumn::MidiChannelOfValue() const {
  return InstrumentColumnSelectsSamples() ? std::clamp(mCurrentInstrumentValue - 1, -1, 15) : -1;
}

int TPlayerNoteColumn::TriggerDelay(bool compensate, int delay) const {
  if (delay == -1 || !mpSong) {
    return 0;
  }
  int64_t offset = 0;
  if (compensate) {
    if (TPlayerInstrument* instrument = FindInstrument(mCurrentInstrumentIndex)) {
      offset += instrument->SampleGenerator().PdcEngine().LatencyOffset();
    }
  }
  if (delay > 0) {
    offset += static_cast<int64_t>(delay / 256.0 * SamplesPerLine());
  }
  const int engineOffset = mpSong->SamplesDoneInBlock();
  if (engineOffset > 0) {
    offset += engineOffset;
  }
  // A phrase column's triggers come from its phrase player's place inside the block.
  if (mpPhrasePlayer && mPhraseColumnIndex >= 0 && mpPhrasePlayer->BlockOffset() > 0) {
    offset += mpPhrasePlayer->BlockOffset();
  }
  return static_cast<int>(std::min<int64_t>(offset, INT32_MAX));
}

double TPlayerNoteColumn::SamplesPerLine() const {
  if (mpPhrasePlayer && mPhraseColumnIndex >= 0 && mpPhrasePlayer->PhraseSamplesPerLine() > 0.0) {
    return mpPhrasePlayer->PhraseSamplesPerLine();
  }
  return mpSong ? mpSong->SamplesPerLine() : 0.0;
}

void TPlayerNoteColumn::ScheduleCommand(TCommand* command, int offset) {
  if (!command) {
    return;
  }
  const bool wasEmpty = mScheduler.IsEmpty();
  mScheduler.Schedule(command, offset);
  if (wasEmpty) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::LowerPending(TPendingKind kind) {
  int& counter = kind == kPendingNoteOn ? mPendingNoteOns : mPendingStops;
  counter = std::max(counter - 1, 0);
}

// ---- activity and the published snapshot

void TPlayerNoteColumn::UpdateActivity() {
  bool active = !mScheduler.IsEmpty();
  for (int index = 0; index < kVoiceCount && !active; ++index) {
    const TVoice& voice = VoiceAt(index);
    active = voice.State() != TVoice::kStopped || !voice.Scheduler().IsEmpty();
  }
  mActive = active;
  if (active != mOwnerActive) {
    mOwnerActive = active;
    NotifyOwner();
  }
}

void TPlayerNoteColumn::NotifyOwner() {
  if (mpPhrasePlayer) {
    mpPhrasePlayer->UpdateActivity(*this);
  } else if (mpDirectSamplePlayer) {
    mpDirectSamplePlayer->UpdateActivity(*this);
  }
}

void TPlayerNoteColumn::PublishVoices() {
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    TVoiceSnapshot& snapshot = mSnapshots[index];
    snapshot.mState = voice.State();
    if (voice.State() == TVoice::kStopped) {
      continue;
    }
    snapshot.mInstrument = voice.InstrumentIndex();
    snapshot.mSample = voice.SampleIndex();
    snapshot.mNote = voice.Note();
    snapshot.mVolume = voice.TriggerVolume();
    const TResamplerState& read = voice.ReadState();
    // A time-stretched voice shows where the stretched sample is, not how far the stretcher
    // has read ahead.
    const TResamplerState& shown = voice.IsTimeStretched() ? voice.StretchedReadState() : read;
    snapshot.mPosition = static_cast<double>(shown.mPosition) / kColumnUnitStep;
    const TPlayerSample* sample = voice.Sample();
    snapshot.mSliceStart = 0.0;
    if (sample && sample->IsAlias() && voice.SampleIndex() >= 1) {
      const TPlayerSample* master = sample->Generator().Sample(0);
      if (master && voice.SampleIndex() - 1 < master->SliceMarkerCount()) {
        snapshot.mSliceStart = master->SliceMarker(voice.SampleIndex() - 1).mSamplePosition.Value();
      }
    }
    const float left = read.mLeftGain * read.mPanGain.mLeftGain.mCurrent;
    const float right = read.mRightGain * read.mPanGain.mRightGain.mCurrent;
    snapshot.mBalance = left + right > 0.0f ? right / (left + right) : 0.5f;
    const bool modulated = voice.Modulation().AttachedSet() != nullptr;
    const bool heldOrReleased = voice.State() == TVoice::kPlaying || voice.State() == TVoice::kReleased ||
                                voice.State() == TVoice::kReleasedByNewNote;
    snapshot.mModulationPosition = modulated && heldOrReleased ? voice.ElapsedTicks() : -1.0;
    snapshot.mReleasePosition =
        modulated && voice.State() != TVoice::kPlaying && heldOrReleased ? voice.ReleasedTicks() : -1.0;
  }
}

// ---- line events

void TPlayerNoteColumn::TriggerNoteOn(int noteByte, int instrumentByte, float volume,
                                      TCharacterPair volumeCharacters, float panning,
                                      TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger,
                                      bool glide, bool backwards, int delay, bool retrigger) {
  (void)phraseTrigger;
  if (!mpSong) {
    return;
  }
  const int velocity = ColumnVelocity(volume * mExternalVolume);
  const int note = noteByte < kNoteOff ? noteByte : mCurrentNote;
  if (note > 119) {
    return;
  }
  TNoteOn noteOn;
  noteOn.mNote = note;
  noteOn.mNoteByte = noteByte;
  noteOn.mInstrumentByte = instrumentByte;
  noteOn.mVolume = volume;
  noteOn.mVolumeCharacters = volumeCharacters;
  noteOn.mPanning = panning;
  noteOn.mPanningCharacters = panningCharacters;
  noteOn.mSampleOffset = sampleOffset;
  noteOn.mBackwards = backwards;
  noteOn.mRetrigger = retrigger;
  noteOn.mAutoSeek = IsAutoseeking();
  const bool emptyByte = instrumentByte == kEmptyInstrument;
  const int value = emptyByte ? mCurrentInstrumentValue : instrumentByte;
  bool selectsSample = false;
  bool validSample = false;
  if (mpPhrasePlayer && mPhraseColumnIndex >= 0 && mpPhrasePlayer->CurrentPhrase()) {
    noteOn.mInstrument = mpPhrasePlayer->PhraseInstrument();
    TPlayerInstrument* instrument = FindInstrument(noteOn.mInstrument);
    if (!instrument) {
      return;
    }
    if (IsSampleSelection(instrumentByte)) {
      selectsSample = true;
      validSample = value >= 0 && value < instrument->SampleGenerator().SampleCount();
      glide = glide && (value == mCurrentInstrumentValue || emptyByte);
    }
  } else {
    noteOn.mInstrument = value;
    if (!IsValidInstrument(value)) {
      return;
    }
    if (!emptyByte && instrumentByte != mCurrentInstrumentValue) {
      glide = false;
    }
  }
  noteOn.mGlide = glide;

  if (!noteOn.mAutoSeek && mpTrack) {
    if (noteByte < kNoteOff) {
      if (const TPlayerDspDeviceChain* chain = mpTrack->DeviceChain()) {
        for (int device = 0; device < chain->DeviceCount(); ++device) {
          chain->Device(device)->OnNoteOn(noteOn.mInstrument, noteByte, velocity, delay);
        }
      }
    }
    const int track = mpTrack->Index();
    const int channel = selectsSample ? std::clamp(value - 1, -1, 15) : -1;
    bool sendMidi = true;
    bool sendPlugin = true;
    if (retrigger && noteByte == kNoteOff) {
      sendMidi = sendPlugin = false;
    } else if (retrigger && noteByte == kEmptyNote) {
      sendMidi = mpSong->MidiSlotHoldsNote(track, mColumnIndex, mPhraseColumnIndex);
      sendPlugin = mpSong->PluginSlotHoldsNote(track, mColumnIndex, mPhraseColumnIndex);
    }
    if (sendMidi) {
      mpSong->MidiNoteOn(noteOn.mInstrument, track, mColumnIndex, mPhraseColumnIndex, channel, note, velocity,
                         delay, true);
    }
    if (sendPlugin) {
      mpSong->PluginNoteOn(noteOn.mInstrument, track, mColumnIndex, mPhraseColumnIndex, channel, note,
                           velocity, delay, true);
    }
    if (sendMidi || sendPlugin) {
      mLastExplicitValue = value;
    }
  }

  if (selectsSample) {
    if (validSample) {
      TriggerExplicitSampleNoteOn(value, noteOn, delay, true);
    } else {
      TriggerNewNoteAction(-1, delay);
    }
    return;
  }
  TriggerSampleNoteOn(noteOn, delay, true);
}

void TPlayerNoteColumn::EndOutputNotes(int delay, bool cut) {
  (void)cut;
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  mpSong->MidiNoteOff(mpTrack->Index(), mColumnIndex, mPhraseColumnIndex, delay, true);
  mpSong->PluginNoteOff(mpTrack->Index(), mColumnIndex, mPhraseColumnIndex, delay, true);
}

void TPlayerNoteColumn::TellChainsOfNoteOff(int releaseVelocity, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  if (const TPlayerDspDeviceChain* chain = mpTrack->DeviceChain()) {
    for (int device = 0; device < chain->DeviceCount(); ++device) {
      chain->Device(device)->OnNoteOff(mCurrentInstrumentIndex, releaseVelocity, delay);
    }
  }
  TPlayerInstrument* instrument = FindInstrument(mCurrentInstrumentIndex);
  if (!instrument) {
    return;
  }
  TPlayerInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    const TVoice& voice = VoiceAt(slot);
    if (voice.State() != TVoice::kPlaying || voice.InstrumentIndex() != mCurrentInstrumentIndex) {
      continue;
    }
    for (int chain = 0; chain < generator.DeviceChainCount(); ++chain) {
      const TPlayerSampleDspDeviceChain* devices = generator.DeviceChain(chain);
      for (int device = 0; devices && device < devices->DeviceCount(); ++device) {
        devices->Device(device)->OnNoteOff(voice.SampleIndex(), releaseVelocity, delay);
      }
    }
  }
}

void TPlayerNoteColumn::TriggerNoteOff(int delay, int releaseVelocity) {
  TellChainsOfNoteOff(releaseVelocity, delay);
  EndOutputNotes(delay, false);
  ReleaseNotes(-1, delay, true);
}

void TPlayerNoteColumn::StopOutputNotes(int delay) { EndOutputNotes(delay, false); }

void TPlayerNoteColumn::TriggerNoteCut(int delay) {
  EndOutputNotes(delay, true);
  CutNotes(-1, delay, true, 1);
}

template <class TApply>
void TPlayerNoteColumn::ApplyToHeldAndReleased(bool apply, TApply&& change, bool evenWhileStopping) {
  if (!apply || (mPendingStops > 0 && !evenWhileStopping)) {
    return;
  }
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (voice.State() == TVoice::kPlaying || voice.State() == TVoice::kReleased) {
      change(voice);
    }
  }
}

// ---- note-ons

void TPlayerNoteColumn::TellSampleChainsOfNote(TPlayerInstrument& instrument, int sample, int note,
                                               int velocity, int delay) {
  TPlayerInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  for (int chain = 0; chain < generator.DeviceChainCount(); ++chain) {
    const TPlayerSampleDspDeviceChain* devices = generator.DeviceChain(chain);
    for (int device = 0; devices && device < devices->DeviceCount(); ++device) {
      devices->Device(device)->OnNoteOn(sample, note, velocity, delay);
    }
  }
}

int TPlayerNoteColumn::RecordTrigger(TNoteOn& noteOn, int value) {
  const int velocity = ColumnVelocity(noteOn.mVolume * mExternalVolume);
  mLastTriggerTime = EngineStamp();
  mCurrentNote = noteOn.mNote;
  mCurrentVelocity = velocity;
  mCurrentInstrumentIndex = noteOn.mInstrument;
  mCurrentInstrumentValue = value;
  if (!noteOn.mGlide) {
    mBaseNote = noteOn.mNote;
    mBaseVelocity = velocity;
    mBaseInstrumentIndex = noteOn.mInstrument;
    mBaseInstrumentValue = value;
  }
  noteOn.mBaseNote = mBaseNote;
  noteOn.mBaseVelocity = mBaseVelocity;
  return velocity;
}

void TPlayerNoteColumn::RouteTrigger(TPlayerInstrument& instrument) {
  if (!mpTrack) {
    return;
  }
  TKorvaneInstrument& document = instrument.Document();
  if (document.mTriggerTrack.Value() != mpTrack->Index()) {
    document.mTriggerTrack = mpTrack->Index();
  }
  instrument.SampleGenerator().SetOutputRouting(mpTrack->Index(), true);
}

void TPlayerNoteColumn::TriggerSampleNoteOn(const TNoteOn& given, int delay, bool compensate) {
  if (!mpSong) {
    return;
  }
  TNoteOn noteOn = given;
  const bool sameBaseInstrument = mBaseInstrumentIndex == noteOn.mInstrument;
  const int velocity = RecordTrigger(
      noteOn, noteOn.mInstrumentByte == kEmptyInstrument ? noteOn.mInstrument : noteOn.mInstrumentByte);
  TPlayerInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument) {
    return;
  }
  TPlayerInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  RouteTrigger(*instrument);
  TPlayerSampleSplitMap& map = generator.SplitMap();
  int first = 0;
  int last = 0;
  if (noteOn.mGlide && map.OverlappingMode() != 0 && sameBaseInstrument && mRangeFirst != -1) {
    first = mRangeFirst;
    last = mRangeLast;
  } else {
    const TPlayerSampleSplitMap::TMatchRange range = noteOn.mGlide
                                                         ? map.SelectMatches(0, mBaseNote, mBaseVelocity)
                                                         : map.SelectMatches(0, noteOn.mNote, velocity);
    first = range.mFirst;
    last = range.mLast;
    if (!noteOn.mGlide) {
      mRangeFirst = first;
      mRangeLast = last;
    }
  }
  const int lookupNote = noteOn.mGlide ? mBaseNote : noteOn.mNote;
  const int lookupVelocity = noteOn.mGlide ? mBaseVelocity : velocity;
  for (int index = first; index <= last; ++index) {
    TPlayerSample* sample = map.GetMatch(0, lookupNote, lookupVelocity, index);
    if (!sample) {
      break;
    }
    TellSampleChainsOfNote(*instrument, sample->mSampleIndex, noteOn.mNote, velocity, delay);
  }
  const int offset = TriggerDelay(compensate, delay);
  if (offset > 0) {
    ++mPendingNoteOns;
    ScheduleCommand(new TTriggerSampleNoteOnCommand(this, first, last, -1, noteOn, compensate), offset);
    PublishVoices();
    return;
  }
  StartSampleNoteOn(first, last, noteOn, compensate);
}

void TPlayerNoteColumn::StartSampleNoteOn(int first, int last, const TNoteOn& noteOn, bool compensate) {
  TPlayerInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument || last < first) {
    return;
  }
  const int count = std::min(last - first + 1, kColumnMaxSamples);
  const std::size_t bytes = sizeof(TSampleEntry) * static_cast<std::size_t>(count) + alignof(TSampleEntry);
  void* scratch = alloca(bytes);
  TAllocaMemoryResource<8> memory(scratch, bytes);
  auto* samples =
      static_cast<TSampleEntry*>(memory.allocate(sizeof(TSampleEntry) * count, alignof(TSampleEntry)));
  const TPlayerSampleSplitMap& map = instrument->SampleGenerator().SplitMap();
  const int note = noteOn.mGlide ? noteOn.mBaseNote : noteOn.mNote;
  const int velocity =
      noteOn.mGlide ? noteOn.mBaseVelocity : ColumnVelocity(noteOn.mVolume * mExternalVolume);
  int found = 0;
  for (int index = first; index < first + count; ++index) {
    TSampleEntry entry;
    entry.mpSample = map.GetMatch(0, note, velocity, index, &entry.mBaseNote, &entry.mMapKeyToPitch,
                                  &entry.mMapVelocityToVolume);
    if (!entry.mpSample) {
      break;
    }
    entry.mSampleIndex = entry.mpSample->mSampleIndex;
    new (&samples[found++]) TSampleEntry(entry);
  }
  StartVoices(samples, found, noteOn, compensate);
}

void TPlayerNoteColumn::TriggerExplicitSampleNoteOn(int sample, const TNoteOn& given, int delay,
                                                    bool compensate) {
  if (!mpSong) {
    return;
  }
  TNoteOn noteOn = given;
  const int velocity = RecordTrigger(noteOn, sample);
  if (!noteOn.mGlide) {
    mRangeFirst = -1;
    mRangeLast = -1;
  }
  TPlayerInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument || !instrument->SampleGenerator().Sample(sample)) {
    return;
  }
  RouteTrigger(*instrument);
  TellSampleChainsOfNote(*instrument, sample, noteOn.mNote, velocity, delay);
  const int offset = TriggerDelay(compensate, delay);
  if (offset > 0) {
    ++mPendingNoteOns;
    ScheduleCommand(new TTriggerSampleNoteOnCommand(this, 0, 0, sample, noteOn, compensate), offset);
    PublishVoices();
    return;
  }
  StartExplicitSampleNoteOn(sample, noteOn, compensate);
}

void TPlayerNoteColumn::StartExplicitSampleNoteOn(int sample, const TNoteOn& noteOn, bool compensate) {
  TPlayerInstrument* instrument = FindInstrument(noteOn.mInstrument);
  TPlayerSample* played = instrument ? instrument->SampleGenerator().Sample(sample) : nullptr;
  if (!played) {
    return;
  }
  TSampleEntry entry;
  entry.mpSample = played;
  entry.mSampleIndex = sample;
  StartVoices(&entry, 1, noteOn, compensate);
}

void TPlayerNoteColumn::TriggerSampleNote(int note, int instrument, int sampleSelector, float velocity,
                                          TCharacterPair volumeCharacters, float panning,
                                          TCharacterPair panningCharacters, int sampleOffset, bool glide,
                                          bool compensate) {
  if (note < 0 || note > 119) {
    return;
  }
  TNoteOn noteOn;
  noteOn.mNote = note;
  noteOn.mNoteByte = note;
  noteOn.mInstrument = instrument;
  noteOn.mInstrumentByte = instrument & 0xFF;
  noteOn.mVolume = velocity;
  noteOn.mVolumeCharacters = volumeCharacters;
  noteOn.mPanning = panning;
  noteOn.mPanningCharacters = panningCharacters;
  noteOn.mSampleOffset = sampleOffset;
  noteOn.mGlide = glide;
  noteOn.mAutoSeek = IsAutoseeking();
  // No delay of its own: the note starts where the engine's walk through the block is (a live
  // note at its host offset), plus the instrument's compensation when asked.
  if (sampleSelector == -1) {
    TriggerSampleNoteOn(noteOn, 0, compensate);
  } else {
    TriggerExplicitSampleNoteOn(sampleSelector, noteOn, 0, compensate);
  }
}

void TPlayerNoteColumn::StartVoices(const TSampleEntry* samples, int count, TNoteOn noteOn, bool compensate) {
  const int version = PlaybackEngineVersion();
  // Retriggers of an OFF or of an empty note without a voice to play on start nothing.
  if (noteOn.mRetrigger) {
    if (noteOn.mNoteByte == kNoteOff) {
      PublishVoices();
      return;
    }
    if (noteOn.mNoteByte == kEmptyNote) {
      bool any = false;
      for (int index = 0; index < kVoiceCount && !any; ++index) {
        const TVoice& voice = VoiceAt(index);
        any = version >= 3 ? voice.State() == TVoice::kPlaying : ColumnVoiceSounds(voice);
      }
      if (!any) {
        PublishVoices();
        return;
      }
    }
  }
  const bool instrumentGiven = noteOn.mInstrumentByte != kEmptyInstrument;
  const bool scriptMode = InPhraseScriptMode();
  bool newNote = scriptMode || (!noteOn.mGlide && (noteOn.mRetrigger || instrumentGiven));
  const bool explicitValues = scriptMode || noteOn.mRetrigger || instrumentGiven;

  // The most recent held or released voice of each sample, to glide or continue from.
  int previous[kColumnMaxSamples];
  bool anyPrevious = false;
  for (int entry = 0; entry < count; ++entry) {
    previous[entry] = -1;
    if (!noteOn.mGlide && newNote) {
      continue;
    }
    int64_t latest = INT64_MIN;
    for (int index = 0; index < kVoiceCount; ++index) {
      const TVoice& voice = VoiceAt(index);
      if ((voice.State() == TVoice::kPlaying || voice.State() == TVoice::kReleased) &&
          !voice.IsNoteOffLayer() && voice.InstrumentIndex() == noteOn.mInstrument &&
          voice.SampleIndex() == samples[entry].mSampleIndex && voice.TriggerStamp() > latest) {
        latest = voice.TriggerStamp();
        previous[entry] = index;
      }
    }
    anyPrevious = anyPrevious || previous[entry] != -1;
  }

  const bool autoseek = IsAutoseeking();
  if (noteOn.mGlide && anyPrevious) {
    // The sounding voices glide; the others are left alone.
  } else if (noteOn.mGlide) {
    if (!compensate) {
      PublishVoices();
      return;
    }
    noteOn.mGlide = false;
    newNote = scriptMode || noteOn.mRetrigger || instrumentGiven;
    ApplyNewNoteAction(-1, autoseek);
  } else {
    ApplyNewNoteAction(-1, autoseek);
  }

  float volume = noteOn.mVolume;
  float panning = noteOn.mPanning;
  if (explicitValues) {
    mNoteVolume = volume;
    mNotePanning = panning;
  } else {
    const int volumeValue = ColumnFieldValue(noteOn.mVolumeCharacters);
    const int panningValue = ColumnFieldValue(noteOn.mPanningCharacters);
    volume = volumeValue >= 0 ? volume : mNoteVolume;
    panning = panningValue >= 0 ? panning : mNotePanning;
  }

  int sampleOffset = noteOn.mSampleOffset;
  bool plainOffset = false;
  if (noteOn.mRetrigger && sampleOffset == -1) {
    sampleOffset = mRetriggerOffset;
    plainOffset = true;
  } else {
    mRetriggerOffset = sampleOffset;
  }

  for (int entry = 0; entry < count; ++entry) {
    const TSampleEntry& sampleEntry = samples[entry];
    TPlayerSample* sample = sampleEntry.mpSample;
    if (!sample || !sample->Buffer() || sample->Buffer()->NumberOfFrames() == 0) {
      continue;
    }
    if (autoseek && !sample->mAutoSeek.Value()) {
      continue;
    }
    const int group = sample->mMuteGroupIndex.Value();
    if (!noteOn.mGlide && group != -1) {
      // Every column of the track cuts the group: the direct sample player's and those of the
      // column players (their own and phrase columns).
      bool cutHere = false;
      if (mpTrack) {
        if (TPlayerTrackDirectSamplePlayer* direct = mpTrack->DirectSamplePlayer()) {
          for (int column = 0; direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns;
               ++column) {
            direct->Column(column)->MuteGroupCut(noteOn.mInstrument, group);
            cutHere = cutHere || direct->Column(column) == this;
          }
        }
        for (int column = 0; column < mpTrack->NumberOfColumnPlayers(); ++column) {
          if (TPlayerTrackNoteColumnPlayer* player = mpTrack->ColumnPlayer(column)) {
            player->ForEachNoteColumn([&](TPlayerNoteColumn& other) {
              other.MuteGroupCut(noteOn.mInstrument, group);
              cutHere = cutHere || &other == this;
            });
          }
        }
      }
      if (!cutHere) {
        MuteGroupCut(noteOn.mInstrument, group);
      }
    }
    // The voice whose modulation goes on.
    const TVoice* continueFrom = nullptr;
    if (!newNote) {
      if (previous[entry] != -1) {
        continueFrom = &VoiceAt(previous[entry]);
      } else {
        const TVoice& current = VoiceAt(mCurrentVoice);
        if (!current.IsNoteOffLayer() && current.InstrumentIndex() == noteOn.mInstrument) {
          continueFrom = &current;
        } else {
          for (int index = 0; index < kVoiceCount && !continueFrom; ++index) {
            const TVoice& voice = VoiceAt(index);
            if (!voice.IsNoteOffLayer() && voice.InstrumentIndex() == noteOn.mInstrument) {
              continueFrom = &voice;
            }
          }
        }
      }
    }
    TVoice* voice = nullptr;
    if (noteOn.mGlide) {
      if (previous[entry] == -1) {
        continue;
      }
      voice = &VoiceAt(previous[entry]);
    } else {
      voice = &VoiceAt(AllocateVoice());
      voice->Reset();
      voice->AssignSample(noteOn.mInstrument, sampleEntry.mSampleIndex);
      mArpeggioIndex = 0;
      mVibratoPhase = 0.0;
      mAutoPanPhase = 0.0;
      mTremoloPhase = 168.0;
    }
    TVoice::TTrigger trigger;
    trigger.mNote = noteOn.mNote;
    trigger.mBaseNote = sampleEntry.mBaseNote;
    trigger.mGlide = noteOn.mGlide;
    trigger.mVolume = volume * mExternalVolume;
    trigger.mPanning = ColumnClamp01(panning + mExternalPanning);
    trigger.mPitchOffset = mExternalPitch;
    trigger.mStartOffset = sampleOffset;
    trigger.mBackward = noteOn.mBackwards;
    trigger.mKeyNotMapped = !sampleEntry.mMapKeyToPitch;
    trigger.mVelocityNotMapped = !sampleEntry.mMapVelocityToVolume && !noteOn.mGlide;
    trigger.mPlainOffset = plainOffset;
    trigger.mAutoSeek = noteOn.mAutoSeek;
    voice->Trigger(continueFrom == voice ? nullptr : continueFrom, trigger);
  }
  UpdateActivity();
  PublishVoices();
}

// ---- voice management

int TPlayerNoteColumn::AllocateVoice() {
  const int version = PlaybackEngineVersion();
  const int slots = VoiceSlotCount();
  const int start = (mCurrentVoice + 1) % slots;
  int sounding = 0;
  int idle = -1;
  for (int step = 0; step < slots; ++step) {
    const int index = (start + step) % slots;
    const TVoice& voice = VoiceAt(index);
    if (ColumnVoiceSounds(voice)) {
      ++sounding;
    } else if (voice.State() == TVoice::kStopped && idle == -1) {
      idle = index;
    }
  }
  const int current = std::min(mCurrentVoice, slots - 1);
  int oldest = current;
  double oldestAge = 0.0;
  int quietest = current;
  float quietestTarget = VoiceAt(current).ReadState().mReleaseGain.mTarget;
  double quietestAge = 0.0;
  int fading = -1;
  float fadingVolume = quietestTarget;
  double fadingAge = 0.0;
  for (int step = 0; step < slots; ++step) {
    const int index = (start + step) % slots;
    if (index == idle) {
      continue;
    }
    const TVoice& voice = VoiceAt(index);
    const double age = voice.ElapsedTicks();
    if (ColumnVoiceSounds(voice)) {
      if (age > oldestAge) {
        oldest = index;
        oldestAge = age;
      }
      const float target = voice.ReadState().mReleaseGain.mTarget;
      if (target < quietestTarget || (target == quietestTarget && age > quietestAge)) {
        quietest = index;
        quietestTarget = target;
        quietestAge = age;
      }
    } else if (voice.State() == TVoice::kFading) {
      const float volume = voice.ReadState().mReleaseGain.mCurrent;
      if (volume < fadingVolume || (volume == fadingVolume && age > fadingAge)) {
        fading = index;
        fadingVolume = volume;
        fadingAge = age;
      }
    }
  }
  const int stolen = version >= 5 ? oldest : quietest;
  if (sounding >= slots - 1) {
    VoiceAt(stolen).FadeOut(1);
  }
  int result = stolen;
  if (idle != -1) {
    result = idle;
  } else if (fading != -1) {
    result = fading;
  }
  mCurrentVoice = result;
  return result;
}

void TPlayerNoteColumn::ApplyNewNoteAction(int instrument, bool forced) {
  TNoteOffLayerEntry layers[kVoiceCount];
  int layerCount = 0;
  const bool selectsSamples = InstrumentColumnSelectsSamples();
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    const int state = voice.State();
    if ((state != TVoice::kPlaying && state != TVoice::kReleased) || voice.IsNoteOffLayer() ||
        !ColumnVoicePlays(voice, instrument)) {
      continue;
    }
    if (forced) {
      voice.FadeOut(1);
      continue;
    }
    const int action = voice.NewNoteAction();
    if (state == TVoice::kPlaying && action == 1 && !selectsSamples) {
      layers[layerCount++] = {voice.InstrumentIndex(), voice.Note(), ColumnVelocity(voice.TriggerVolume()),
                              index};
    }
    if (action == 0) {
      voice.FadeOut(0);
    } else if (action == 1 && state == TVoice::kPlaying) {
      voice.NoteOff(TVoice::kReleasedByNewNote, 1);
    }
  }
  for (int entry = 0; entry < layerCount; ++entry) {
    const TNoteOffLayerEntry& layer = layers[entry];
    TriggerNoteOffLayer(layer.mInstrument, layer.mNote, layer.mVelocity, TVoice::kReleasedByNewNote,
                        layer.mVoice);
  }
}

void TPlayerNoteColumn::TriggerNoteOffLayer(int instrumentIndex, int note, int velocity, int releaseState,
                                            int continueFrom) {
  TPlayerInstrument* instrument = FindInstrument(instrumentIndex);
  if (!instrument) {
    return;
  }
  TPlayerSampleSplitMap& map = instrument->SampleGenerator().SplitMap();
  const TPlayerSampleSplitMap::TMatchRange range = map.SelectMatches(1, note, velocity);
  for (int index = range.mFirst; index <= range.mLast; ++index) {
    int baseNote = 48;
    bool mapKeyToPitch = true;
    bool mapVelocityToVolume = true;
    TPlayerSample* sample =
        map.GetMatch(1, note, velocity, index, &baseNote, &mapKeyToPitch, &mapVelocityToVolume);
    if (!sample) {
      break;
    }
    if (!sample->Buffer() || sample->Buffer()->NumberOfFrames() == 0) {
      continue;
    }
    const int slot = AllocateVoice();
    TVoice& voice = VoiceAt(slot);
    voice.Reset();
    voice.AssignSample(instrumentIndex, sample->mSampleIndex);
    TVoice::TTrigger trigger;
    trigger.mNote = note;
    trigger.mBaseNote = baseNote;
    trigger.mVolume = static_cast<float>(velocity) / 127.0f * mExternalVolume;
    trigger.mPanning = ColumnClamp01(0.5f + mExternalPanning);
    trigger.mPitchOffset = mExternalPitch;
    trigger.mKeyNotMapped = !mapKeyToPitch;
    trigger.mVelocityNotMapped = !mapVelocityToVolume;
    trigger.mNoLoop = true;
    trigger.mNoteOffLayer = true;
    const TVoice* previous = continueFrom >= 0 && continueFrom != slot ? &VoiceAt(continueFrom) : nullptr;
    voice.Trigger(previous, trigger);
    if (voice.State() != TVoice::kStopped) {
      voice.SetState(releaseState);
    }
  }
}

void TPlayerNoteColumn::ReleaseHeldVoices(int instrument, bool keepOneShots) {
  TNoteOffLayerEntry layers[kVoiceCount];
  int layerCount = 0;
  const bool selectsSamples = InstrumentColumnSelectsSamples();
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (voice.State() != TVoice::kPlaying || !ColumnVoicePlays(voice, instrument)) {
      continue;
    }
    if (!selectsSamples) {
      layers[layerCount++] = {mBaseInstrumentIndex, mBaseNote, mBaseVelocity, index};
    }
    if (!(keepOneShots && voice.IsOneShot())) {
      voice.NoteOff(TVoice::kReleased, 1);
    }
  }
  for (int entry = 0; entry < layerCount; ++entry) {
    const TNoteOffLayerEntry& layer = layers[entry];
    TriggerNoteOffLayer(layer.mInstrument, layer.mNote, layer.mVelocity, TVoice::kReleased, layer.mVoice);
  }
  UpdateActivity();
  PublishVoices();
}

template <class TStopCommand, class... TArguments>
bool TPlayerNoteColumn::ScheduleStop(int instrument, int delay, bool compensate, TArguments... arguments) {
  const int offset = TriggerDelay(compensate, delay);
  if (offset <= 0) {
    return false;
  }
  ++mPendingStops;
  ScheduleCommand(new TStopCommand(this, instrument, arguments...), offset);
  return true;
}

void TPlayerNoteColumn::StopNotes(int instrument, int delay, bool compensate) {
  if (ScheduleStop<TTriggerNoteStopCommand>(instrument, delay, compensate, true)) {
    return;
  }
  ReleaseHeldVoices(instrument, false);
}

void TPlayerNoteColumn::ReleaseNotes(int instrument, int delay, bool compensate) {
  if (ScheduleStop<TTriggerNoteOffCommand>(instrument, delay, compensate, true)) {
    return;
  }
  ReleaseHeldVoices(instrument, true);
}

void TPlayerNoteColumn::CutNotes(int instrument, int delay, bool compensate, int fadeSpeed) {
  if (ScheduleStop<TTriggerNoteCutCommand>(instrument, delay, compensate, true, fadeSpeed)) {
    return;
  }
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    const int state = voice.State();
    if ((state == TVoice::kPlaying || state == TVoice::kReleased) && ColumnVoicePlays(voice, instrument)) {
      voice.FadeOut(fadeSpeed);
    }
  }
  PublishVoices();
}

void TPlayerNoteColumn::KillNotes(int instrument, int delay, bool compensate) {
  if (ScheduleStop<TTriggerNoteKillCommand>(instrument, delay, compensate, true)) {
    return;
  }
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (ColumnVoiceSounds(voice) && ColumnVoicePlays(voice, instrument)) {
      voice.SetState(TVoice::kStopped);
    }
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::TriggerNewNoteAction(int instrument, int delay) {
  if (ScheduleStop<TTriggerNewNoteActionCommand>(instrument, delay, true)) {
    return;
  }
  ApplyNewNoteAction(instrument, IsAutoseeking());
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::MuteGroupCut(int instrument, int group) {
  const int64_t now = EngineStamp();
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (ColumnVoiceSounds(voice) && voice.InstrumentIndex() == instrument && voice.Sample() &&
        voice.Sample()->mMuteGroupIndex.Value() == group && voice.TriggerStamp() != now) {
      voice.FadeOut(1);
    }
  }
  PublishVoices();
}

// ---- bulk operations

void TPlayerNoteColumn::StopAll() {
  mScheduler.Clear();
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (ColumnVoiceSounds(voice)) {
      voice.FadeOut(1);
    }
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::KillAll() {
  mScheduler.Clear();
  for (int index = 0; index < kVoiceCount; ++index) {
    VoiceAt(index).SetState(TVoice::kStopped);
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::KillSample(int instrument, int sample) {
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (voice.InstrumentIndex() == instrument && voice.SampleIndex() == sample) {
      voice.SetState(TVoice::kStopped);
    }
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::ClearScheduledCommands() {
  const bool wasBusy = !mScheduler.IsEmpty();
  mScheduler.Clear();
  if (wasBusy) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::ClearLaterCommands() {
  if (mScheduler.IsEmpty()) {
    return;
  }
  const int64_t from = mScheduler.Now() + TriggerDelay(true, 0);
  mScheduler.RemoveCommandsIf(TScheduleTimeGreaterEqualCommandMatch(from));
  if (mScheduler.IsEmpty()) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::FinishAutoseek() {
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (!voice.StartedDuringAutoseek()) {
      continue;
    }
    const bool deferred = voice.HasDeferredTick();
    voice.ClearAutoseek();
    if (ColumnVoiceSounds(voice)) {
      voice.StartModulation(&voice, false);
      const float target = voice.ReadState().mReleaseGain.mTarget;
      voice.ReadState().mReleaseGain.SetImmediately(0.0f);
      voice.ReadState().mReleaseGain.SetTarget(target);
    } else if (voice.State() == TVoice::kFading) {
      voice.ReadState().mReleaseGain.SetImmediately(0.0f);
    }
    if (deferred && voice.State() != TVoice::kStopped) {
      voice.ProcessModulationTick();
    }
  }
  UpdateActivity();
  PublishVoices();
}

// ---- rendering

bool TPlayerNoteColumn::Render(const TResampler& resampler, float* left, float* right, int frames,
                               int blockOffset, float* voiceLeft, float* voiceRight, float* stretchLeft,
                               float* stretchRight) {
  const bool wasBusy = !mScheduler.IsEmpty();
  bool sound = false;
  int done = 0;
  while (done < frames) {
    int chunk = mScheduler.Advance(frames - done);
    if (chunk <= 0) {
      chunk = frames - done;
    }
    if (mActive && voiceLeft && voiceRight) {
      for (int index = 0; index < kVoiceCount; ++index) {
        TVoice& voice = VoiceAt(index);
        if (voice.State() != TVoice::kStopped || !voice.Scheduler().IsEmpty()) {
          sound = voice.Render(resampler, left + done, right + done, chunk, blockOffset + done,
                               voiceLeft + done, voiceRight + done, stretchLeft, stretchRight) ||
                  sound;
        }
      }
    }
    done += chunk;
    PublishVoices();
  }
  if (wasBusy && mScheduler.IsEmpty()) {
    UpdateActivity();
  }
  return sound;
}

void TPlayerNoteColumn::AdvanceSilently(int frames) {
  const bool wasBusy = !mScheduler.IsEmpty();
  int done = 0;
  while (done < frames) {
    int chunk = mScheduler.Advance(frames - done);
    if (chunk <= 0) {
      chunk = frames - done;
    }
    for (int index = 0; index < kVoiceCount; ++index) {
      TVoice& voice = VoiceAt(index);
      if (voice.State() != TVoice::kStopped || !voice.Scheduler().IsEmpty()) {
        voice.AdvanceSilently(chunk);
      }
    }
    done += chunk;
  }
  PublishVoices();
  if (wasBusy && mScheduler.IsEmpty()) {
    UpdateActivity();
  }
}

// ---- instrument and sample changes

void TPlayerNoteColumn::RemoveNoteOnCommands(int instrument) {
  const bool wasBusy = !mScheduler.IsEmpty();
  mScheduler.RemoveCommandsIf(TTriggerNoteOnCommandMatch(instrument));
  if (wasBusy && mScheduler.IsEmpty()) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::OnInstrumentRemoved(int index) {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (voice.InstrumentIndex() == index && voice.State() != TVoice::kStopped) {
      voice.SetState(TVoice::kStopped);
    }
  }
  RemoveNoteOnCommands(index);
  if (mCurrentInstrumentIndex == index) {
    mCurrentInstrumentIndex = 0;
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::RenumberInstruments(int first, int second, bool swap) {
  const auto renumber = [&](int index) {
    if (index == first) {
      return second;
    }
    return swap && index == second ? first : index;
  };
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    voice.SetInstrumentIndex(renumber(voice.InstrumentIndex()));
  }
  RemoveNoteOnCommands(first);
  if (swap) {
    RemoveNoteOnCommands(second);
  }
  mCurrentInstrumentIndex = renumber(mCurrentInstrumentIndex);
  mBaseInstrumentIndex = renumber(mBaseInstrumentIndex);
  // Values that name a sample of a phrase's instrument stay.
  if (!InstrumentColumnSelectsSamples()) {
    mCurrentInstrumentValue = renumber(mCurrentInstrumentValue);
    mBaseInstrumentValue = renumber(mBaseInstrumentValue);
  }
  PublishVoices();
}

void TPlayerNoteColumn::OnInstrumentMoved(int from, int to) { RenumberInstruments(from, to, false); }

void TPlayerNoteColumn::OnInstrumentsSwapped(int first, int second) {
  RenumberInstruments(first, second, true);
}

void TPlayerNoteColumn::RefreshVoice(TPlayerSampleChannel& voice, bool pitchChanged) {
  const TPlayerInstrument* player = FindInstrument(voice.InstrumentIndex());
  const TPlayerSample* played = player ? player->SampleGenerator().Sample(voice.SampleIndex()) : nullptr;
  if (!played || !played->Buffer() || played->Buffer()->NumberOfFrames() == 0) {
    voice.SetState(TVoice::kStopped);
    return;
  }
  voice.AssignSample(voice.InstrumentIndex(), voice.SampleIndex());
  if (pitchChanged) {
    voice.RefreshSample();
  }
}

void TPlayerNoteColumn::RefreshVoices(int instrument, int sample, bool pitchChanged) {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (voice.State() != TVoice::kStopped && voice.InstrumentIndex() == instrument &&
        (sample == -1 || voice.SampleIndex() == sample)) {
      RefreshVoice(voice, pitchChanged);
    }
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::RefreshInstrumentVoices(int instrument, bool pitchChanged) {
  RefreshVoices(instrument, -1, pitchChanged);
}

void TPlayerNoteColumn::RefreshSampleVoices(int instrument, int sample, bool pitchChanged) {
  RefreshVoices(instrument, sample, pitchChanged);
}

void TPlayerNoteColumn::RefreshAllVoices() {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (ColumnVoiceSounds(voice)) {
      RefreshVoice(voice, true);
    }
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::RefreshStretchedVoices() {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (ColumnVoiceSounds(voice) && voice.IsBeatSynced()) {
      RefreshVoice(voice, true);
    }
  }
  UpdateActivity();
  PublishVoices();
}

// ---- external values

void TPlayerNoteColumn::SetExternalVolume(float factor, bool apply) {
  mExternalVolume = factor;
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetVolume(factor * mNoteVolume); });
}

void TPlayerNoteColumn::SetExternalPanning(float offset, bool apply) {
  mExternalPanning = offset;
  const float panning = ColumnClamp01(offset + mNotePanning);
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetPanning(panning); });
}

void TPlayerNoteColumn::SetExternalPitch(double semitones, bool apply) {
  mExternalPitch = semitones;
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetPitchOffset(semitones); });
}

// ---- previews

void TPlayerNoteColumn::TriggerSamplePreview(int note, int instrumentIndex, int sampleIndex, float volume,
                                             float panning, int startFrame, bool noLoop, bool raw, int delay,
                                             bool compensate) {
  const int offset = TriggerDelay(compensate, delay);
  if (offset > 0) {
    ++mPendingNoteOns;
    ScheduleCommand(new TTriggerSamplePreviewEvent(this, note, instrumentIndex, sampleIndex, volume, panning,
                                                   startFrame, noLoop, raw),
                    offset);
    return;
  }
  TPlayerInstrument* instrument = FindInstrument(instrumentIndex);
  TPlayerSample* sample = instrument ? instrument->SampleGenerator().Sample(sampleIndex) : nullptr;
  if (!sample || !sample->Buffer() || sample->Buffer()->NumberOfFrames() == 0) {
    return;
  }
  if (!raw) {
    if (mpTrack) {
      instrument->SampleGenerator().SetOutputRouting(mpTrack->Index(), true);
    }
    TellSampleChainsOfNote(*instrument, sampleIndex, note, ColumnVelocity(volume * mExternalVolume), 0);
  }
  TVoice& voice = VoiceAt(AllocateVoice());
  voice.Reset();
  voice.AssignSample(instrumentIndex, sampleIndex);
  TVoice::TTrigger trigger;
  trigger.mNote = note;
  trigger.mBaseNote = 48;
  trigger.mVolume = volume * mExternalVolume;
  trigger.mPanning = ColumnClamp01(panning + mExternalPanning);
  trigger.mPitchOffset = mExternalPitch;
  trigger.mNoLoop = noLoop;
  trigger.mRaw = raw;
  voice.Trigger(nullptr, trigger);
  if (voice.State() != TVoice::kStopped) {
    voice.SetPlayPosition(startFrame);
    voice.SetDirection(false);
    voice.SetVolume(volume * mExternalVolume);
    voice.SetPanning(ColumnClamp01(panning + mExternalPanning));
  }
  mCurrentNote = note;
  mCurrentInstrumentIndex = instrumentIndex;
  mLastTriggerTime = EngineStamp();
  UpdateActivity();
  PublishVoices();
}

// ---- queries

bool TPlayerNoteColumn::IsNoteHeld() const {
  if (mPendingNoteOns > 0) {
    return true;
  }
  if (mPendingStops > 0) {
    return false;
  }
  for (int index = 0; index < kVoiceCount; ++index) {
    if (VoiceAt(index).State() == TVoice::kPlaying) {
      return true;
    }
  }
  return false;
}

int TPlayerNoteColumn::HeldVelocity(int instrument) const {
  for (int index = 0; index < kVoiceCount; ++index) {
    const TVoice& voice = VoiceAt(index);
    if (voice.State() == TVoice::kPlaying && voice.InstrumentIndex() == instrument) {
      return std::min(127, static_cast<int>(std::trunc(voice.TriggerVolume() * 127.0f)));
    }
  }
  return -1;
}

bool TPlayerNoteColumn::CollectSoundingInstruments(std::vector<int>* instruments) const {
  bool any = false;
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (voice.State() == TVoice::kStopped || !voice.Modulation().AttachedSet()) {
      continue;
    }
    if (!instruments) {
      return true;
    }
    any = true;
    if (std::find(instruments->begin(), instruments->end(), voice.InstrumentIndex()) == instruments->end()) {
      instruments->push_back(voice.InstrumentIndex());
    }
  }
  return any;
}

bool TPlayerNoteColumn::IsSounding() const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    const int state = snapshot.mState;
    if (state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote) {
      return true;
    }
  }
  return false;
}

bool TPlayerNoteColumn::IsSampleSounding(int instrument, int sample) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    const int state = snapshot.mState;
    if ((state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote) &&
        snapshot.mInstrument == instrument && snapshot.mSample == sample) {
      return true;
    }
  }
  return false;
}

bool TPlayerNoteColumn::PlaysInstrument(int instrument) const {
  return SoundingNote(instrument, nullptr, nullptr);
}

bool TPlayerNoteColumn::SoundingNote(int instrument, int* note, float* volume) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    const int state = snapshot.mState;
    if ((state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote) &&
        snapshot.mInstrument == instrument) {
      if (note) {
        *note = snapshot.mNote;
      }
      if (volume) {
        *volume = snapshot.mVolume;
      }
      return true;
    }
  }
  return false;
}

void TPlayerNoteColumn::CollectPlayPositions(std::vector<TPlayPosition>& positions, int instrument,
                                             int sample, bool mapToSliced) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    if (snapshot.mState != TVoice::kStopped && snapshot.mInstrument == instrument &&
        snapshot.mSample == sample) {
      const double start = mapToSliced ? snapshot.mSliceStart.Load() : 0.0;
      positions.push_back({snapshot.mPosition + start, snapshot.mBalance});
    }
  }
}

void TPlayerNoteColumn::CollectModulationPositions(std::vector<double>& positions, int instrument,
                                                   int sample) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    if (snapshot.mState != TVoice::kStopped && snapshot.mInstrument == instrument &&
        snapshot.mSample == sample && snapshot.mModulationPosition >= 0.0) {
      positions.push_back(snapshot.mModulationPosition);
    }
  }
}

void TPlayerNoteColumn::CollectReleasePositions(std::vector<double>& positions, int instrument,
                                                int sample) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    if (snapshot.mState != TVoice::kStopped && snapshot.mInstrument == instrument &&
        snapshot.mSample == sample && snapshot.mReleasePosition >= 0.0) {
      positions.push_back(snapshot.mReleasePosition);
    }
  }
}

// ---- display queries under the voices' modulation locks

namespace {

// A held or released voice of the instrument's sample in the published snapshot.
template <class TSnapshot>
bool ColumnSnapshotSounds(const TSnapshot& snapshot, int instrument, int sample) {
  const int state = snapshot.mState;
  return (state == TPlayerSampleChannel::kPlaying || state == TPlayerSampleChannel::kReleased ||
          state == TPlayerSampleChannel::kReleasedByNewNote) &&
         snapshot.mInstrument == instrument && snapshot.mSample == sample;
}

}  // namespace

void TPlayerNoteColumn::CollectStepperPositions(std::vector<int>& positions, int instrument, int sample) const {
  for (int index = 0; index < kVoiceCount; ++index) {
    if (!ColumnSnapshotSounds(mSnapshots[index], instrument, sample)) {
      continue;
    }
    // The lists change only under this lock (attach and detach); the step is a relaxed atomic.
    TPlayerSampleModulationState& modulation = VoiceAt(index).Modulation();
    const TSpinLockGuard guard(&modulation.Lock());
    int step = -1;
    for (int target = 0; target < TPlayerSampleModulationState::kTargetCount && step < 0; ++target) {
      const TModulationProcessorList& list = modulation.List(target);
      for (int at = 0; at < list.Count(); ++at) {
        const TPlayerSampleModulationProcessor::TProcessor* processor = list.At(at);
        if (processor && processor->Device() && processor->Kind() == TPlayerSampleModulationProcessor::kStepper) {
          step = static_cast<const TPlayerSampleStepperModulationDevice*>(processor->Device())->Step();
          break;
        }
      }
    }
    positions.push_back(step);
  }
}

void TPlayerNoteColumn::CollectModulationValues(std::vector<float>& values, const TSampleModulationDevice* device,
                                                int instrument, int sample) const {
  for (int index = 0; device && index < kVoiceCount; ++index) {
    if (!ColumnSnapshotSounds(mSnapshots[index], instrument, sample)) {
      continue;
    }
    TPlayerSampleModulationState& modulation = VoiceAt(index).Modulation();
    const TSpinLockGuard guard(&modulation.Lock());
    bool found = false;
    for (int target = 0; target < TPlayerSampleModulationState::kTargetCount && !found; ++target) {
      const TModulationProcessorList& list = modulation.List(target);
      for (int at = 0; at < list.Count(); ++at) {
        const TPlayerSampleModulationProcessor::TProcessor* processor = list.At(at);
        if (processor && processor->Device() && processor->Device()->MirroredDocument() == device) {
          values.push_back(processor->LastOutput());
          found = true;
          break;
        }
      }
    }
  }
}
