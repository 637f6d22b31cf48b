/*
 * Sends a track's notes to MIDI output devices and remembers them in slots, so that each can be
 * ended on the channel and note it went out with. RebuildEntries makes one entry per instrument
 * that has an output device; a note for an instrument without an entry is dropped. Starting a note
 * fills a slot, and a note-off, a release or the scheduled automatic note-off empties it. Messages
 * take their time from ComputeTiming and leave through Send, whose tag lets ReleaseSlot pull
 * queued note-offs back. Changes to the entry list are made under a lock.
 */
#include "player/song/PlayerTrackMidiDevicePlayer.h"

#include "base/threads/CommandScheduler.h"
#include "model/InstrumentTypes.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "player/PlayerSongEngine.h"
#include "player/common/TickTimeCounter.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/song/PlayerEntryStorage.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/song/PlayerColumnPlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// The events a released slot pulls back from the host's output queue in one pass.
constexpr int kMidiPlayerPulledEvents = 64;

// The note-offs pulled back from an output queue, counted per channel and key (a key started
// several times has as many note-offs), each kept in the form it was queued in.
class TPulledNoteOffs {
public:
  // Anything but a note-off (a note-on with velocity 0 counts as one) is dropped.
  void Add(const uint8_t* message) {
    const uint8_t kind = message[0] & 0xF0;
    if (kind != 0x80 && !(kind == 0x90 && message[2] == 0)) {
      return;
    }
    // Channel and key form one index: status 0x83 with key 60 lands at 3 * 128 + 60 = 444.
    TKey& key = mKeys[(message[0] & 0x0F) * 128 + (message[1] & 0x7F)];
    // The count stops at 255 rather than wrapping to 0, which would lose all the note-offs of that
    // key.
    if (key.mCount < 255) {
      ++key.mCount;
    }
    // The last message pulled for a key sets the form in which all its note-offs are sent again.
    key.mStatus = message[0];
    key.mVelocity = message[2];
  }
  // The note-offs, each as often as it was pulled, by channel and key.
  template <class TSend>
  void ForEach(TSend&& send) const {
    for (int index = 0; index < kKeys; ++index) {
      const TKey& key = mKeys[index];
      // The key is recovered from the index (444 % 128 = 60); the channel is still in the low half
      // of the kept status byte.
      const uint8_t message[3] = {key.mStatus, static_cast<uint8_t>(index % 128), key.mVelocity};
      for (int repeat = 0; repeat < key.mCount; ++repeat) {
        send(message);
      }
    }
  }

private:
  static constexpr int kKeys = 16 * 128;
  struct TKey {
    uint8_t mCount = 0;
    uint8_t mStatus = 0;
    uint8_t mVelocity = 0;
  };
  // Three bytes for each of 2048 keys, about 6 KB, which ReleaseSlot places on the stack.
  TKey mKeys[kKeys];
};

TAudioAndMidiDevicesHook* MidiPlayerDevices() { return TAudioAndMidiDevicesHook::Instance(); }

}  // namespace

TPlayerTrackMidiDevicePlayer::TPlayerTrackMidiDevicePlayer(TPlayerInstrumentSongContext* song,
                                                           TPlayerColumnPlayerTrack* track, int instruments)
    : mpScheduler(new TCommandScheduler()), mpSong(song), mpTrack(track) {
  // Reserved up front, so entries can be added without a reallocation as long as their number
  // stays within the instrument count given here plus the spares.
  mEntries.reserve(static_cast<std::size_t>(instruments + kSpareEntries));
}

// ---- entries

