/*
 * Starts, releases, cuts and recycles the sample voices of one note column. A trigger records the
 * note as the column's current (and, unless it glides, base) note, finds the matching samples,
 * tells their device chains, and then either starts voices at once or queues a command for a later
 * position. Both ways lead to StartVoices, which treats the old voices first and then allocates
 * and triggers one voice per sample. The stop calls share the same now-or-later split through
 * ScheduleStop. The fixed voice array, mCurrentVoice and the base note are shared by all of this,
 * so the order of reading and changing voices matters.
 */
#include "player/voices/PlayerNoteColumn.h"

#include "base/memory/AllocaMemoryResource.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleBuffers.h"
#include "player/voices/PlayerNoteColumnCommands.h"
#include "player/voices/PlayerNoteColumnTrack.h"
#include "player/voices/PlayerNoteColumnVoiceRules.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleChannel.h"
#include "player/voices/PlayerSampleSplitMap.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

namespace {

using TVoice = TPlayerSampleChannel;

// Instrument -1 is the wildcard that lets a stop or new-note action reach the voices of every
// instrument.
bool ColumnVoicePlays(const TVoice& voice, int instrument) {
  return instrument == -1 || voice.InstrumentIndex() == instrument;
}


// The largest stack lists: every match of a note, and the note-off layers of all voices.
constexpr int kColumnMaxSamples = 256;

}  // namespace

using namespace TPlayerNoteColumnCommands;

// ---- note-ons

void TPlayerNoteColumn::TellSampleChainsOfNote(TPlayerVoiceInstrument& instrument, int sample, int note,
                                               int velocity, int delay) {
  instrument.TellChainsOfNoteOn(sample, note, velocity, delay);
}

// Returns the velocity with the column's external volume applied: volume 0.5 at external volume 1
// gives 63.5, rounded to 64. It also changes the note passed in, which leaves with the base note
// and velocity filled in.
int TPlayerNoteColumn::RecordTrigger(TNoteOn& noteOn, int value) {
  const int velocity = ColumnVelocity(noteOn.mVolume * mExternalVolume);
  mLastTriggerTime = EngineStamp();
  mCurrentNote = noteOn.mNote;
  mCurrentVelocity = velocity;
  mCurrentInstrumentIndex = noteOn.mInstrument;
  mCurrentInstrumentValue = value;
  // A glide moves the current note but leaves the base alone, so a chain of glides keeps looking
  // up samples with the note that began it.
  if (!noteOn.mGlide) {
    mBaseNote = noteOn.mNote;
    mBaseVelocity = velocity;
    mBaseInstrumentIndex = noteOn.mInstrument;
    mBaseInstrumentValue = value;
  }
  // The base values travel with the note, so a start carried out later still uses those of its own
  // trigger, even if another note has changed the column's base by then.
  noteOn.mBaseNote = mBaseNote;
  noteOn.mBaseVelocity = mBaseVelocity;
  return velocity;
}

// Without a track there is nothing to route to. The document value is written only when it
// differs, so repeated notes on the same track leave it untouched.
void TPlayerNoteColumn::RouteTrigger(TPlayerVoiceInstrument& instrument) {
  if (!mpTrack) {
    return;
  }
  TKorvaneInstrument& document = instrument.InstrumentDocument();
  if (document.mTriggerTrack.Value() != mpTrack->ColumnTrackIndex()) {
    document.mTriggerTrack = mpTrack->ColumnTrackIndex();
  }
  instrument.SetOutputRouting(mpTrack->ColumnTrackIndex(), true);
}

