/*
 * Turns note events into work for a fixed set of 13 sample voices, renders those voices into a
 * block and publishes what they do for readers on other threads. A note start settles instrument,
 * sample and glide first, then tells devices, MIDI and plug-ins, and last hands the note to the
 * voices. Delayed events wait in the column's scheduler, which cuts rendering into chunks so that
 * a command takes effect at its own sample. Operations that change voices end by recomputing
 * activity, by publishing the snapshot, or both. The column must be bound before use: without a
 * context it finds no instruments, and without a song it ignores note starts.
 */
#include "player/voices/PlayerNoteColumn.h"

#include "base/core/AssignIfChanged.h"
#include "model/instrument/SampleBuffers.h"
#include "player/common/PlayerVoiceContext.h"
#include "player/voices/PlayerNoteColumnContext.h"
#include "player/voices/PlayerNoteColumnOwner.h"
#include "player/voices/PlayerNoteColumnTrack.h"
#include "player/voices/PlayerNoteColumnVoiceRules.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleChannel.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

namespace {

using TVoice = TPlayerSampleChannel;

// Two to the 32nd: voice positions are fixed point with 32 fraction bits, so a raw 6442450944
// divided by this is frame 1.5.
constexpr double kColumnUnitStep = 4294967296.0;

// Never fails: characters before '0' and those between '9' and 'A' give 0, and lower case letters,
// which lie above 'F', give 15.
int ColumnHexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  // Letters above 'F' read as 'F'.
  return c >= 'A' ? std::min(c - 'A' + 10, 15) : 0;
}

// The value of a volume or panning field: -1 when it holds a command or nothing.
int ColumnFieldValue(TCharacterPair characters) {
  // "40" gives 4 * 16 + 0 = 64 and "80" gives 128, the highest level. "FF" gives 255, and a
  // command letter such as G in front gives at least 240, so both end up as -1.
  const int value =
      ColumnHexDigit(FirstCharacter(characters)) * 16 + ColumnHexDigit(SecondCharacter(characters));
  return value <= 0x80 ? value : -1;
}

}  // namespace

// Storage and construction are separate steps so that the memory can be cleared between them; the
// destructor has to undo both by hand.
TPlayerNoteColumn::TPlayerNoteColumn(TModulationSlotStock* slots) {
  mpVoices = static_cast<TVoice*>(::operator new(sizeof(TVoice) * kVoiceCount));
  // The voices start from cleared memory: a stolen or restarted voice must never read bytes
  // that an earlier owner of the storage left (renders would differ from run to run).
  std::memset(static_cast<void*>(mpVoices), 0, sizeof(TVoice) * kVoiceCount);
  for (int index = 0; index < kVoiceCount; ++index) {
    // The voices start without a context and get theirs from BindToContext.
    new (&mpVoices[index]) TVoice(nullptr, this, slots);
  }
}

TPlayerNoteColumn::~TPlayerNoteColumn() {
  // Dropped commands still count down the pending counters through LowerPending, so they go while
  // the column and its voices are whole.
  if (!mScheduler.IsEmpty()) {
    mScheduler.Clear();
  }
  // The voices must not call back into a column that is going.
  for (int index = 0; index < kVoiceCount; ++index) {
    mpVoices[index].Bind(mpContext, nullptr);
  }
  // Placement new needs explicit destructor calls, made here in reverse order of construction,
  // before the raw storage is released.
  for (int index = kVoiceCount - 1; index >= 0; --index) {
    mpVoices[index].~TVoice();
  }
  ::operator delete(mpVoices);
}

TPlayerSampleChannel& TPlayerNoteColumn::VoiceAt(int index) const { return mpVoices[index]; }

void TPlayerNoteColumn::Bind(TPlayerNoteColumnContext* song, TPlayerNoteColumnTrack* track,
                             TPlayerNoteColumnOwner* owner, int column, int phraseColumn) {
  // Has to come first: BindToContext sets the song and track to null, so setting them earlier
  // would lose them.
  BindToContext(song, owner, column, phraseColumn);
  mpSong = song;
  mpTrack = track;
}

void TPlayerNoteColumn::BindToContext(TPlayerVoiceContext* context, TPlayerNoteColumnOwner* owner, int column,
                                      int phraseColumn) {
  mpContext = context;
  mpSong = nullptr;
  mpTrack = nullptr;
  mpOwner = owner;
  mColumnIndex = column;
  mPhraseColumnIndex = phraseColumn;
  for (int index = 0; index < kVoiceCount; ++index) {
    VoiceAt(index).Bind(context, this);
  }
}