void TPlayerTrackMidiDevicePlayer::RebuildEntries() {
  // Must come before the clear: the slots hold the channel and note that the note-offs need, and
  // they vanish with their entries.
  AllNotesOff(0, true);
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  mEntries.clear();
  // Walking the indices upwards leaves the entries ordered by instrument, the order SortEntries
  // restores after a renumbering.
  for (int index = 0; index < mpSong->PlayerInstrumentCount(); ++index) {
    if (mpSong->ResolveInstrument(index)->MidiGenerator().HasOutputDevice()) {
      TEntry& entry = mEntries.emplace_back();
      entry.mInstrument = index;
    }
  }
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentMoved(int from, int to) {
  // Renumbered under the lock: a locked lookup never sees the entries out of order.
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  bool changed = false;
  for (TEntry& entry : mEntries) {
    if (entry.mInstrument == from) {
      entry.mInstrument = to;
      changed = true;
    }
  }
  if (changed) {
    SortEntries();
  }
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentRemoved(int index) {
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                [index](const TEntry& entry) { return entry.mInstrument == index; }),
                 mEntries.end());
}

void TPlayerTrackMidiDevicePlayer::OnInstrumentsSwapped(int first, int second) {
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  bool changed = false;
  for (TEntry& entry : mEntries) {
    // The two tests exclude each other. With 2 and 5 swapped, an entry just changed from 2 to 5
    // would otherwise match the second test and go back to 2.
    if (entry.mInstrument == first) {
      entry.mInstrument = second;
      changed = true;
    } else if (entry.mInstrument == second) {
      entry.mInstrument = first;
      changed = true;
    }
  }
  if (changed) {
    SortEntries();
  }
}

TPlayerInstrumentMidiGenerator* TPlayerTrackMidiDevicePlayer::MidiGeneratorOf(const TEntry& entry) const {
  // The internal instruments -2 and -1 too.
  TPlayerInstrumentParts* instrument = mpSong->ResolveInstrument(entry.mInstrument);
  return instrument ? &instrument->MidiGenerator() : nullptr;
}

void TPlayerTrackMidiDevicePlayer::SetKeyHeld(const TEntry& entry, int key, bool held) const {
  // The negative internal instruments, which MidiGeneratorOf accepts, are left out here: held keys
  // are marked only for instruments of the song's own list.
  if (entry.mInstrument < 0 || entry.mInstrument >= mpSong->PlayerInstrumentCount() || key < 0 || key >= kKeys) {
    return;
  }
  mpSong->ResolveInstrument(entry.mInstrument)->Document().mPlayedNotes.SetHeld(key, held);
}

// ---- timing and sending