// Records the note before looking for the instrument, so the column's current note changes even
// when no instrument is found. The sample match is made here and only its index range is handed
// on; StartSampleNoteOn fetches the samples again from that range.
void TPlayerNoteColumn::TriggerSampleNoteOn(const TNoteOn& given, int delay, bool compensate) {
  if (!mpSong) {
    return;
  }
  TNoteOn noteOn = given;
  const bool sameBaseInstrument = mBaseInstrumentIndex == noteOn.mInstrument;
  const int velocity = RecordTrigger(
      noteOn, noteOn.mInstrumentByte == kEmptyInstrument ? noteOn.mInstrument : noteOn.mInstrumentByte);
  TPlayerVoiceInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument) {
    return;
  }
  TPlayerVoiceInstrument& generator = *instrument;
  RouteTrigger(*instrument);
  TPlayerSampleSplitMap& map = generator.SplitMap();
  int first = 0;
  int last = 0;
  // With an overlapping mode set, a glide within the same instrument keeps the range its starting
  // note selected, so it stays on the samples already sounding. A first index of -1 means no range
  // is remembered, as after an explicitly chosen sample.
  if (noteOn.mGlide && map.OverlappingMode() != 0 && sameBaseInstrument && mRangeFirst != -1) {
    first = mRangeFirst;
    last = mRangeLast;
  } else {
    // Layer 0 holds the note-on samples; TriggerNoteOffLayer asks for layer 1. A glide is matched
    // by the base note and velocity rather than by its target note.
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
  // The range includes both ends, so a last index below the first runs no step.
  for (int index = first; index <= last; ++index) {
    TPlayerSample* sample = map.GetMatch(0, lookupNote, lookupVelocity, index);
    if (!sample) {
      break;
    }
    // Chains hear of the note now and get the delay as a number, even when the voices themselves
    // wait for a scheduled command. They are told the played note, which for a glide is the target
    // and not the lookup note.
    TellSampleChainsOfNote(*instrument, sample->mSampleIndex, noteOn.mNote, velocity, delay);
  }
  const int offset = TriggerDelay(compensate, delay);
  if (offset > 0) {
    // Counted before the command is queued, so the voices published next already go with the
    // pending note-on. The -1 sits where the explicit trigger passes its sample index.
    ++mPendingNoteOns;
    ScheduleCommand(new TTriggerSampleNoteOnCommand(this, first, last, -1, noteOn, compensate), offset);
    PublishVoices();
    return;
  }
  StartSampleNoteOn(first, last, noteOn, compensate);
}

void TPlayerNoteColumn::StartSampleNoteOn(int first, int last, const TNoteOn& noteOn, bool compensate) {
  TPlayerVoiceInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument || last < first) {
    return;
  }
  // Both ends count, so a range of 2 to 5 gives 4 entries. The cap bounds the stack use here and
  // matches the size of the index list in StartVoices.
  const int count = std::min(last - first + 1, kColumnMaxSamples);
  // The extra alignment bytes leave room to move the first entry up to an aligned address. The
  // block comes from alloca and ends with this function, so StartVoices must not keep the pointer.
  const std::size_t bytes = sizeof(TSampleEntry) * static_cast<std::size_t>(count) + alignof(TSampleEntry);
  void* scratch = alloca(bytes);
  TAllocaMemoryResource<8> memory(scratch, bytes);
  auto* samples =
      static_cast<TSampleEntry*>(memory.allocate(sizeof(TSampleEntry) * count, alignof(TSampleEntry)));
  const TPlayerSampleSplitMap& map = instrument->SplitMap();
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
    // The stack block is raw memory, so each entry is constructed in place rather than assigned.
    new (&samples[found++]) TSampleEntry(entry);
  }
  StartVoices(samples, found, noteOn, compensate);
}

