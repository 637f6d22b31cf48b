/*
 * Turns a track's note operations into MIDI events for hosted plug-ins, then mixes what those
 * plug-ins render. A note operation looks up the instrument's entry, computes a sample offset,
 * queues an event tagged with player and columns, and records or frees a slot that remembers what
 * was really sent. Stopping a column uses the same tag to take back events that are still queued.
 * The generator's current track is shared by the players of all tracks and decides which of them
 * processes a plug-in; a note-on moves it and refreshes every player's flags. In each block
 * Process runs the plug-ins that belong here and adds their buses to this track's buffers or to
 * another track's mixer.
 */
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include "model/devices/AudioPlugin.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerTrackMixerDspDevice.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/song/PlayerEntryStorage.h"
#include "player/song/PlayerColumnPlayerTrack.h"

#include <algorithm>
#include <cmath>

namespace {

// The events a released slot takes back from the plug-in's queue at most.
constexpr int kPluginPlayerPulledEvents = 64;

// MIDI allows a note to be ended by a note-on with velocity 0, so both forms count. For example
// 0x83 is a note-off on channel 3, and so is 0x93 with a second data byte of 0, while 0x93 with
// 100 is not.
bool PluginPlayerIsNoteOff(const TMidiEvent& event) {
  const int kind = event.mStatus & 0xF0;
  return kind == 0x80 || (kind == 0x90 && event.mData2 == 0);
}

}  // namespace

TPlayerTrackPluginDevicePlayer::TPlayerTrackPluginDevicePlayer(TPlayerPluginDeviceSongContext* song,
                                                               TPlayerColumnPlayerTrack* track, int instruments)
    : mpSong(song), mpTrack(track) {
  // Additions within this capacity do not move the entries to new storage, so references held by
  // note work stay usable and no memory is requested.
  mEntries.reserve(static_cast<std::size_t>(instruments + kSpareEntries));
}

// ---- entries

void TPlayerTrackPluginDevicePlayer::AddEntry(int instrument, TAudioPluginInstrumentDspDevice* device) {
  if (!device) {
    return;
  }
  {
    const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
    // The fields are filled in before SortEntries, because sorting may put another entry in the
    // place this reference names.
    TEntry& entry = mEntries.emplace_back();
    entry.mInstrument = instrument;
    entry.mpDevice = device;
    SortEntries();
  }
  // The flags depend on the new entry's device and trigger track, so they are computed once the
  // entry is complete. This happens after the lock's scope ends, which keeps the lock short for
  // threads waiting on it.
  UpdateFlags();
}

// Adds an entry without a device. PlaysOnThisTrack is false for such an entry, so the flags cannot
// change and are not computed again.
void TPlayerTrackPluginDevicePlayer::AddAliasEntry(int instrument) {
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  TEntry& entry = mEntries.emplace_back();
  entry.mInstrument = instrument;
  SortEntries();
}

// Drops each entry with this instrument index together with its slots. Nothing is queued to the
// plug-in here, so notes that should end have to be released before the call, while their channel
// and note are still known.
void TPlayerTrackPluginDevicePlayer::RemoveEntry(int instrument) {
  {
    const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                  [instrument](const TEntry& entry) { return entry.mInstrument == instrument; }),
                   mEntries.end());
  }
  UpdateFlags();
}

void TPlayerTrackPluginDevicePlayer::CopyEntriesFromMasterTrack() {
  const TPlayerTrackPluginDevicePlayer* from = mpSong ? mpSong->MasterPluginDevicePlayer() : nullptr;
  // The master's own player must stop here: it would otherwise append to the very list it is
  // iterating. Without a song or a master track there is nothing to copy.
  if (!from || from == this) {
    return;
  }
  // Only the instrument index and the device carry over. The slots of the new entries start free,
  // so notes held by the master's player remain its own to end.
  for (const TEntry& entry : from->mEntries) {
    if (entry.mpDevice) {
      AddEntry(entry.mInstrument, entry.mpDevice.Get());
    } else {
      AddAliasEntry(entry.mInstrument);
    }
  }
}