TPlayerTrackMidiDevicePlayer::TTiming TPlayerTrackMidiDevicePlayer::ComputeTiming(const TEntry& entry, int column,
                                                                                  int phraseColumn, int delay,
                                                                                  bool compensate) {
  TPlayerSongEngine& engine = mpSong->SongEngine();
  const TPlayerInstrumentMidiGenerator* generator = MidiGeneratorOf(entry);
  // The 44100 fallback keeps the divisions below meaningful while no sample rate is set.
  const float rate = static_cast<float>(engine.mSampleRate > 0 ? engine.mSampleRate : 44100);
  const float perMillisecond = rate / 1000.0f;
  const int position = std::max(engine.mSamplesDoneInBlock, 0);
  const int type = generator ? generator->mInstrumentType.Value() : TInstrumentTypes::kMidiInstrumentExternal;
  float base = 0.0f;
  if (type == TInstrumentTypes::kMidiInstrumentInternal) {
    // An internal instrument is timed by its position in the block alone: 441 samples at 44100 Hz
    // give 10 ms.
    base = static_cast<float>(position) / perMillisecond;
  } else {
    // The cache is kept for one block only: a later block's event at the same sub-block
    // position has another elapsed time.
    if (position != mCachedSubBlockPosition || engine.BlockCount() != mCachedBlock) {
      // An external device runs in real time, so the time already spent in this block is taken
      // off: a position of 20 ms with 5 ms elapsed leaves 15 ms. A position that has already
      // passed gives 0.
      mCachedLatencyMs =
          std::max(static_cast<float>(position) / (rate / 1000.0f) - engine.BlockElapsedMilliseconds(), 0.0f);
      mCachedSubBlockPosition = position;
      mCachedBlock = engine.BlockCount();
    }
    base = mCachedLatencyMs;
  }
  double delaySamples = 0.0;
  int pendingSamples = 0;
  double phraseSamplesPerLine = 0.0;
  // A phrase column of -1 skips the query, so a plain column uses the song's line length and has
  // no pending samples.
  const bool phrasePlayer =
      phraseColumn >= 0 && mpTrack->ColumnPhraseDelay(column, &pendingSamples, &phraseSamplesPerLine);
  const double pending = phrasePlayer ? pendingSamples : 0.0;
  if (delay > 0) {
    const double samplesPerLine = phrasePlayer ? phraseSamplesPerLine : engine.TickTimeCounter().mSamplesPerLine.Load();
    // The delay counts 256ths of a line (0.00390625 = 1/256). A delay of 64 on a line of 5512.5
    // samples is 1378.125, cut to 1378 whole samples before the pending ones are added.
    delaySamples = std::trunc(delay * samplesPerLine * 0.00390625) + pending;
  } else {
    delaySamples = pending;
  }
  TTiming timing;
  const float delayMs = static_cast<float>(delaySamples) / perMillisecond;
  timing.mMilliseconds = base + delayMs;
  // Only the line or phrase delay makes an event a delayed one here; the position in the block
  // does not.
  timing.mKind = delayMs > 0.0f ? kTimingDelayed : kTimingNow;
  if (compensate && generator) {
    const float trackDelay = static_cast<float>(mpTrack->TrackDelaySamples()) / perMillisecond;
    const float schedulerOffset = static_cast<float>(mSchedulerOffset) / perMillisecond;
    if (type == TInstrumentTypes::kMidiInstrumentExternal) {
      const TAudioAndMidiDevicesHook* devices = MidiPlayerDevices();
      const float compensation = engine.DelayCompensationMs();
      const float added = static_cast<float>(generator->mDelay.Value()) +
                          (devices ? devices->AudioOutputLatencyMilliseconds() : 0.0f) + compensation + trackDelay +
                          schedulerOffset;
      // The instrument's delay may pull the sum below zero, and the clamp then sends at once: 3 ms
      // with -10 ms added gives 0.
      timing.mMilliseconds = std::max(timing.mMilliseconds + added, 0.0f);
      timing.mKind = compensation > 0.0f || trackDelay > 0.0f || schedulerOffset > 0.0f ? kTimingDelayed
                                                                                         : kTimingCompensated;
    } else {
      // Device latency and the engine's delay compensation are added only for external
      // instruments; internal ones get just their own delay, the track delay and the scheduler
      // offset.
      const float added = static_cast<float>(generator->mDelay.Value()) + trackDelay + schedulerOffset;
      timing.mMilliseconds = std::max(timing.mMilliseconds + added, 0.0f);
      if (trackDelay > 0.0f || schedulerOffset > 0.0f) {
        timing.mKind = kTimingDelayed;
      }
    }
  }
  return timing;
}

void TPlayerTrackMidiDevicePlayer::Send(const TEntry& entry, const uint8_t* message, int column, int phraseColumn,
                                        const TTiming& timing) {
  const TPlayerInstrumentMidiGenerator* generator = MidiGeneratorOf(entry);
  TAudioAndMidiDevicesHook* devices = MidiPlayerDevices();
  if (!generator || !devices) {
    return;
  }
  const TPlayerSongEngine& engine = mpSong->SongEngine();
  const bool rendering = engine.mRendering;
  // The tag names this player and the column pair. ReleaseSlot asks for queued events with the
  // same three values, so both places must build it alike.
  devices->SendTaggedMidiMessage(generator->OutputDeviceIndex(), message, 3, TMidiSourceTag{this, column, phraseColumn},
                                 timing.mKind, timing.mMilliseconds, rendering);
  devices->SignalMidiOutputActivity();
}

// ---- notes

void TPlayerTrackMidiDevicePlayer::EndSlot(TEntry& entry, TSlot& slot, int column, int phraseColumn,
                                           const TTiming& timing) {
  // Built from what the slot recorded at the note-on, not from the instrument's present settings.
  // A channel or transpose changed while the note sounds therefore cannot leave it hanging.
  const uint8_t message[3] = {static_cast<uint8_t>(0x80 | (slot.mChannel & 0x0F)), static_cast<uint8_t>(slot.mNote & 0x7F),
                              0};
  Send(entry, message, column, phraseColumn, timing);
  // The held state follows the key as played, while the message above carries the transposed note;
  // the two may differ.
  SetKeyHeld(entry, slot.mKey, false);
  FreeSlot(slot);
}