// Plays one given sample without consulting the split map. The sample index is also what gets
// recorded as the instrument value, in place of the instrument byte.
void TPlayerNoteColumn::TriggerExplicitSampleNoteOn(int sample, const TNoteOn& given, int delay,
                                                    bool compensate) {
  if (!mpSong) {
    return;
  }
  TNoteOn noteOn = given;
  const int velocity = RecordTrigger(noteOn, sample);
  // Forgets the range of an earlier mapped note, so that a later glide cannot reuse indices that
  // have nothing to do with this sample.
  if (!noteOn.mGlide) {
    mRangeFirst = -1;
    mRangeLast = -1;
  }
  TPlayerVoiceInstrument* instrument = FindInstrument(noteOn.mInstrument);
  if (!instrument || !instrument->Sample(sample)) {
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

// The base note and the mapping flags keep the defaults of TSampleEntry, as no split map entry was
// matched.
void TPlayerNoteColumn::StartExplicitSampleNoteOn(int sample, const TNoteOn& noteOn, bool compensate) {
  TPlayerVoiceInstrument* instrument = FindInstrument(noteOn.mInstrument);
  TPlayerSample* played = instrument ? instrument->Sample(sample) : nullptr;
  if (!played) {
    return;
  }
  TSampleEntry entry;
  entry.mpSample = played;
  entry.mSampleIndex = sample;
  StartVoices(&entry, 1, noteOn, compensate);
}

void TPlayerNoteColumn::TriggerSampleNote(int note, int instrument, int sampleSelector, float velocity,
                                          float panning, int sampleOffset, bool glide, bool compensate) {
  // Bytes above 119, such as the note-off 120, are not playable notes and are dropped before any
  // column state changes.
  if (note < 0 || note > 119) {
    return;
  }
  TNoteOn noteOn;
  noteOn.mNote = note;
  noteOn.mNoteByte = note;
  noteOn.mInstrument = instrument;
  noteOn.mInstrumentByte = instrument & 0xFF;
  // A live note gives both levels. The velocity stays the number it came as: the voices never
  // got it rounded to a MIDI step (only the MIDI and plug-in outputs round it).
  noteOn.mVolume = velocity;
  noteOn.mPanning = panning;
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

// Takes the note by value because a glide with nothing to glide from may be turned into a normal
// note below. The steps run in a fixed order: find the voices to continue, apply the new-note
// action, settle volume, panning and offset, then trigger each sample.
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
        // From engine version 3 on only a held voice lets the empty note retrigger; before that a
        // released, still fading voice is enough.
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
  // Decides whether modulation restarts. A plain note without an instrument is not a new note, so
  // it takes a fresh voice but carries on the modulation of an earlier one.
  bool newNote = scriptMode || (!noteOn.mGlide && (noteOn.mRetrigger || instrumentGiven));
  const bool explicitValues = scriptMode || noteOn.mRetrigger || instrumentGiven;

  // The most recent held or released voice of each sample, to glide or continue from.
  int previous[kColumnMaxSamples];
  // This search has to come before ApplyNewNoteAction, which can move a voice to
  // kReleasedByNewNote, a state the search does not accept.
  bool anyPrevious = false;
  for (int entry = 0; entry < count; ++entry) {
    previous[entry] = -1;
    // A new note that does not glide continues nothing, so its entries stay at -1 without a
    // search.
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
    // A glide that finds no voice to move is dropped, unless compensation was asked for; then it
    // becomes an ordinary note and the new-note action applies as usual.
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
  // Explicit values are remembered for later notes. After a note with an instrument at volume 0.5,
  // a note with neither instrument nor volume plays at 0.5 too; a volume it does give is used for
  // that note but not remembered.
  if (explicitValues) {
    mNoteVolume = volume;
    mNotePanning = panning;
  } else {
    volume = noteOn.mVolumeGiven ? volume : mNoteVolume;
    panning = noteOn.mPanningGiven ? panning : mNotePanning;
  }

  int sampleOffset = noteOn.mSampleOffset;
  bool plainOffset = false;
  // A retrigger without an offset repeats the last one. Any other note stores its own, including
  // -1, so a normal note without an offset clears what later retriggers would repeat.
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
    // While seeking, only samples marked for it start; the others stay silent until their next
    // note.
    if (autoseek && !sample->mAutoSeek.Value()) {
      continue;
    }
    const int group = sample->mMuteGroupIndex.Value();
    if (!noteOn.mGlide && group != -1) {
      // Every column of the track cuts the group: the direct sample player's and those of the
      // column players (their own and phrase columns).
      const bool cutHere = mpTrack && mpTrack->MuteGroupCut(noteOn.mInstrument, group, this);
      // The track reports whether this column was among those it cut. If it was not, or there is
      // no track, the column cuts its own voices.
      if (!cutHere) {
        MuteGroupCut(noteOn.mInstrument, group);
      }
    }
    // The voice whose modulation goes on.
    const TVoice* continueFrom = nullptr;
    // Looks for a source in falling order of closeness: the latest voice of the same sample, the
    // column's current voice if it has the same instrument, then the first voice of that
    // instrument. The last two do not check the state, so a stopped voice can serve as well.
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
      // When several samples are layered, only those that already have a voice glide; the rest do
      // not start.
      if (previous[entry] == -1) {
        continue;
      }
      voice = &VoiceAt(previous[entry]);
    } else {
      voice = &VoiceAt(AllocateVoice());
      // A recycled slot still holds its former note, so it is reset before the sample is assigned
      // and triggered. The effect phases restart with it, whereas a glide keeps them running.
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
    // The external panning is an offset, so the sum can leave the range: 0.8 plus 0.5 is held at
    // 1.0.
    trigger.mPanning = ColumnClamp01(panning + mExternalPanning);
    trigger.mPitchOffset = mExternalPitch;
    trigger.mStartOffset = sampleOffset;
    trigger.mBackward = noteOn.mBackwards;
    trigger.mKeyNotMapped = !sampleEntry.mMapKeyToPitch;
    trigger.mVelocityNotMapped = !sampleEntry.mMapVelocityToVolume && !noteOn.mGlide;
    trigger.mPlainOffset = plainOffset;
    trigger.mAutoSeek = noteOn.mAutoSeek;
    // The source can be the very voice being triggered, either in a glide or because AllocateVoice
    // returned its slot and it has just been reset. A voice is never given itself as its source.
    voice->Trigger(continueFrom == voice ? nullptr : continueFrom, trigger);
  }
  UpdateActivity();
  PublishVoices();
}

// ---- voice management

int TPlayerNoteColumn::AllocateVoice() {
  // Picks a slot in order of preference: a stopped one, a fading one, then a sounding one that is
  // stolen. The caller must reset and assign the slot, which becomes mCurrentVoice straight away.
  const int version = PlaybackEngineVersion();
  const int slots = VoiceSlotCount();
  // The search begins after the last used slot and wraps round: with 4 slots and current voice 2
  // it visits 3, 0, 1, 2.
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
  // The slot count can be smaller than the index last used, so the starting candidate is held
  // inside it.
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
      // Compares where the release gain is heading rather than where it is now; between equal
      // targets the older voice wins.
      if (target < quietestTarget || (target == quietestTarget && age > quietestAge)) {
        quietest = index;
        quietestTarget = target;
        quietestAge = age;
      }
    } else if (voice.State() == TVoice::kFading) {
      const float volume = voice.ReadState().mReleaseGain.mCurrent;
      // Among fading voices the current gain decides. The first one must lie below the current
      // voice's release target, or equal it with some age, to be taken.
      if (volume < fadingVolume || (volume == fadingVolume && age > fadingAge)) {
        fading = index;
        fadingVolume = volume;
        fadingAge = age;
      }
    }
  }
  // Engine versions from 5 on give up the oldest sounding voice, earlier ones the quietest.
  const int stolen = version >= 5 ? oldest : quietest;
  // Fades a voice even when a free slot exists, to keep one in reserve: with 4 slots and 3
  // sounding, the new note takes the idle slot while the stolen voice fades out for the next one.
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

// Handles held and released voices but skips note-off layers, which run out by themselves. Action
// 0 fades the voice, action 1 releases a held one, and other values let it play on. Activity and
// published voices are left for the caller to update.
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
      // Only noted here and started after the loop: starting a layer allocates a voice and could
      // take a slot this loop has yet to visit.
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

// Plays the layer 1 samples of a released note, each on its own voice and without looping. Those
// voices are put in the given release state at once, so they never count as held.
void TPlayerNoteColumn::TriggerNoteOffLayer(int instrumentIndex, int note, int velocity, int releaseState,
                                            int continueFrom) {
  TPlayerVoiceInstrument* instrument = FindInstrument(instrumentIndex);
  if (!instrument) {
    return;
  }
  TPlayerSampleSplitMap& map = instrument->SplitMap();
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
    // Allocation may have handed back the slot of the released voice itself. That slot has been
    // reset, so there is no modulation left to continue.
    const TVoice* previous = continueFrom >= 0 && continueFrom != slot ? &VoiceAt(continueFrom) : nullptr;
    voice.Trigger(previous, trigger);
    // A trigger that left the voice stopped must stay stopped; setting the release state would
    // bring it back as a sounding voice.
    if (voice.State() != TVoice::kStopped) {
      voice.SetState(releaseState);
    }
  }
}