// Has to run after anything that can change the answer of PlaysOnThisTrack: an entry's device, the
// generator's current track or this track's index. The results are gathered in locals, so neither
// flag drops to false for a moment during the walk.
void TPlayerTrackPluginDevicePlayer::UpdateFlags() {
  bool songProcessed = false;
  bool thisTrack = false;
  for (const TEntry& entry : mEntries) {
    songProcessed = songProcessed || IsProcessedBySong(entry);
    thisTrack = thisTrack || PlaysOnThisTrack(entry);
  }
  mHasSongProcessedEntries = songProcessed;
  mHasEntriesForThisTrack = thisTrack;
}

void TPlayerTrackPluginDevicePlayer::OnInstrumentRemoved(int index) { RemoveEntry(index); }

void TPlayerTrackPluginDevicePlayer::OnInstrumentMoved(int from, int to) {
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  for (TEntry& entry : mEntries) {
    if (entry.mInstrument == from) {
      entry.mInstrument = to;
    }
  }
  // The new index can change the entry's place in the order by instrument, so the list is sorted
  // again before the lock is released.
  SortEntries();
}

void TPlayerTrackPluginDevicePlayer::OnInstrumentsSwapped(int first, int second) {
  const TCriticalSection::TScopedSpinningLock lock(mEntriesLock);
  for (TEntry& entry : mEntries) {
    // The two cases exclude each other, so an entry is renumbered once per pass. Swapping 2 and 5
    // turns an entry with 2 into 5 and leaves it there; two independent tests would turn it
    // straight back into 2.
    if (entry.mInstrument == first) {
      entry.mInstrument = second;
    } else if (entry.mInstrument == second) {
      entry.mInstrument = first;
    }
  }
  SortEntries();
}

// ---- queries

TAudioPluginInstrumentDspDevice* TPlayerTrackPluginDevicePlayer::DeviceOf(const TEntry& entry) const {
  return entry.mpDevice.Get();
}

TPlayerInstrumentPluginGenerator* TPlayerTrackPluginDevicePlayer::GeneratorOf(const TEntry& entry) const {
  // An entry can name an index outside the song's current instruments. Callers get null then and
  // have to test for it, unless PlaysOnThisTrack has already returned true for the entry.
  if (!mpSong || entry.mInstrument < 0 || entry.mInstrument >= mpSong->PlayerInstrumentCount()) {
    return nullptr;
  }
  return &mpSong->ResolveInstrument(entry.mInstrument)->PluginGenerator();
}

// A true result also guarantees a generator and a device, which Process, AllowsMultiProcessing and
// ForEachRoutedTrack rely on when they dereference both without a test.
bool TPlayerTrackPluginDevicePlayer::PlaysOnThisTrack(const TEntry& entry) const {
  const TPlayerInstrumentPluginGenerator* generator = GeneratorOf(entry);
  if (!generator || !entry.mpDevice) {
    return false;
  }
  const int trigger = generator->CurrentTrack();
  // A plug-in without a trigger track falls to the master's player. With trigger 3 only the player
  // of track 3 answers true; with -1 only one whose track is the master does.
  return trigger == -1 ? mpTrack->ColumnTrackIsMaster() : trigger == mpTrack->ColumnTrackIndex();
}

bool TPlayerTrackPluginDevicePlayer::AllowsMultiProcessing() const {
  // One plug-in without support is enough to refuse. Entries playing on other tracks do not count,
  // and a track without entries of its own allows it.
  for (const TEntry& entry : mEntries) {
    if (PlaysOnThisTrack(entry) && !entry.mpDevice->SupportsMultiProcessing()) {
      return false;
    }
  }
  return true;
}

// ---- timing