void TPlayerTrackMidiDevicePlayer::StartNote(TEntry& entry, int slotIndex, int column, int phraseColumn, int channel,
                                             int key, int velocity, int delay, bool compensate,
                                             bool automaticNoteOff) {
  TPlayerInstrumentMidiGenerator* generator = MidiGeneratorOf(entry);
  if (!generator) {
    return;
  }
  TSlot& slot = entry.mSlots[slotIndex];
  // A slot holds one note, so the old one is ended first, with the same delay as the new one. Its
  // note-off must be sent before the note-on, or a repeated note would be cut off by it.
  if (!slot.IsFree()) {
    EndSlot(entry, slot, column, phraseColumn, ComputeTiming(entry, column, phraseColumn, delay, compensate));
  }
  const TPlayerInstrumentParts& instrument = *mpSong->ResolveInstrument(entry.mInstrument);
  // A channel of -1 selects the instrument's own channel. The resolved one is stored in the slot
  // for the note-off.
  const int sentChannel = channel == -1 ? generator->mChannel.Value() : channel;
  // Both transposes are added before the clamp: key 115 with 12 in total is sent as 119, not 127.
  const int note = std::clamp(generator->mTranspose.Value() + instrument.GlobalProperties().mTranspose + key, 0, 119);
  // The product is cut to a whole number and then limited: 100 at volume 0.5 gives 50, and at 1.5
  // gives 127 instead of 150.
  const int sentVelocity =
      std::clamp(static_cast<int>(static_cast<float>(velocity) * instrument.GlobalProperties().mVolume), 0, 127);
  const TTiming timing = ComputeTiming(entry, column, phraseColumn, delay, compensate);
  const uint8_t message[3] = {static_cast<uint8_t>(0x90 | (sentChannel & 0x0F)), static_cast<uint8_t>(note),
                              static_cast<uint8_t>(sentVelocity)};
  Send(entry, message, column, phraseColumn, timing);
  slot.mChannel = sentChannel;
  slot.mKey = key;
  slot.mNote = note;
  slot.mVelocity = velocity;
  // Kept for ReleaseSlot, which reuses this timing when the output device does not queue timed
  // events.
  slot.mTimingKind = timing.mKind;
  slot.mTimingDelay = timing.mMilliseconds;
  slot.mCompensate = compensate ? 1 : 0;
  // The player's own scheduler clock: it walks every piece, so equal stamps mean one moment.
  slot.mStamp = mpScheduler->Now() + mSchedulerOffset;
  SetKeyHeld(entry, key, true);
  TKorvaneInstrument& document = mpSong->ResolveInstrument(entry.mInstrument)->Document();
  if (document.mTriggerTrack.Value() != mpTrack->ColumnTrackIndex()) {
    document.mTriggerTrack = mpTrack->ColumnTrackIndex();
  }
  const int length = generator->mLength.Value();
  // A length of kNoAutomaticNoteOff or more means that the note sounds until something releases
  // it. Shorter lengths are milliseconds: 250 at 48000 Hz schedules the note-off 12000 samples
  // ahead.
  if (automaticNoteOff && length < kNoAutomaticNoteOff) {
    const TPlayerSongEngine& engine = mpSong->SongEngine();
    const float perMillisecond = static_cast<float>(engine.mSampleRate > 0 ? engine.mSampleRate : 44100) / 1000.0f;
    const int32_t after = static_cast<int32_t>(std::lround(static_cast<float>(length) * perMillisecond));
    // The note's delay goes along and is applied again when the command runs. Without it a delayed
    // note would lose that much of its length.
    mpScheduler->Schedule(new TAutoNoteOffCommand(this, key, column, phraseColumn, delay, slot.mStamp, compensate),
                          after);
  }
}