// Releases held voices only. Note-off layers use the column's base note and velocity, not those of
// each voice, and also start for a one-shot that is left playing.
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

// Returns true when the stop was queued, and the caller must then do nothing more. The extra
// arguments are passed to the command after the instrument, which lets one function serve every
// kind of stop.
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

// Releases one-shot voices as well, unlike ReleaseNotes, which lets them play to their end.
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

// Fades held and released voices at the given speed. Voices released by a new note are left to the
// fade they are already in.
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

// Sets voices to stopped with no fade, including those released by a new note, which CutNotes
// leaves alone.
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

// Voices triggered at the current engine stamp are spared. Without that, the second sample of a
// layered note would cut the first when both belong to the same group.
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

// ---- the scheduled note-ons and previews

void TPlayerNoteColumn::TriggerSamplePreview(int note, int instrumentIndex, int sampleIndex, float volume,
                                             float panning, int startFrame, bool noLoop, bool raw, int delay,
                                             bool compensate) {
  // A delayed preview tells the chains nothing yet; they hear of it when the preview starts, which
  // is why the delay passed to them further down is 0.
  const int offset = TriggerDelay(compensate, delay);
  if (offset > 0) {
    ++mPendingNoteOns;
    ScheduleCommand(new TTriggerSamplePreviewEvent(this, note, instrumentIndex, sampleIndex, volume, panning,
                                                   startFrame, noLoop, raw),
                    offset);
    return;
  }
  TPlayerVoiceInstrument* instrument = FindInstrument(instrumentIndex);
  TPlayerSample* sample = instrument ? instrument->Sample(sampleIndex) : nullptr;
  if (!sample || !sample->Buffer() || sample->Buffer()->NumberOfFrames() == 0) {
    return;
  }
  // A raw preview bypasses routing and the device chains.
  if (!raw) {
    if (mpTrack) {
      instrument->SetOutputRouting(mpTrack->ColumnTrackIndex(), true);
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
  // Position, direction and levels are set after the trigger, and only if it really started the
  // voice.
  if (voice.State() != TVoice::kStopped) {
    voice.SetPlayPosition(startFrame);
    voice.SetDirection(false);
    voice.SetVolume(volume * mExternalVolume);
    voice.SetPanning(ColumnClamp01(panning + mExternalPanning));
  }
  // The base note is left as it was, so a preview does not change what a later glide or note-off
  // layer refers to.
  mCurrentNote = note;
  mCurrentInstrumentIndex = instrumentIndex;
  mLastTriggerTime = EngineStamp();
  UpdateActivity();
  PublishVoices();
}

void TPlayerNoteColumn::ClearLaterCommands() {
  if (mScheduler.IsEmpty()) {
    return;
  }
  // Commands before this point stay queued. With the scheduler at 1000 and a compensation of 64, a
  // command at 1063 is kept and one at 1064 is removed.
  const int64_t from = mScheduler.Now() + TriggerDelay(true, 0);
  mScheduler.RemoveCommandsIf(TScheduleTimeGreaterEqualCommandMatch(from));
  if (mScheduler.IsEmpty()) {
    UpdateActivity();
  }
}

void TPlayerNoteColumn::RemoveNoteOnCommands(int instrument) {
  const bool wasBusy = !mScheduler.IsEmpty();
  mScheduler.RemoveCommandsIf(TTriggerNoteOnCommandMatch(instrument));
  // Activity is updated only when this call emptied the queue; a queue that was already empty
  // changes nothing.
  if (wasBusy && mScheduler.IsEmpty()) {
    UpdateActivity();
  }
}