int TPlayerTrackPluginDevicePlayer::ComputeSampleOffset(const TEntry& entry, int column, int phraseColumn, int delay,
                                                        bool compensate) const {
  TPlayerSongEngine& engine = mpSong->SongEngine();
  // Events count from the samples already rendered in this block, so a note that comes later in
  // the block is not placed at its start. A negative counter is treated as 0.
  const int position = RoutesMidiToInstrument(entry) ? 0 : std::max(engine.mSamplesDoneInBlock, 0);
  const TAudioPluginInstrumentDspDevice* device = DeviceOf(entry);
  const int latency = compensate && device ? device->CompensationDelay() : 0;
  int pendingSamples = 0;
  double phraseSamplesPerLine = 0.0;
  // A note played from a phrase follows the phrase's own timing. Its pending samples count even
  // when the delay is 0, and its line length replaces the song's. A phrase column of -1 skips the
  // question and uses the engine's line length.
  const bool phrasePlayer =
      phraseColumn >= 0 && mpTrack->ColumnPhraseDelay(column, &pendingSamples, &phraseSamplesPerLine);
  double delaySamples = phrasePlayer ? pendingSamples : 0.0;
  if (delay > 0) {
    const double samplesPerLine = phrasePlayer ? phraseSamplesPerLine : engine.TickTimeCounter().mSamplesPerLine.Load();
    // The factor is 1/256, as a delay is counted in 256ths of a line. Delay 64 with 6000 samples
    // per line gives 1500 samples; with a latency of 256 and 100 samples already done the result
    // is 1856.
    delaySamples += std::trunc(delay * samplesPerLine * 0.00390625);
  }
  return latency + static_cast<int>(delaySamples) + position;
}

// Without `force` a plug-in that already has a trigger track keeps it, so pressure and channel
// messages do not pull it away from the track that plays its notes.
void TPlayerTrackPluginDevicePlayer::SetTriggerTrack(int instrument, bool force) {
  TEntry* entry = FindEntry(instrument);
  TPlayerInstrumentPluginGenerator* generator = entry ? GeneratorOf(*entry) : nullptr;
  if (!generator) {
    return;
  }
  if (force || generator->CurrentTrack() == -1) {
    generator->SetCurrentTrack(mpTrack->ColumnTrackIndex(), true);
    // Every track's player follows the plug-in to its new track.
    for (int index = 0; index < mpSong->PlayerTrackCount(); ++index) {
      if (TPlayerTrackPluginDevicePlayer* player = mpSong->TrackPluginDevicePlayer(index)) {
        player->UpdateFlags();
      }
    }
  }
}

// ---- notes

void TPlayerTrackPluginDevicePlayer::Queue(TAudioPluginInstrumentDspDevice& device, uint8_t status, uint8_t data1,
                                           uint8_t data2, int column, int phraseColumn, int offset,
                                           bool compensate) const {
  TMidiEvent event;
  event.mStatus = status;
  event.mData1 = data1;
  event.mData2 = data2;
  event.mFrameOffset = offset;
  // Player, column and phrase column must equal what ReleaseSlot and PullPending later pass to
  // TakeQueuedMidiEvents, or the event cannot be found again. Keys played directly all share the
  // columns -1, -1.
  event.mTagSource = this;
  event.mTagColumn = static_cast<int16_t>(column);
  event.mTagPhraseColumn = static_cast<int16_t>(phraseColumn);
  event.mCompensate = compensate;
  device.Plugin()->QueueMidiEvent(event);
}

void TPlayerTrackPluginDevicePlayer::WakeIfAsleep(TAudioPluginInstrumentDspDevice& device) {
  if (device.IsActive() && !device.IsAwake()) {
    device.WakeUp();
  }
}