void TPlayerTrackMidiDevicePlayer::NoteOn(int instrument, int column, int phraseColumn, int channel, int key,
                                          int velocity, int delay, bool compensate) {
  const int slot = SlotIndex(column, phraseColumn);
  TEntry* entry = FindEntry(instrument);
  if (slot < 0 || key < 0 || key >= kKeys || !entry) {
    return;
  }
  StartNote(*entry, slot, column, phraseColumn, channel, key, velocity, delay, compensate, true);
}

void TPlayerTrackMidiDevicePlayer::NoteOnDirect(int instrument, int channel, int key, int velocity, bool compensate) {
  // Each key has a slot of its own, so several direct keys of one instrument can sound together.
  // They belong to no column, hence the -1 pair, and get no automatic note-off.
  const int slot = KeySlotIndex(key);
  TEntry* entry = FindEntry(instrument);
  if (slot < 0 || !entry) {
    return;
  }
  StartNote(*entry, slot, -1, -1, channel, key, velocity, 0, compensate, false);
}

void TPlayerTrackMidiDevicePlayer::NoteOff(int column, int phraseColumn, int delay, bool compensate) {
  const int slot = SlotIndex(column, phraseColumn);
  if (slot < 0) {
    return;
  }
  // The caller names only the column, so every entry is searched; whichever instruments sound in
  // it are ended. Unlike StopColumn, this sends a new note-off and leaves queued ones where they
  // are.
  for (TEntry& entry : mEntries) {
    if (!entry.mSlots[slot].IsFree()) {
      EndSlot(entry, entry.mSlots[slot], column, phraseColumn,
              ComputeTiming(entry, column, phraseColumn, delay, compensate));
    }
  }
}

void TPlayerTrackMidiDevicePlayer::ReleaseColumnOf(TEntry& entry, int column, int phraseColumn, int delay,
                                                   bool compensate) {
  const int slot = SlotIndex(column, phraseColumn);
  if (slot >= 0 && !entry.mSlots[slot].IsFree()) {
    ReleaseSlot(entry, slot, column, phraseColumn, delay, compensate);
  }
}

// Goes through ReleaseSlot, so note-offs still queued for the column are brought forward to the
// release time on devices that queue timed events.
void TPlayerTrackMidiDevicePlayer::StopColumn(int column, int phraseColumn, int delay, bool compensate) {
  for (TEntry& entry : mEntries) {
    ReleaseColumnOf(entry, column, phraseColumn, delay, compensate);
  }
}

void TPlayerTrackMidiDevicePlayer::ReleaseKey(int key, int delay, bool compensate) {
  const int slot = KeySlotIndex(key);
  if (slot < 0) {
    return;
  }
  // Releases the key on every instrument that holds it, whereas ReleaseKeyOf ends it for a single
  // one and leaves the device's queue alone.
  for (TEntry& entry : mEntries) {
    if (!entry.mSlots[slot].IsFree()) {
      ReleaseSlot(entry, slot, -1, -1, delay, compensate);
    }
  }
}

void TPlayerTrackMidiDevicePlayer::ReleaseKeyOf(int instrument, int key, bool compensate) {
  const int slot = KeySlotIndex(key);
  TEntry* entry = FindEntry(instrument);
  if (slot < 0 || !entry || entry->mSlots[slot].IsFree()) {
    return;
  }
  EndSlot(*entry, entry->mSlots[slot], -1, -1, ComputeTiming(*entry, -1, -1, 0, compensate));
}

void TPlayerTrackMidiDevicePlayer::SendChannelMessage(int instrument, int column, int phraseColumn, int status,
                                                      int data1, int data2, int delay, bool compensate) {
  TEntry* entry = FindEntry(instrument);
  const TPlayerInstrumentMidiGenerator* generator = entry ? MidiGeneratorOf(*entry) : nullptr;
  if (!generator) {
    return;
  }
  // The low half of the status is replaced by the instrument's channel: 0xE3 with channel 5
  // becomes 0xE5. Data bytes are masked rather than clamped, so 200 becomes 72.
  const uint8_t message[3] = {static_cast<uint8_t>((status & 0xF0) | (generator->mChannel.Value() & 0x0F)),
                              static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F)};
  Send(*entry, message, column, phraseColumn, ComputeTiming(*entry, column, phraseColumn, delay, compensate));
}