void TPlayerNoteColumn::BindToDirectSamplePlayer(TPlayerNoteColumnContext* song,
                                                 TPlayerNoteColumnTrack* track, TPlayerNoteColumnOwner* owner,
                                                 int column) {
  // Phrase column -1 turns off the phrase branches, such as sample selection by the instrument
  // byte and the phrase's own line length.
  Bind(song, track, owner, column, -1);
}

// ---- what the column reads of the song and engine

TPlayerVoiceInstrument* TPlayerNoteColumn::FindInstrument(int index) const {
  return mpContext ? mpContext->ResolveVoiceInstrument(index) : nullptr;
}

bool TPlayerNoteColumn::IsValidInstrument(int index) const { return FindInstrument(index) != nullptr; }

int TPlayerNoteColumn::PlaybackEngineVersion() const {
  // A column without a context behaves as engine version 6 and so uses all 13 slots.
  return mpContext ? mpContext->PlaybackEngineVersion() : 6;
}

int TPlayerNoteColumn::VoiceSlotCount() const {
  return PlaybackEngineVersion() >= 5 ? kVoiceCount : kLegacyVoiceCount;
}

bool TPlayerNoteColumn::IsAutoseeking() const { return mpContext && mpContext->IsAutoseekReplaying(); }

int64_t TPlayerNoteColumn::EngineStamp() const { return mpContext ? mpContext->CurrentStamp() : 0; }

bool TPlayerNoteColumn::InPhraseScriptMode() const {
  return mpOwner && mpOwner->ColumnsFollowPhraseScript();
}

// Judges the column as a whole, while IsSampleSelection judges one instrument byte. They differ in
// script mode, where this is false but a non-empty byte still selects a sample.
bool TPlayerNoteColumn::InstrumentColumnSelectsSamples() const {
  if (!mpOwner || mPhraseColumnIndex < 0 || InPhraseScriptMode()) {
    return false;
  }
  return mpOwner->PhraseInstrumentColumnIsVisible();
}

bool TPlayerNoteColumn::IsSampleSelection(int instrumentByte) const {
  if (!mpOwner || mPhraseColumnIndex < 0 || !mpOwner->ColumnsPlayPhrase()) {
    return false;
  }
  // In script mode the byte alone decides; an empty one leaves the choice to the keyzones.
  if (InPhraseScriptMode()) {
    return instrumentByte != kEmptyInstrument;
  }
  return mpOwner->PhraseInstrumentColumnIsVisible();
}

int TPlayerNoteColumn::MidiChannelOfValue() const {
  // Sample values count from 1 for channels: 1 gives channel 0, 16 and above give 15, and 0 gives
  // -1, the same as no channel.
  return InstrumentColumnSelectsSamples() ? std::clamp(mCurrentInstrumentValue - 1, -1, 15) : -1;
}

// Adds up the instrument's latency, the delay within the line, the samples already done in the
// block and the phrase column's place in it. With 6000 samples per line and a delay of 64, the
// delay's part is 64 / 256 * 6000 = 1500 samples.
int TPlayerNoteColumn::TriggerDelay(bool compensate, int delay) const {
  // An event marked -1 has already waited in the scheduler, so adding any offset again would delay
  // it twice.
  if (delay == -1 || !mpContext) {
    return 0;
  }
  int64_t offset = 0;
  if (compensate) {
    if (TPlayerVoiceInstrument* instrument = FindInstrument(mCurrentInstrumentIndex)) {
      offset += instrument->LatencyOffset();
    }
  }
  if (delay > 0) {
    offset += static_cast<int64_t>(delay / 256.0 * SamplesPerLine());
  }
  const int engineOffset = mpContext->SamplesDoneInBlock();
  if (engineOffset > 0) {
    offset += engineOffset;
  }
  // A phrase column's triggers come from its phrase player's place inside the block.
  if (mpOwner && mPhraseColumnIndex >= 0 && mpOwner->ColumnBlockOffset() > 0) {
    offset += mpOwner->ColumnBlockOffset();
  }
  // The sum is kept in 64 bits and capped here, so a very long line cannot overflow the int that
  // the scheduler takes.
  return static_cast<int>(std::min<int64_t>(offset, INT32_MAX));
}