void TPlayerTrackPluginDevicePlayer::StartNote(TEntry& entry, int slotIndex, int column, int phraseColumn,
                                               int channel, int key, int velocity, int delay, bool compensate) {
  TAudioPluginInstrumentDspDevice* device = DeviceOf(entry);
  TPlayerInstrumentPluginGenerator* generator = GeneratorOf(entry);
  if (!device || !generator || !device->Plugin() || key < 0 || key >= kKeys) {
    return;
  }
  // A note-on takes the plug-in over even when another track has it. This comes before the event
  // is queued, so the track that received the note is also the one that processes it.
  SetTriggerTrack(entry.mInstrument, true);
  // ComputeSampleOffset leaves out the device's fill position, so each place that queues an event
  // adds it.
  const int at = ComputeSampleOffset(entry, column, phraseColumn, delay, compensate) + device->FillCount();
  TSlot& slot = entry.mSlots[slotIndex];
  // A slot holds one note, so the earlier one is ended first, at the same offset and ahead of the
  // new note-on. Channel and note come from the slot, because the transposition or channel setting
  // may have changed since that note began.
  if (!slot.IsFree()) {
    Queue(*device, static_cast<uint8_t>(0x80 | (slot.mChannel & 0x0F)), static_cast<uint8_t>(slot.mNote), 0, column,
          phraseColumn, at, compensate);
    slot = TSlot();
  }
  const TPlayerInstrumentParts& instrument = *mpSong->ResolveInstrument(entry.mInstrument);
  const int sentChannel = channel == -1 ? generator->mChannel.Value() : channel;
  // Both transpositions are added before limiting. Key 115 with a plug-in transposition of 12
  // gives 127 and is sent as 119. The slot keeps both numbers: 115 as the key asked for and 119 as
  // the note to end.
  const int note = std::clamp(generator->mTranspose.Value() + instrument.GlobalProperties().mTranspose + key, 0, 119);
  // The volume scales the plug-in's output, not the velocity.
  const int sentVelocity = std::clamp(velocity, 0, 127);
  Queue(*device, static_cast<uint8_t>(0x90 | (sentChannel & 0x0F)), static_cast<uint8_t>(note),
        static_cast<uint8_t>(sentVelocity), column, phraseColumn, at, compensate);
  slot.mKey = key;
  slot.mNote = note;
  slot.mVelocity = sentVelocity;
  slot.mChannel = sentChannel;
  slot.mSampleOffset = at;
  slot.mCompensate = compensate ? 1 : 0;
  // Waking comes last, so the event is already in the queue when the device starts to run again.
  WakeIfAsleep(*device);
}

void TPlayerTrackPluginDevicePlayer::NoteOn(int instrument, int column, int phraseColumn, int channel, int key,
                                            int velocity, int delay, bool compensate) {
  const int slot = SlotIndex(column, phraseColumn);
  TEntry* entry = FindEntry(instrument);
  if (slot < 0 || !entry) {
    return;
  }
  StartNote(*entry, slot, column, phraseColumn, channel, key, velocity, delay, compensate);
}

void TPlayerTrackPluginDevicePlayer::NoteOnDirect(int instrument, int channel, int key, int velocity,
                                                  bool compensate) {
  const int slot = KeySlotIndex(key);
  TEntry* entry = FindEntry(instrument);
  if (slot < 0 || !entry) {
    return;
  }
  // The columns -1, -1 mark a note outside the pattern: it has no phrase timing and no delay, and
  // its slot is chosen by the key alone.
  StartNote(*entry, slot, -1, -1, channel, key, velocity, 0, compensate);
}