void TPlayerTrackMidiDevicePlayer::ReleaseSlot(TEntry& entry, int slotIndex, int column, int phraseColumn, int delay,
                                               bool compensate) {
  TSlot& slot = entry.mSlots[slotIndex];
  const TPlayerInstrumentMidiGenerator* generator = MidiGeneratorOf(entry);
  TAudioAndMidiDevicesHook* devices = MidiPlayerDevices();
  // Only a device that queues timed events can still hold note-offs for this slot. For the others
  // the slot is ended directly, at the end of this method.
  if (generator && devices && devices->MidiOutputQueuesTimedEvents(generator->OutputDeviceIndex())) {
    const TTiming timing = ComputeTiming(entry, column, phraseColumn, delay, compensate);
    const TPlayerSongEngine& engine = mpSong->SongEngine();
    const float perMillisecond = static_cast<float>(engine.mSampleRate > 0 ? engine.mSampleRate : 44100) / 1000.0f;
    // The hook takes the release point in samples: 12.5 ms at 48000 Hz is 600.
    const int after = static_cast<int>(std::lround(timing.mMilliseconds * perMillisecond));
    // Every note-off queued after the release point is pulled before any is sent again (a
    // re-sent one is queued with the same tag and must not come back in a later pass), in
    // passes of a fixed buffer; the hook leaves what a pass has no room for queued.
    TPulledNoteOffs noteOffs;
    TQueuedMidiEvent pulled[kMidiPlayerPulledEvents];
    const TMidiSourceTag tag{this, column, phraseColumn};
    for (;;) {
      const int count = devices->TakeQueuedMidiEvents(generator->OutputDeviceIndex(), tag, after, pulled,
                                                      kMidiPlayerPulledEvents);
      for (int index = 0; index < count; ++index) {
        noteOffs.Add(pulled[index].mBytes);
      }
      // A pass that did not fill the buffer has emptied the queue of matching events; a full one
      // may have left some behind.
      if (count < kMidiPlayerPulledEvents) {
        break;
      }
    }
    bool ended = false;
    noteOffs.ForEach([&](const uint8_t* message) {
      Send(entry, message, column, phraseColumn, timing);
      // Notes whether one of the re-sent messages ends this slot's own note. With two pulled for
      // note 60 and the slot on note 64, both go out and 64 still needs its own.
      ended = ended || ((message[0] & 0x0F) == slot.mChannel && message[1] == slot.mNote);
    });
    if (ended) {
      // The note-off has already been sent in the loop, so the slot is only cleared; EndSlot would
      // send a second one.
      SetKeyHeld(entry, slot.mKey, false);
      FreeSlot(slot);
    } else {
      EndSlot(entry, slot, column, phraseColumn, timing);
    }
    return;
  }
  // The timing the note-on went out with, so that the note-off keeps its place after it.
  TTiming stored;
  stored.mKind = slot.mTimingKind;
  stored.mMilliseconds = slot.mTimingDelay;
  EndSlot(entry, slot, column, phraseColumn, stored);
}

void TPlayerTrackMidiDevicePlayer::Aftertouch(int instrument, int column, int phraseColumn, int channel, int key,
                                              int pressure, int delay, bool compensate) {
  const int slot = SlotIndex(column, phraseColumn);
  TEntry* entry = FindEntry(instrument);
  // Pressure is sent only while the column holds a note of this instrument; the slot itself is not
  // changed.
  if (slot < 0 || !entry || entry->mSlots[slot].IsFree()) {
    return;
  }
  const TPlayerInstrumentMidiGenerator* generator = MidiGeneratorOf(*entry);
  const TPlayerInstrumentParts& player = *mpSong->ResolveInstrument(instrument);
  const int sentChannel = channel == -1 ? generator->mChannel.Value() : channel;
  // The same transposing and clamping as in StartNote, so that the pressure reaches the note
  // number the key was started with. The pressure is scaled by the instrument's volume as the
  // velocity is.
  const int note = std::clamp(generator->mTranspose.Value() + player.GlobalProperties().mTranspose + key, 0, 119);
  const int value =
      std::clamp(static_cast<int>(static_cast<float>(pressure) * player.GlobalProperties().mVolume), 0, 127);
  const uint8_t message[3] = {static_cast<uint8_t>(0xA0 | (sentChannel & 0x0F)), static_cast<uint8_t>(note),
                              static_cast<uint8_t>(value)};
  Send(*entry, message, column, phraseColumn, ComputeTiming(*entry, column, phraseColumn, delay, compensate));
}