double TPlayerNoteColumn::SamplesPerLine() const {
  // A phrase column whose owner reports no positive line length falls back to the engine's timing.
  if (mpOwner && mPhraseColumnIndex >= 0 && mpOwner->ColumnSamplesPerLine() > 0.0) {
    return mpOwner->ColumnSamplesPerLine();
  }
  return mpContext ? mpContext->SamplesPerLine() : 0.0;
}

void TPlayerNoteColumn::ScheduleCommand(TCommand* command, int offset) {
  if (!command) {
    return;
  }
  // Only the step from empty to filled can change the activity, so later commands skip the
  // recomputation.
  const bool wasEmpty = mScheduler.IsEmpty();
  mScheduler.Schedule(command, offset);
  if (wasEmpty) {
    UpdateActivity();
  }
}

// The floor at zero keeps a surplus call from making a counter negative, which would hide the next
// pending event from tests for a count above zero.
void TPlayerNoteColumn::LowerPending(TPendingKind kind) {
  int& counter = kind == kPendingNoteOn ? mPendingNoteOns : mPendingStops;
  counter = std::max(counter - 1, 0);
}

// ---- activity and the published snapshot

void TPlayerNoteColumn::UpdateActivity() {
  // Waiting commands count as activity, the column's and each voice's own. Otherwise a column
  // holding only a delayed note could be taken for idle before the note starts.
  bool active = !mScheduler.IsEmpty();
  for (int index = 0; index < kVoiceCount && !active; ++index) {
    const TVoice& voice = VoiceAt(index);
    active = voice.State() != TVoice::kStopped || !voice.Scheduler().IsEmpty();
  }
  mActive = active;
  // mOwnerActive holds what the owner was last told, so the owner is called on a change and not
  // after every operation.
  if (AssignIfChanged(mOwnerActive, active)) {
    NotifyOwner();
  }
}

void TPlayerNoteColumn::NotifyOwner() {
  if (mpOwner) {
    mpOwner->UpdateActivity(*this);
  }
}

void TPlayerNoteColumn::PublishVoices() {
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    TVoiceSnapshot& snapshot = mSnapshots[index];
    snapshot.mState = voice.State();
    // A stopped voice updates only its state; the other fields keep their last values, so a reader
    // has to check the state before using them.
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
    const TResamplerState* stretched = voice.IsTimeStretched() ? voice.StretchedReadState() : nullptr;
    const TResamplerState& shown = stretched ? *stretched : read;
    snapshot.mPosition = static_cast<double>(shown.mPosition) / kColumnUnitStep;
    const TPlayerSample* sample = voice.Sample();
    // Reset first, so a voice whose sample is no slice, or whose marker is missing, shows no
    // leftover start from an earlier note.
    snapshot.mSliceStart = 0.0;
    if (sample && sample->IsAlias() && voice.SampleIndex() >= 1) {
      const TPlayerSample* master = sample->Generator().Sample(0);
      // Sample 0 holds the markers and slice n begins at marker n - 1, so sample 3 reads marker 2.
      if (master && voice.SampleIndex() - 1 < master->SliceMarkerCount()) {
        snapshot.mSliceStart = master->SliceMarker(voice.SampleIndex() - 1).mSamplePosition.Value();
      }
    }
    const float left = read.mLeftGain * read.mPanGain.mLeftGain.mCurrent;
    const float right = read.mRightGain * read.mPanGain.mRightGain.mCurrent;
    // The right share of the total gain: left 0.25 and right 0.75 give 0.75. When both are zero
    // the centre is shown, which also avoids a division by zero.
    snapshot.mBalance = left + right > 0.0f ? right / (left + right) : 0.5f;
    const bool modulated = voice.Modulation().AttachedSet() != nullptr;
    const bool heldOrReleased = voice.State() == TVoice::kPlaying || voice.State() == TVoice::kReleased ||
                                voice.State() == TVoice::kReleasedByNewNote;
    // -1 means there is nothing to show: no modulation set, or a voice that is fading. The release
    // position also stays -1 while the note is held.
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
  // The characters serve only to tell whether a level was given; the levels themselves come from
  // the numeric arguments.
  TriggerNoteStart({.mNoteByte = noteByte,
                    .mInstrumentByte = instrumentByte,
                    .mVolume = volume,
                    .mVolumeGiven = ColumnFieldValue(volumeCharacters) >= 0,
                    .mPanning = panning,
                    .mPanningGiven = ColumnFieldValue(panningCharacters) >= 0,
                    .mSampleOffset = sampleOffset,
                    .mGlide = glide,
                    .mBackwards = backwards,
                    .mRetrigger = retrigger},
                   delay);
}