void TPlayerTrackPluginDevicePlayer::NoteOff(int column, int phraseColumn, int delay, bool compensate) {
  const int slotIndex = SlotIndex(column, phraseColumn);
  if (slotIndex < 0) {
    return;
  }
  // No instrument is given, so the column's slot is checked in every entry; the column may have
  // switched instruments since the note began. Unlike StopColumn, this leaves queued events where
  // they are, so a note-on still waiting will sound before its note-off.
  for (TEntry& entry : mEntries) {
    TSlot& slot = entry.mSlots[slotIndex];
    if (slot.IsFree()) {
      continue;
    }
    if (TAudioPluginInstrumentDspDevice* device = DeviceOf(entry); device && device->Plugin()) {
      const int at = ComputeSampleOffset(entry, column, phraseColumn, delay, compensate) + device->FillCount();
      Queue(*device, static_cast<uint8_t>(0x80 | (slot.mChannel & 0x0F)), static_cast<uint8_t>(slot.mNote), 0,
            column, phraseColumn, at, compensate);
    }
    // The slot is freed even when no device is there to receive the note-off, so it cannot stay
    // occupied for good.
    slot = TSlot();
  }
}

void TPlayerTrackPluginDevicePlayer::ReleaseSlot(TEntry& entry, int slotIndex, int column, int phraseColumn,
                                                 int delay, bool compensate) {
  TSlot& slot = entry.mSlots[slotIndex];
  TAudioPluginInstrumentDspDevice* device = DeviceOf(entry);
  if (device && device->Plugin()) {
    const int at = ComputeSampleOffset(entry, column, phraseColumn, delay, compensate) + device->FillCount();
    TMidiEvent taken[kPluginPlayerPulledEvents];
    // Everything this column still has in the queue is taken out. Only note-offs go back, moved to
    // the release offset; a note-on that was not yet played is dropped and never sounds, and so
    // are pressure and controller messages.
    const int count = device->Plugin()->TakeQueuedMidiEvents(this, column, phraseColumn, at, taken,
                                                             kPluginPlayerPulledEvents);
    bool slotNoteEnded = false;
    for (int index = 0; index < count; ++index) {
      if (!PluginPlayerIsNoteOff(taken[index])) {
        continue;
      }
      // Remembers whether a returned note-off already ends the slot's note. With an off for 60 and
      // an on for 64 waiting and 64 in the slot, the off for 60 goes back and an off for 64 is
      // added below. With an off and an on for 60 waiting, the returned off is enough.
      slotNoteEnded = slotNoteEnded || ((taken[index].mStatus & 0x0F) == (slot.mChannel & 0x0F) &&
                                        taken[index].mData1 == slot.mNote);
      Queue(*device, taken[index].mStatus, taken[index].mData1, taken[index].mData2, column, phraseColumn, at,
            compensate);
    }
    if (!slotNoteEnded) {
      Queue(*device, static_cast<uint8_t>(0x80 | (slot.mChannel & 0x0F)), static_cast<uint8_t>(slot.mNote), 0,
            column, phraseColumn, at, compensate);
    }
  }
  slot = TSlot();
}

// Handles a column whose slot is already free while events still wait, as after a NoteOff whose
// note-on has not yet been played. There is no slot note to end, so the waiting note-offs are put
// back and nothing is added.
void TPlayerTrackPluginDevicePlayer::PullPending(TEntry& entry, int column, int phraseColumn, int delay,
                                                 bool compensate) {
  TAudioPluginInstrumentDspDevice* device = DeviceOf(entry);
  if (!device || !device->Plugin() || device->Plugin()->QueuedMidiEventCount() == 0) {
    return;
  }
  const int at = ComputeSampleOffset(entry, column, phraseColumn, delay, compensate) + device->FillCount();
  TMidiEvent taken[kPluginPlayerPulledEvents];
  const int count =
      device->Plugin()->TakeQueuedMidiEvents(this, column, phraseColumn, at, taken, kPluginPlayerPulledEvents);
  for (int index = 0; index < count; ++index) {
    if (PluginPlayerIsNoteOff(taken[index])) {
      Queue(*device, taken[index].mStatus, taken[index].mData1, taken[index].mData2, column, phraseColumn, at,
            compensate);
    }
  }
}