void TPlayerTrackMidiDevicePlayer::AllNotesOff(int delay, bool compensate) {
  for (TEntry& entry : mEntries) {
    for (int column = 0; column < kColumns; ++column) {
      // Starts at -1, which stands for the column itself; the phrase columns follow from 0.
      for (int phraseColumn = -1; phraseColumn < kColumns; ++phraseColumn) {
        ReleaseColumnOf(entry, column, phraseColumn, delay, compensate);
      }
    }
    for (int key = 0; key < kKeys; ++key) {
      if (!entry.mSlots[kFirstKeySlot + key].IsFree()) {
        ReleaseSlot(entry, kFirstKeySlot + key, -1, -1, delay, compensate);
      }
    }
  }
  // Only automatic note-offs are removed, as their notes have just ended; other commands stay
  // scheduled, unlike in Reset.
  mpScheduler->RemoveCommandsIf(
      [](TCommand& command) { return dynamic_cast<TAutoNoteOffCommand*>(&command) != nullptr; });
}

void TPlayerTrackMidiDevicePlayer::Panic() {
  AllNotesOff(0, true);
  // Controllers 120 (all sound off) and 123 (all notes off) act on a whole channel, beyond this
  // track's notes, so only the master track's player sends them: 32 messages per entry.
  if (mpTrack->ColumnTrackIsMaster()) {
    for (TEntry& entry : mEntries) {
      const TTiming timing = ComputeTiming(entry, -1, -1, 0, true);
      for (int channel = 0; channel < 16; ++channel) {
        for (const uint8_t controller : {uint8_t{120}, uint8_t{123}}) {
          const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
          Send(entry, message, -1, -1, timing);
        }
      }
    }
  }
  // Frees the slots without sending anything; those released by AllNotesOff above are free
  // already.
  for (TEntry& entry : mEntries) {
    for (TSlot& slot : entry.mSlots) {
      FreeSlot(slot);
    }
  }
}

// Drops every scheduled command but leaves the slots filled, so a note that was waiting for its
// automatic note-off now needs a release or a replacing note to end.
void TPlayerTrackMidiDevicePlayer::Reset() { mpScheduler->Clear(); }

// ---- the automatic note-off

TPlayerTrackMidiDevicePlayer::TAutoNoteOffCommand::TAutoNoteOffCommand(TPlayerTrackMidiDevicePlayer* player, int key,
                                                                       int column, int phraseColumn, int delay,
                                                                       int64_t stamp, bool compensate)
    : mpPlayer(player),
      mKey(key),
      mColumn(column),
      mPhraseColumn(phraseColumn),
      mDelay(delay),
      mStamp(stamp),
      mCompensate(compensate) {}

void TPlayerTrackMidiDevicePlayer::TAutoNoteOffCommand::Execute() {
  const int slotIndex = SlotIndex(mColumn, mPhraseColumn);
  if (slotIndex < 0) {
    return;
  }
  // The slot is looked up again by position, key and stamp instead of being kept as a pointer,
  // because the entries may have been rebuilt, sorted or removed since the note started.
  for (TEntry& entry : mpPlayer->mEntries) {
    TSlot& slot = entry.mSlots[slotIndex];
    // A note replaced or ended in between is left alone.
    if (!slot.IsFree() && slot.mKey == mKey && slot.mStamp == mStamp) {
      mpPlayer->EndSlot(entry, slot, mColumn, mPhraseColumn,
                        mpPlayer->ComputeTiming(entry, mColumn, mPhraseColumn, mDelay, mCompensate));
    }
  }
}