void TPlayerNoteColumn::TriggerNoteStart(const TNoteStart& start, int delay) {
  if (!mpSong) {
    return;
  }
  const int noteByte = start.mNoteByte;
  const int instrumentByte = start.mInstrumentByte;
  const bool retrigger = start.mRetrigger;
  bool glide = start.mGlide;
  // The external volume is included only in what devices, MIDI and plug-ins hear; the note passed
  // to the voices carries the unscaled volume.
  const int velocity = ColumnVelocity(start.mVolume * mExternalVolume);
  // Note-off (120) and empty (121) bytes reuse the column's current note, so a retrigger on such a
  // line has a pitch to play.
  const int note = noteByte < kNoteOff ? noteByte : mCurrentNote;
  if (note > 119) {
    return;
  }
  TNoteOn noteOn;
  noteOn.mNote = note;
  noteOn.mNoteByte = noteByte;
  noteOn.mInstrumentByte = instrumentByte;
  noteOn.mVolume = start.mVolume;
  noteOn.mVolumeGiven = start.mVolumeGiven;
  noteOn.mPanning = start.mPanning;
  noteOn.mPanningGiven = start.mPanningGiven;
  noteOn.mSampleOffset = start.mSampleOffset;
  noteOn.mBackwards = start.mBackwards;
  noteOn.mRetrigger = retrigger;
  noteOn.mAutoSeek = IsAutoseeking();
  const bool emptyByte = instrumentByte == kEmptyInstrument;
  // An empty instrument byte stands for the last value used, so lines may leave the instrument
  // out.
  const int value = emptyByte ? mCurrentInstrumentValue : instrumentByte;
  bool selectsSample = false;
  bool validSample = false;
  // A phrase column takes its instrument from the owner, which leaves the instrument byte free to
  // name a sample of that instrument.
  if (mpOwner && mPhraseColumnIndex >= 0 && mpOwner->ColumnsPlayPhrase()) {
    noteOn.mInstrument = mpOwner->ColumnPhraseInstrument();
    TPlayerVoiceInstrument* instrument = FindInstrument(noteOn.mInstrument);
    if (!instrument) {
      return;
    }
    if (IsSampleSelection(instrumentByte)) {
      selectsSample = true;
      validSample = value >= 0 && value < instrument->SampleCount();
      // A glide bends a voice that already sounds, so it is dropped when the line names a
      // different sample. The other branch does the same for a different instrument.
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

  // While the engine seeks, the voices are still started but nothing is sent out, so skipped notes
  // do not reach devices, MIDI or plug-ins.
  if (!noteOn.mAutoSeek && mpTrack) {
    if (noteByte < kNoteOff) {
      mpTrack->TellDevicesOfNoteOn(noteOn.mInstrument, noteByte, velocity, delay);
    }
    const int track = mpTrack->ColumnTrackIndex();
    const int channel = selectsSample ? std::clamp(value - 1, -1, 15) : -1;
    bool sendMidi = true;
    bool sendPlugin = true;
    // A retrigger on a note-off line sends nothing. On an empty line it sends only to the outputs
    // whose slot still holds a note, so it cannot revive one that has ended.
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
      // A sample number outside the instrument plays nothing, yet the new note action still runs
      // on the voices of all instruments, as it would for a real note.
      TriggerNewNoteAction(-1, delay);
    }
    return;
  }
  TriggerSampleNoteOn(noteOn, delay, true);
}

void TPlayerNoteColumn::EndOutputNotes(int delay, bool cut) {
  (void)cut;
  // Ending notes needs both the song that sends and the track that gives the slot's index; a
  // column bound only to a context has neither.
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  mpSong->MidiNoteOff(mpTrack->ColumnTrackIndex(), mColumnIndex, mPhraseColumnIndex, delay, true);
  mpSong->PluginNoteOff(mpTrack->ColumnTrackIndex(), mColumnIndex, mPhraseColumnIndex, delay, true);
}

void TPlayerNoteColumn::TellChainsOfNoteOff(int releaseVelocity, int delay) {
  if (!mpSong || !mpTrack || IsAutoseeking()) {
    return;
  }
  mpTrack->TellDevicesOfNoteOff(mCurrentInstrumentIndex, releaseVelocity, delay);
  TPlayerVoiceInstrument* instrument = FindInstrument(mCurrentInstrumentIndex);
  if (!instrument) {
    return;
  }
  // Only held voices of the current instrument count, and each one names the sample whose chain is
  // told.
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    const TVoice& voice = VoiceAt(slot);
    if (voice.State() != TVoice::kPlaying || voice.InstrumentIndex() != mCurrentInstrumentIndex) {
      continue;
    }
    instrument->TellChainsOfNoteOff(voice.SampleIndex(), releaseVelocity, delay);
  }
}