void TPlayerTrackPluginDevicePlayer::StopColumn(int column, int phraseColumn, int delay, bool compensate) {
  const int slotIndex = SlotIndex(column, phraseColumn);
  if (slotIndex < 0) {
    return;
  }
  for (TEntry& entry : mEntries) {
    // An occupied slot is released wherever the plug-in plays now, since another track may have
    // taken it over after the note began. Pending events of a free slot are looked for only in
    // plug-ins that play here.
    if (!entry.mSlots[slotIndex].IsFree()) {
      ReleaseSlot(entry, slotIndex, column, phraseColumn, delay, compensate);
    } else if (PlaysOnThisTrack(entry)) {
      PullPending(entry, column, phraseColumn, delay, compensate);
    }
  }
}

void TPlayerTrackPluginDevicePlayer::Aftertouch(int instrument, int column, int phraseColumn, int channel, int key,
                                                int pressure, int delay, bool compensate) {
  // Without columns the pressure belongs to a directly played key and uses that key's slot. In
  // both cases the slot must hold a note, so no pressure is sent for a silent column.
  const int slotIndex = phraseColumn == -1 && column == -1 ? KeySlotIndex(key) : SlotIndex(column, phraseColumn);
  TEntry* entry = FindEntry(instrument);
  TAudioPluginInstrumentDspDevice* device = entry ? DeviceOf(*entry) : nullptr;
  TPlayerInstrumentPluginGenerator* generator = entry ? GeneratorOf(*entry) : nullptr;
  if (slotIndex < 0 || !device || !device->Plugin() || !generator || entry->mSlots[slotIndex].IsFree()) {
    return;
  }
  SetTriggerTrack(instrument, false);
  const TPlayerInstrumentParts& instrumentAtIndex = *mpSong->ResolveInstrument(instrument);
  const int sentChannel = channel == -1 ? generator->mChannel.Value() : channel;
  // Same sum and limits as in StartNote, so for the same key and unchanged transposition the
  // pressure reaches the note that was started.
  const int note = std::clamp(generator->mTranspose.Value() + instrumentAtIndex.GlobalProperties().mTranspose + key, 0, 119);
  const int at = ComputeSampleOffset(*entry, column, phraseColumn, delay, compensate) + device->FillCount();
  Queue(*device, static_cast<uint8_t>(0xA0 | (sentChannel & 0x0F)), static_cast<uint8_t>(note),
        static_cast<uint8_t>(std::clamp(pressure, 0, 127)), column, phraseColumn, at, compensate);
  WakeIfAsleep(*device);
}

void TPlayerTrackPluginDevicePlayer::ReleaseKeyOf(int instrument, int key, bool compensate) {
  const int slotIndex = KeySlotIndex(key);
  TEntry* entry = FindEntry(instrument);
  if (slotIndex < 0 || !entry || entry->mSlots[slotIndex].IsFree()) {
    return;
  }
  TSlot& slot = entry->mSlots[slotIndex];
  if (TAudioPluginInstrumentDspDevice* device = DeviceOf(*entry); device && device->Plugin()) {
    const int at = ComputeSampleOffset(*entry, -1, -1, 0, compensate) + device->FillCount();
    // Only a note-off is queued and nothing is taken back. The directly played keys share one tag,
    // so pulling events here would also remove waiting note-ons of other keys that are still held.
    Queue(*device, static_cast<uint8_t>(0x80 | (slot.mChannel & 0x0F)), static_cast<uint8_t>(slot.mNote), 0, -1, -1,
          at, compensate);
  }
  // The held mark is cleared even when there was no device to send to, so the key does not stay
  // shown as held.
  if (instrument >= 0 && instrument < mpSong->PlayerInstrumentCount()) {
    mpSong->ResolveInstrument(instrument)->Document().mPlayedNotes.SetHeld(key, false);
  }
  slot = TSlot();
}

