/*
 * Answers questions about what a column plays, from two sources. The held-note, velocity and
 * instrument-list queries look at the voices themselves, while the sounding and position queries
 * read the per-voice snapshots. The stepper and modulation value queries combine both: a snapshot
 * picks the voice, then its modulation lists are read under their lock. Collecting queries append
 * to the caller's container and don't clear it.
 */
#include "player/voices/PlayerNoteColumn.h"

#include "base/threads/SpinLock.h"
#include "player/modulation/PlayerSampleModulationDevice.h"
#include "player/modulation/PlayerSampleModulationProcessor.h"
#include "player/modulation/PlayerSampleModulationState.h"
#include "player/voices/PlayerSampleChannel.h"

namespace {

using TVoice = TPlayerSampleChannel;

}  // namespace

// ---- queries

bool TPlayerNoteColumn::IsNoteHeld() const {
  // Waiting commands outrank the voices, and note-ons outrank stops: with one of each pending the
  // answer is true, and with just a stop pending it is false although a voice still plays.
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
      // Truncates, so a trigger volume of 0.5 gives 63, and caps at 127 for volumes above 1. The
      // first held voice of the instrument decides; 0 is a valid velocity, and -1 means that none
      // is held.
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
    // Without a list the first hit settles the answer. With one, all voices are walked and each
    // instrument is added once; the result is true even if the list already had them all.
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
    // Read once into a local, so the three comparisons judge the same value even if the snapshot
    // is updated in between.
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

void TPlayerNoteColumn::MarkSoundingSamples(int instrument, std::vector<bool>& sounding) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    const int state = snapshot.mState;
    // The sample index is checked from both sides before it is used, as the vector may be shorter
    // than the instrument's sample list. Entries are set to true and not reset, so marks from
    // several columns can gather in one vector.
    if ((state == TVoice::kPlaying || state == TVoice::kReleased || state == TVoice::kReleasedByNewNote) &&
        snapshot.mInstrument == instrument && snapshot.mSample >= 0 &&
        size_t(snapshot.mSample) < sounding.size()) {
      sounding[size_t(snapshot.mSample)] = true;
    }
  }
}

bool TPlayerNoteColumn::PlaysInstrument(int instrument) const {
  return SoundingNote(instrument, nullptr, nullptr);
}

// Reports the first matching voice in snapshot order. Either output may be null, and both stay
// untouched when the result is false.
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
      // For a sliced view the slice's start is added: position 200 in a slice that starts at 1000
      // is reported as 1200. Two voices on the same sample give two entries.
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

void TPlayerNoteColumn::CollectHeldModulationPositions(std::vector<double>& positions, int instrument,
                                                       int sample) const {
  for (const TVoiceSnapshot& snapshot : mSnapshots) {
    // Takes held voices alone, where CollectModulationPositions also takes the released ones.
    if (snapshot.mState == TVoice::kPlaying && snapshot.mInstrument == instrument && snapshot.mSample == sample &&
        snapshot.mModulationPosition >= 0.0) {
      positions.push_back(snapshot.mModulationPosition);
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
    // Checked before the lock, so that voices of other samples are passed over without taking
    // theirs.
    if (!ColumnSnapshotSounds(mSnapshots[index], instrument, sample)) {
      continue;
    }
    // The lists change only under this lock (attach and detach); the step is a relaxed atomic.
    TPlayerSampleModulationState& modulation = VoiceAt(index).Modulation();
    const TSpinLockGuard guard(&modulation.Lock());
    int step = -1;
    // The first stepper found wins: the break leaves the list and the step test ends the walk over
    // the targets.
    for (int target = 0; target < TPlayerSampleModulationState::kTargetCount && step < 0; ++target) {
      const TModulationProcessorList& list = modulation.List(target);
      for (int at = 0; at < list.Count(); ++at) {
        const TPlayerSampleModulationProcessor::TProcessor* processor = list.At(at);
        if (processor && processor->Device() && processor->Kind() == TPlayerSampleModulationProcessor::kStepper) {
          // The cast is valid because Kind() was just compared with kStepper.
          step = static_cast<const TPlayerSampleStepperModulationDevice*>(processor->Device())->Step();
          break;
        }
      }
    }
    // Each matching voice adds an entry, with -1 for one that has no stepper.
    positions.push_back(step);
  }
}

void TPlayerNoteColumn::CollectModulationValues(std::vector<float>& values, const TSampleModulationDevice* device,
                                                int instrument, int sample) const {
  // A null device ends the loop before the first voice, so nothing is added.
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
        // Compares by address: the processor sought is the one whose player device mirrors this
        // very document device. A voice without it adds no value, so the entries can't be matched
        // to voices by index.
        if (processor && processor->Device() && processor->Device()->MirroredDocument() == device) {
          values.push_back(processor->LastOutput());
          found = true;
          break;
        }
      }
    }
  }
}