void TPlayerNoteColumn::TriggerNoteOff(int delay, int releaseVelocity) {
  // Must precede the release: it looks for voices in the playing state, and after an immediate
  // release it would find none.
  TellChainsOfNoteOff(releaseVelocity, delay);
  EndOutputNotes(delay, false);
  ReleaseNotes(-1, delay, true);
}

void TPlayerNoteColumn::StopOutputNotes(int delay) { EndOutputNotes(delay, false); }

void TPlayerNoteColumn::TriggerNoteCut(int delay) {
  // Unlike a note-off, a cut does not tell the devices or the sample chains; it only ends the MIDI
  // and plug-in notes.
  EndOutputNotes(delay, true);
  CutNotes(-1, delay, true, 1);
}

template <class TApply>
void TPlayerNoteColumn::ApplyToHeldAndReleased(bool apply, TApply&& change, bool evenWhileStopping) {
  // While a stop is pending the voices keep their values unless the caller asks otherwise. The
  // external setters store their value before calling, so it is kept even then.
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

// ---- bulk operations

void TPlayerNoteColumn::StopAll() {
  mScheduler.Clear();
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    // These voices fade instead of stopping, so the column usually stays active after this call
    // until they have run out.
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
  // Only voices are stopped; commands waiting in the column's scheduler stay.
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
  // Taken before the clear, since afterwards there is no telling whether the activity may have
  // changed.
  const bool wasBusy = !mScheduler.IsEmpty();
  mScheduler.Clear();
  if (wasBusy) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::FinishAutoseek() {
  for (int index = 0; index < kVoiceCount; ++index) {
    TVoice& voice = VoiceAt(index);
    if (!voice.StartedDuringAutoseek()) {
      continue;
    }
    // Read before ClearAutoseek, so that the voice's state during the seek decides about the tick
    // made up below.
    const bool deferred = voice.HasDeferredTick();
    voice.ClearAutoseek();
    if (ColumnVoiceSounds(voice)) {
      voice.StartModulation(&voice, false);
      // The target is saved before the gain is set to zero and then restored, so a voice that
      // comes in mid-sample ramps up from silence instead of clicking.
      const float target = voice.ReadState().mReleaseGain.mTarget;
      voice.ReadState().mReleaseGain.SetImmediately(0.0f);
      voice.ReadState().mReleaseGain.SetTarget(target);
    } else if (voice.State() == TVoice::kFading) {
      // A voice already fading when the seek ends goes straight to silence, so the tail of a
      // skipped note is not heard.
      voice.ReadState().mReleaseGain.SetImmediately(0.0f);
    }
    // Comes after StartModulation, so that the tick runs on modulation that has been started.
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
    // With 512 frames and a command 200 frames in, the block renders as chunks of 200 and 312, and
    // the second already has the command's effect.
    int chunk = mScheduler.Advance(frames - done);
    // Taking the rest of the block guarantees progress; a chunk of zero would loop forever.
    if (chunk <= 0) {
      chunk = frames - done;
    }
    // Read again for each chunk, because a command may just have started the first voice. Without
    // voice scratch the commands still run on time, but no voice renders.
    if (mActive && voiceLeft && voiceRight) {
      auto renders = [](const TVoice& voice) {
        // A stopped voice with commands of its own still has to run, or those commands would never
        // come due.
        return voice.State() != TVoice::kStopped || !voice.Scheduler().IsEmpty();
      };
      for (int index = 0; index < kVoiceCount; ++index) {
        TVoice& voice = VoiceAt(index);
        if (!renders(voice)) {
          continue;
        }
        // Up to four voices in a row that pair render together (their ladders side by side),
        // with the bits and the order of mixing of one after the other; the voice scratch holds
        // four times the chunk, four voices' frames.
        TVoice* group[TVoice::kMaxSideBySide] = {&voice};
        int grouped = 1;
        int last = index;
        if (voice.RendersInPairs()) {
          for (int next = index + 1; next < kVoiceCount && grouped < TVoice::kMaxSideBySide; ++next) {
            TVoice& other = VoiceAt(next);
            if (!renders(other)) {
              continue;
            }
            // Idle voices may be skipped over, but a sounding voice that cannot pair ends the
            // group. Reaching past it would mix the later voices before it and change the order of
            // the sums.
            if (!other.RendersInPairs()) {
              break;
            }
            group[grouped++] = &other;
            last = next;
          }
        }
        if (grouped > 1) {
          // The render call stands left of the "or" on purpose: with the flag first,
          // short-circuiting would skip every voice after the first audible one. The single voice
          // call below follows the same rule.
          sound = TVoice::RenderSideBySide(group, grouped, resampler, left + done, right + done, chunk,
                                           blockOffset + done, voiceLeft + done, voiceRight + done) ||
                  sound;
          // The loop goes on after the last grouped voice; those passed over in between were idle.
          index = last;
          continue;
        }
        sound = voice.Render(resampler, left + done, right + done, chunk, blockOffset + done, voiceLeft + done,
                             voiceRight + done, stretchLeft, stretchRight) ||
                sound;
      }
    }
    done += chunk;
    // Published for each chunk, so readers on other threads lag by a chunk at most and not by a
    // whole block.
    PublishVoices();
  }
  // Once the last command has run, the column may be idle, and no other call here would tell the
  // owner.
  if (wasBusy && mScheduler.IsEmpty()) {
    UpdateActivity();
  }
  return sound;
}

// Moves time on without output, in the same chunks as Render, so commands meet the voices at the
// same sample. The snapshot is published once at the end.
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

void TPlayerNoteColumn::OnInstrumentRemoved(int index) {
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    if (voice.InstrumentIndex() == index && voice.State() != TVoice::kStopped) {
      voice.SetState(TVoice::kStopped);
    }
  }
  // Note-ons still waiting for this instrument would otherwise start after it is gone.
  RemoveNoteOnCommands(index);
  if (mCurrentInstrumentIndex == index) {
    mCurrentInstrumentIndex = 0;
  }
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::RenumberInstruments(int first, int second, bool swap) {
  // Moving 2 to 5 maps 2 to 5 and leaves 5 alone; swapping them also maps 5 to 2. Other indices
  // pass through unchanged.
  const auto renumber = [&](int index) {
    if (index == first) {
      return second;
    }
    return swap && index == second ? first : index;
  };
  for (int slot = 0; slot < kVoiceCount; ++slot) {
    TVoice& voice = VoiceAt(slot);
    // Stopped voices are renumbered too, so no slot keeps an outdated index that a later
    // comparison could match.
    voice.SetInstrumentIndex(renumber(voice.InstrumentIndex()));
  }
  // Waiting note-ons carry the old number; they are dropped, not renumbered.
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
  const TPlayerVoiceInstrument* player = FindInstrument(voice.InstrumentIndex());
  const TPlayerSample* played = player ? player->Sample(voice.SampleIndex()) : nullptr;
  // A voice must not go on reading a sample that is gone or has no frames, so it stops at once,
  // without a fade.
  if (!played || !played->Buffer() || played->Buffer()->NumberOfFrames() == 0) {
    voice.SetState(TVoice::kStopped);
    return;
  }
  // Looks the sample up again by its indices, so the voice follows a replaced sample; pitch,
  // stretching and loop are redone only on request.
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
  // Needed because RefreshVoice may have stopped the last sounding voice.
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
    // Only beat-synced voices depend on the line length, so the others are left undisturbed.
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
  // The factor multiplies the note's own volume and not the voice's present one, so repeated calls
  // do not build up: a factor of 0.5 on a note at 0.8 always gives 0.4.
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetVolume(factor * mNoteVolume); });
}

void TPlayerNoteColumn::SetExternalPanning(float offset, bool apply) {
  mExternalPanning = offset;
  // The offset is added to the note's panning and kept within 0..1: 0.3 on a note at 0.9 gives
  // 1.0.
  const float panning = ColumnClamp01(offset + mNotePanning);
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetPanning(panning); });
}

void TPlayerNoteColumn::SetExternalPitch(double semitones, bool apply) {
  mExternalPitch = semitones;
  ApplyToHeldAndReleased(apply, [&](TVoice& voice) { voice.SetPitchOffset(semitones); });
}

// ---- previews