void TPlayerTrackPluginDevicePlayer::SendChannelMessage(int instrument, int column, int phraseColumn, int status,
                                                        int data1, int data2, int delay, bool compensate) {
  TEntry* entry = FindEntry(instrument);
  TAudioPluginInstrumentDspDevice* device = entry ? DeviceOf(*entry) : nullptr;
  TPlayerInstrumentPluginGenerator* generator = entry ? GeneratorOf(*entry) : nullptr;
  if (!device || !device->Plugin() || !generator) {
    return;
  }
  SetTriggerTrack(instrument, false);
  const int at = ComputeSampleOffset(*entry, column, phraseColumn, delay, compensate) + device->FillCount();
  // Any channel in the given status is replaced by the generator's: 0xE0 with channel 2 is sent as
  // 0xE2. The data bytes are masked to seven bits rather than limited, so 200 becomes 72.
  Queue(*device, static_cast<uint8_t>((status & 0xF0) | (generator->mChannel.Value() & 0x0F)), static_cast<uint8_t>(data1 & 0x7F),
        static_cast<uint8_t>(data2 & 0x7F), column, phraseColumn, at, compensate);
  WakeIfAsleep(*device);
}

void TPlayerTrackPluginDevicePlayer::AllNotesOff(int delay, bool compensate) {
  for (TEntry& entry : mEntries) {
    for (int column = 0; column < kColumns; ++column) {
      // Phrase column -1 stands for the track column's own slot; the values from 0 up are the
      // phrase columns that column plays.
      for (int phraseColumn = -1; phraseColumn < kColumns; ++phraseColumn) {
        const int slotIndex = SlotIndex(column, phraseColumn);
        if (!entry.mSlots[slotIndex].IsFree()) {
          ReleaseSlot(entry, slotIndex, column, phraseColumn, delay, compensate);
        }
      }
    }
    for (int key = 0; key < kKeys; ++key) {
      if (!entry.mSlots[KeySlotIndex(key)].IsFree()) {
        // Each release takes all events tagged -1, -1, including note-offs just queued for an
        // earlier key. They survive because ReleaseSlot puts note-offs back.
        ReleaseSlot(entry, KeySlotIndex(key), -1, -1, delay, compensate);
      }
    }
  }
}

void TPlayerTrackPluginDevicePlayer::Panic() {
  // Has to come before the controller messages below. Releasing direct keys pulls back events
  // tagged -1, -1 and keeps only note-offs, so controllers queued earlier with that tag could be
  // lost.
  AllNotesOff(0, true);
  for (TEntry& entry : mEntries) {
    TAudioPluginInstrumentDspDevice* device = DeviceOf(entry);
    if (device && device->Plugin() && PlaysOnThisTrack(entry)) {
      const int at = ComputeSampleOffset(entry, -1, -1, 0, true) + device->FillCount();
      for (int channel = 0; channel < 16; ++channel) {
        // All sound off, then all notes off.
        Queue(*device, static_cast<uint8_t>(0xB0 | channel), 120, 0, -1, -1, at, true);
        Queue(*device, static_cast<uint8_t>(0xB0 | channel), 123, 0, -1, -1, at, true);
      }
    }
    for (TSlot& slot : entry.mSlots) {
      slot = TSlot();
    }
  }
}

// ---- processing

bool TPlayerTrackPluginDevicePlayer::Process(float* left, float* right, int frames) {
  bool added = false;
  for (TEntry& entry : mEntries) {
    if (!PlaysOnThisTrack(entry)) {
      continue;
    }
    TAudioPluginInstrumentDspDevice& device = *entry.mpDevice;
    if (IsProcessedBySong(entry)) {
      // The song runs such an entry and sets the mark; without it the buses hold nothing new for
      // this block. Clearing the mark here makes each rendered block count once.
      if (!entry.mProcessedThisBlock) {
        continue;
      }
      entry.mProcessedThisBlock = false;
    } else {
      const TPlayerInstrumentParts& instrument = *mpSong->ResolveInstrument(entry.mInstrument);
      // The instrument's volume times the plug-in's own, for example 0.5 and 0.8 giving 0.4. It is
      // set before the block runs and reaches every bus, which is why the routing below mixes at
      // unity gain.
      device.SetOutputGain(instrument.GlobalProperties().mVolume * GeneratorOf(entry)->mVolume.Value());
      if (!device.IsActive()) {
        continue;
      }
      device.SetBaseOffset(0);
      device.ProcessBlockWithoutBuffers(frames);
    }
    const TPlayerInstrumentPluginGenerator& generator = *GeneratorOf(entry);
    for (int bus = 0; bus < device.OutputBusCount(); ++bus) {
      const TPluginBusBuffer& output = device.OutputBuffer(bus);
      const TPlayerInstrumentPluginGenerator::TOutputRouting routing = generator.OutputRouting(bus);
      if (!output.mInUse || !output.mHasContent || !routing.mEnabled) {
        continue;
      }
      // RouteOutput stands on the left of the `||` so that it runs for each bus. In the other
      // order the first added bus would keep all later ones from being mixed.
      added = RouteOutput(device, output, routing, left, right, frames) || added;
    }
  }
  return added;
}

// Clears slots only; entries, flags and events already in a plug-in's queue are left alone.
void TPlayerTrackPluginDevicePlayer::Reset() {
  for (TEntry& entry : mEntries) {
    for (TSlot& slot : entry.mSlots) {
      slot = TSlot();
    }
  }
}

// The upper limit is the number of playing tracks itself, not one less. With 8 of them 3 stays 3
// and 12 becomes 8; -1 is replaced by the master's index before the limits apply.
int TPlayerTrackPluginDevicePlayer::RoutingTarget(int assignedTrack) const {
  const int master = mpSong->MasterTrackIndex();
  const int playing = mpSong->NotePlayingTrackCount();
  return std::clamp(assignedTrack == -1 ? master : assignedTrack, 0, playing);
}

// Returns true only when this track's own buffers received sound. Output sent to another track's
// mixer returns false, so Process does not report content that its caller would not find in its
// buffers.
bool TPlayerTrackPluginDevicePlayer::RouteOutput(const TAudioPluginInstrumentDspDevice& device,
                                                 const TPluginBusBuffer& output,
                                                 const TPlayerInstrumentPluginGenerator::TOutputRouting& routing,
                                                 float* left, float* right, int frames) const {
  using TMixMode = TPlayerInstrumentPluginGenerator::TMixMode;
  const float* outLeft = output.mBuffer.Left();
  const float* outRight = output.mBuffer.Right();
  const int target = RoutingTarget(routing.mAssignedTrack);
  if (routing.mAutoAssign || target == mpTrack->ColumnTrackIndex()) {
    for (int frame = 0; frame < frames; ++frame) {
      // A one-sided mix mode mutes the opposite channel and does not fold it in: kRight adds
      // nothing on the left, kLeft nothing on the right. Samples are added, so several plug-ins
      // and buses can share the buffers.
      left[frame] += routing.mMixMode == TMixMode::kRight ? 0.0f : outLeft[frame];
      right[frame] += routing.mMixMode == TMixMode::kLeft ? 0.0f : outRight[frame];
    }
    return true;
  }
  TPlayerTrackMixerDspDevice* mixer = mpSong->RoutedOutputMixer(target);
  // A target that is off, muted or outside the list offers no mixer, and the output is dropped for
  // this block instead of falling back to this track.
  if (!mixer) {
    return false;
  }
  const float* silence = device.ZeroVector();
  mixer->MixIntoInput(routing.mMixMode == TMixMode::kRight ? silence : outLeft,
                      routing.mMixMode == TMixMode::kLeft ? silence : outRight, frames, 1.0f,
                      &mpTrack->TrackRoutedContributions());
  return false;
}

int TPlayerTrackPluginDevicePlayer::OwnTrackIndex() const { return mpTrack->ColumnTrackIndex(); }
