// The playing song's playing-state queries: what the editors show as sounding, asked mostly on
// the GUI thread while the audio thread plays. Off the audio thread a query holds the track
// lock for its whole run (and again around each track it visits) and, inside it, a device
// player's entries lock while it reads that player's slots; the audio thread, the only one
// that changes either list, takes neither. The values read are relaxed atomics of the players,
// so an answer is a snapshot, possibly a block old. An instrument's sample list, which the
// audio thread swaps whole when a new layout arrives, is read off the audio thread from the
// editing side's copy (TPlayerInstrumentSampleGenerator::QuerySamples).

#include "player/song/PlayerSong.h"

#include "base/threads/ThreadManager.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSample.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// The entries locks this thread's queries hold: a query never takes the track lock inside one.
thread_local int tQueryEntriesLocks = 0;

// The thread's role picks the path, not a parameter, so one query body serves both sides: the
// audio thread reads the live lists bare, any other thread locks first and reads the published
// instrument list.
bool QueryOnAudioThread() { return CurrentThreadRole() == kThreadRoleAudio; }

// The lock a query takes: none on the audio thread, which changes what the queries read.
TCriticalSection* QueryLock(TCriticalSection& lock) { return QueryOnAudioThread() ? nullptr : &lock; }

// The track lock, off the audio thread.
class TQueryTracksLock {
public:
  // Queries call each other with this lock held (IsColumnPlaying calls IsColumnBusy), so one
  // thread enters it several times over; TCriticalSection has to allow that. A null pointer stands
  // for "no lock".
  explicit TQueryTracksLock(TCriticalSection& lock) : mLock(OutsideEntriesLocks(QueryLock(lock))) {}

private:
  // Runs while mLock's argument is being built, so a wrong order is caught before the thread can
  // block. If one thread took entries then tracks while another took tracks then entries, each
  // could wait for the other for good.
  static TCriticalSection* OutsideEntriesLocks(TCriticalSection* lock) {
    assert(tQueryEntriesLocks == 0 && "the track lock is taken before any entries lock");
    return lock;
  }

  TCriticalSection::TScopedLock mLock;
};

// A device player's entries lock, off the audio thread, inside the track lock.
class TQueryEntriesLock {
public:
  // mHeld is settled once and remembered, so the destructor takes back exactly what was added
  // here. The count goes up only after mLock has been entered, as members are built before the
  // body runs.
  explicit TQueryEntriesLock(TCriticalSection& lock) : mHeld(!QueryOnAudioThread()), mLock(QueryLock(lock)) {
    tQueryEntriesLocks += mHeld ? 1 : 0;
  }
  // The body runs before mLock is destroyed, so the count falls while the lock is still held.
  ~TQueryEntriesLock() { tQueryEntriesLocks -= mHeld ? 1 : 0; }
  // A copy would lower the thread's count a second time for a single increment.
  TQueryEntriesLock(const TQueryEntriesLock&) = delete;
  TQueryEntriesLock& operator=(const TQueryEntriesLock&) = delete;

private:
  bool mHeld;
  TCriticalSection::TScopedLock mLock;
};

// The note and velocity of a slot as a pair (velocity -1 when the note is -1).
template <class TSlot>
TPlayerSong::TNoteAndVelocity QuerySlotPair(const TSlot& slot) {
  // Two separate loads, so the note and the velocity may stem from different moments when the
  // audio thread writes in between. QueryAppendPair therefore tests both halves for -1.
  return {slot.mNote.Load(), slot.mVelocity.Load()};
}

// Cuts the fraction off, where TPlayerSong::MidiVelocity rounds: 0.5 gives 63 here and 64 there.
// Levels above 1.0 are held at 127, so 1.5 (190.5) also gives 127.
int QueryVelocityByte(float velocity) { return std::min(static_cast<int>(std::trunc(velocity * 127.0f)), 127); }

// A -1 in either half means there is no note to show, so half-filled pairs are dropped here and
// callers can pass on whatever they read.
void QueryAppendPair(std::vector<TPlayerSong::TNoteAndVelocity>& out, const TPlayerSong::TNoteAndVelocity& pair) {
  if (pair.mNote != -1 && pair.mVelocity != -1) {
    out.push_back(pair);
  }
}

// 32.32 fixed point: whole frames in the upper 32 bits, the fraction in the lower. 1.5 becomes
// 6442450944. Negative positions become 0, as casting a negative double to an unsigned type is
// undefined; a position has to stay below 4294967296 for the product to fit.
uint64_t QueryFixedPosition(double position) {
  return position <= 0.0 ? 0 : static_cast<uint64_t>(position * 4294967296.0);
}

}  // namespace

int TPlayerSong::QueryInstrumentCount() const {
  // The acquire load pairs with a release store on the publishing side: what was written before
  // that store is visible once the new count is seen.
  return QueryOnAudioThread() ? InstrumentCount() : mQueryInstrumentCount.load(std::memory_order_acquire);
}

// The index is not checked here, so callers compare it with QueryInstrumentCount first. The slot
// may still hold null, which both callers in these queries test for.
TPlayerInstrument* TPlayerSong::QueryInstrument(int index) const {
  return QueryOnAudioThread() ? Instrument(index) : mQueryInstruments[index].load(std::memory_order_acquire);
}

TPlayerTrack* TPlayerSong::QueryTrack(int track) const {
  const int master = MasterTrackIndex();
  // Tracks behind the master give null, as does any index the track list doesn't reach. With the
  // master at 8 and 11 tracks, 8 is answered and 9 is not.
  return track >= 0 && track <= master && track < TrackCount() ? Track(track) : nullptr;
}

bool TPlayerSong::IsColumnBusy(int track, int column) const {
  // Declared first, so it is released last: the track and column pointers below are used only
  // while the track list can't change under them.
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  const TPlayerTrackNoteColumnPlayer* columnPlayer =
      player && column >= 0 && column < player->NumberOfColumnPlayers() ? player->ColumnPlayer(column) : nullptr;
  // True for a phrase only; notes that voices, MIDI or plug-ins hold are asked for by the three
  // queries that follow. A missing track or column counts as not busy.
  return columnPlayer && columnPlayer->IsPhraseActive();
}

bool TPlayerSong::IsColumnSounding(int track, int column) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  const TPlayerTrackNoteColumnPlayer* columnPlayer =
      player && column >= 0 && column < player->NumberOfColumnPlayers() ? player->ColumnPlayer(column) : nullptr;
  return columnPlayer && columnPlayer->IsSounding();
}

bool TPlayerSong::MidiSlotHoldsNote(int track, int column, int phraseColumn) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  const TPlayerTrackMidiDevicePlayer* midi = player ? player->MidiDevicePlayer() : nullptr;
  // The slot follows from the two columns alone. A negative result marks a pair without a slot and
  // must be sorted out before it is used as an index below.
  const int slot = TPlayerTrackMidiDevicePlayer::SlotIndex(column, phraseColumn);
  if (!midi || slot < 0) {
    return false;
  }
  // The lock belongs to the device player, so it can be taken only after the null test, and it
  // comes second, inside the track lock.
  const TQueryEntriesLock entries(midi->EntriesLock());
  // Each entry belongs to an instrument and has its own set of slots. Whose note it is doesn't
  // matter here, so all entries are searched at the same slot.
  for (int entry = 0; entry < midi->EntryCount(); ++entry) {
    if (!midi->EntryAt(entry).mSlots[slot].IsFree()) {
      return true;
    }
  }
  return false;
}

bool TPlayerSong::PluginSlotHoldsNote(int track, int column, int phraseColumn) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  const TPlayerTrackPluginDevicePlayer* plugins = player ? player->PluginDevicePlayer() : nullptr;
  const int slot = TPlayerTrackPluginDevicePlayer::SlotIndex(column, phraseColumn);
  if (!plugins || slot < 0) {
    return false;
  }
  // The plug-in player has an entries lock of its own. It is never held together with the MIDI
  // player's, since each query lets go of its lock on return.
  const TQueryEntriesLock entries(plugins->EntriesLock());
  for (int entry = 0; entry < plugins->EntryCount(); ++entry) {
    if (!plugins->EntryAt(entry).mSlots[slot].IsFree()) {
      return true;
    }
  }
  return false;
}

bool TPlayerSong::IsColumnPlaying(int track, int column) const {
  // Held across all four questions, so they are answered for the same track list even though each
  // takes the lock again for itself.
  const TQueryTracksLock lock(mTracksLock);
  // Phrase column -1 is the slot of notes played straight from a pattern column, the same value
  // TriggerNoteOn hands to MidiNoteOn and PluginNoteOn.
  return IsColumnBusy(track, column) || IsColumnSounding(track, column) || MidiSlotHoldsNote(track, column, -1) ||
         PluginSlotHoldsNote(track, column, -1);
}

bool TPlayerSong::IsTrackPlaying(int track) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  if (!player) {
    return false;
  }
  for (int column = 0; column < player->NumberOfColumnPlayers(); ++column) {
    if (IsColumnPlaying(track, column)) {
      return true;
    }
  }
  // Notes started by TriggerKeyNoteOn sound in the direct sample player and belong to no note
  // column, so the loop above can't find them.
  const TPlayerTrackDirectSamplePlayer* direct = player->DirectSamplePlayer();
  // HasColumns is asked before Column is reached, so a direct player whose columns don't exist is
  // passed over.
  for (int column = 0; direct && direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
    if (direct->Column(column)->IsActive()) {
      return true;
    }
  }
  return false;
}

bool TPlayerSong::IsPhrasePreviewPlaying(int track) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  // The preview lives in column 11, the twelfth, so a track with fewer column players can't have
  // one.
  if (!player || player->NumberOfColumnPlayers() < 12) {
    return false;
  }
  const TPlayerTrackNoteColumnPlayer& preview = *player->ColumnPlayer(11);
  // A waiting stop already counts as ended and a waiting preview note-on already counts as
  // playing, so the answer follows the user's last action instead of lagging until the audio
  // thread has carried it out. StopPhrasePreview applies the same test.
  return (preview.IsPlaying() && preview.PhraseIndex() >= 0 && preview.PendingStops() == 0) ||
         preview.PendingNoteOns(TPlayerTrackNoteColumnPlayer::kKindPreview) > 0;
}

bool TPlayerSong::IsPhrasePlaying(int instrument, int phrase) const {
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
      // Phrase indices count within an instrument, so the index means nothing unless the
      // instrument matches too. Line -1 means that the column stands on no line, even if it still
      // names a phrase.
      if (columnPlayer.PlaysInstrument(instrument) && columnPlayer.PhraseIndex() == phrase &&
          columnPlayer.PhraseLine() != -1) {
        return true;
      }
    }
  }
  return false;
}

namespace {

// What `read` gives (a line, a script position) of every column of the track that plays the
// phrase, where it is not -1.
template <class TValue, class TRead>
void CollectPhraseColumnValues(const TPlayerTrack* player, int instrument, int phrase, std::vector<TValue>& out,
                               TRead read) {
  for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
    const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
    // Read once, so the number tested against -1 is the number stored. A second read after the
    // test could already return -1 from the audio thread.
    const TValue value = read(columnPlayer);
    if (columnPlayer.PlaysInstrument(instrument) && columnPlayer.PhraseIndex() == phrase && value != -1) {
      out.push_back(value);
    }
  }
}

void CollectPhrasePlayPositions(const TPlayerTrack* player, int instrument, int phrase, std::vector<int32_t>& out) {
  CollectPhraseColumnValues(player, instrument, phrase, out,
                            [](const TPlayerTrackNoteColumnPlayer& column) { return int32_t(column.PhraseLine()); });
}

}  // namespace

std::vector<int32_t>& TPlayerSong::PhrasePlayPositions(std::vector<int32_t>& out, int track, int instrument,
                                                       int phrase) const {
  const TQueryTracksLock lock(mTracksLock);
  // Adds to what `out` already holds; unlike PhraseScriptPlayPositions, this query doesn't empty
  // it first.
  CollectPhrasePlayPositions(QueryTrack(track), instrument, phrase, out);
  return out;
}

std::vector<int32_t>& TPlayerSong::AllPhrasePlayPositions(std::vector<int32_t>& out, int instrument,
                                                          int phrase) const {
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    // One entry per playing column, track by track and again appended, so a phrase played by three
    // columns gives three lines, equal ones included.
    CollectPhrasePlayPositions(QueryTrack(track), instrument, phrase, out);
  }
  return out;
}

std::vector<int64_t>& TPlayerSong::PhraseScriptPlayPositions(std::vector<int64_t>& out, int instrument,
                                                             int phrase) const {
  // Emptied before the lock is taken, so an unknown instrument or phrase gives an empty list
  // rather than the last answer.
  out.clear();
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    CollectPhraseColumnValues(QueryTrack(track), instrument, phrase, out,
                              [](const TPlayerTrackNoteColumnPlayer& column) { return column.ScriptPosition(); });
  }
  return out;
}

std::vector<std::pair<int, int32_t>>& TPlayerSong::InstrumentPhrasePlayPositions(
    std::vector<std::pair<int, int32_t>>& out, int instrument) const {
  out.clear();
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
      // Kept in a local so that the line tested is the line reported.
      const int line = columnPlayer.PhraseLine();
      if (columnPlayer.PlaysInstrument(instrument) && columnPlayer.PhraseIndex() >= 0 && line != -1) {
        // The phrase index goes along with each line, because the columns may be playing different
        // phrases of the instrument.
        out.emplace_back(columnPlayer.PhraseIndex(), line);
      }
    }
  }
  return out;
}

bool TPlayerSong::IsSamplePlaying(int instrument, int sample) const {
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      if (player->ColumnPlayer(column)->MainVoiceSet().IsSampleSounding(instrument, sample)) {
        return true;
      }
    }
    // The note columns had no match; the same sample may still sound from a key played through the
    // track's direct sample player.
    const TPlayerTrackDirectSamplePlayer* direct = player ? player->DirectSamplePlayer() : nullptr;
    for (int column = 0; direct && direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns;
         ++column) {
      if (direct->Column(column)->IsSampleSounding(instrument, sample)) {
        return true;
      }
    }
  }
  return false;
}

std::vector<bool>& TPlayerSong::PlayingSamplesOfInstrument(std::vector<bool>& sounding, int instrument) const {
  // Clears the flags but keeps the length, which the caller sets. The columns afterwards only add
  // marks, so the result is the union over all tracks.
  std::fill(sounding.begin(), sounding.end(), false);
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      player->ColumnPlayer(column)->MainVoiceSet().MarkSoundingSamples(instrument, sounding);
    }
    const TPlayerTrackDirectSamplePlayer* direct = player ? player->DirectSamplePlayer() : nullptr;
    for (int column = 0; direct && direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns;
         ++column) {
      direct->Column(column)->MarkSoundingSamples(instrument, sounding);
    }
  }
  return sounding;
}

bool TPlayerSong::ColumnPlaysInstrument(int track, int column, int instrument) const {
  const TQueryTracksLock lock(mTracksLock);
  const TPlayerTrack* player = QueryTrack(track);
  if (!player || column < 0 || column >= player->NumberOfColumnPlayers()) {
    return false;
  }
  const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
  // A column can be tied to an instrument in two ways: through the phrase side of the player or
  // through voices that still sound. Either is enough.
  if (columnPlayer.PlaysInstrument(instrument) || columnPlayer.VoicesPlayInstrument(instrument)) {
    return true;
  }
  // The column was range-checked above, so the slot is used as an index without a test of its own.
  // Both device players number their slots alike, so one value serves both.
  const int slot = TrackNoteSlots::SlotIndex(column, -1);
  // The block ends the plug-in entries lock before the MIDI player's is taken, so only one of them
  // is held at a time.
  if (const TPlayerTrackPluginDevicePlayer* plugins = player->PluginDevicePlayer()) {
    const TQueryEntriesLock entries(plugins->EntriesLock());
    const TPlayerTrackPluginDevicePlayer::TEntry* entry = plugins->FindEntry(instrument);
    if (entry && !entry->mSlots[slot].IsFree()) {
      return true;
    }
  }
  if (const TPlayerTrackMidiDevicePlayer* midi = player->MidiDevicePlayer()) {
    const TQueryEntriesLock entries(midi->EntriesLock());
    const TPlayerTrackMidiDevicePlayer::TEntry* entry = midi->FindEntry(instrument);
    if (entry && !entry->mSlots[slot].IsFree()) {
      return true;
    }
  }
  return false;
}

std::vector<TPlayerSong::TNoteAndVelocity>& TPlayerSong::PlayingNotesOfInstrument(std::vector<TNoteAndVelocity>& out,
                                                                                  int instrument) const {
  const TQueryTracksLock lock(mTracksLock);
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      // Must stay outside the entries locks below: it takes the track lock again, and the assert
      // in TQueryTracksLock would fire inside one.
      if (!ColumnPlaysInstrument(track, column, instrument)) {
        continue;
      }
      const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
      // A column can add up to four pairs: phrase, voices, plug-in and MIDI. Equal notes are not
      // merged, so note 60 sounding from both samples and MIDI appears twice.
      if (columnPlayer.PlaysInstrument(instrument)) {
        QueryAppendPair(out, {columnPlayer.TriggerNote(), QueryVelocityByte(columnPlayer.CurrentVolume())});
      }
      if (columnPlayer.VoicesPlayInstrument(instrument)) {
        QueryAppendPair(out, {columnPlayer.VoiceNote(instrument), QueryVelocityByte(columnPlayer.VoiceVelocity(instrument))});
      }
      const int slot = TrackNoteSlots::SlotIndex(column, -1);
      if (const TPlayerTrackPluginDevicePlayer* plugins = player->PluginDevicePlayer()) {
        const TQueryEntriesLock entries(plugins->EntriesLock());
        if (const TPlayerTrackPluginDevicePlayer::TEntry* entry = plugins->FindEntry(instrument)) {
          QueryAppendPair(out, QuerySlotPair(entry->mSlots[slot]));
        }
      }
      if (const TPlayerTrackMidiDevicePlayer* midi = player->MidiDevicePlayer()) {
        const TQueryEntriesLock entries(midi->EntriesLock());
        if (const TPlayerTrackMidiDevicePlayer::TEntry* entry = midi->FindEntry(instrument)) {
          QueryAppendPair(out, QuerySlotPair(entry->mSlots[slot]));
        }
      }
    }
  }
  return out;
}

std::vector<float>& TPlayerSong::TrackModulationValues(std::vector<float>& out, const TSampleModulationDevice* device,
                                                       int instrument, int sample, int track) const {
  const TQueryTracksLock lock(mTracksLock);
  // With a track out of range `out` comes back as it was passed in, neither emptied nor extended.
  if (track < 0 || track > MasterTrackIndex() || track >= TrackCount()) {
    return out;
  }
  if (const TPlayerTrack* player = QueryTrack(track)) {
    player->CollectModulationValues(out, device, instrument, sample);
  }
  return out;
}

template <class TVisit>
void TPlayerSong::VisitSamplePlayPositions(int instrument, int sample, TVisit visit) const {
  // Held until the last `visit` has returned, so the visitor should be short: a slow one keeps
  // other takers of the track lock waiting.
  const TQueryTracksLock lock(mTracksLock);
  // Negative numbers, which ResolveInstrument maps to the internal instruments, give no positions
  // here.
  TPlayerInstrument* const player =
      instrument >= 0 && instrument < QueryInstrumentCount() ? QueryInstrument(instrument) : nullptr;
  if (!player) {
    return;
  }
  const std::vector<TPtr<TPlayerSample>>& samples = player->SampleGenerator().QuerySamples();
  const int count = static_cast<int>(samples.size());
  if (sample < 0 || sample >= count) {
    return;
  }
  const TPlayerSample* played = samples[static_cast<std::size_t>(sample)].Get();
  const bool sliced = played && played->IsSliced();
  std::vector<TPlayerNoteColumn::TPlayPosition> positions;
  for (int track = 0; track <= MasterTrackIndex() && track < TrackCount(); ++track) {
    // This `player` is the track's and hides the instrument's of the same name above.
    const TPlayerTrack* player = QueryTrack(track);
    for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
      const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
      columnPlayer.CollectPlayPositions(positions, instrument, sample, false);
      // A sliced sample sounds through its slices, which are the other samples of the same
      // instrument. With four samples and sample 0 asked for, 0 is collected first, then 1, 2 and
      // 3 as slices. The test spares columns that don't play the instrument this inner loop.
      if (sliced && (columnPlayer.PlaysInstrument(instrument) || columnPlayer.VoicesPlayInstrument(instrument))) {
        for (int slice = 1; slice < count; ++slice) {
          if (slice != sample) {
            columnPlayer.CollectPlayPositions(positions, instrument, slice, true);
          }
        }
      }
    }
    if (const TPlayerTrackDirectSamplePlayer* direct = player ? player->DirectSamplePlayer() : nullptr) {
      for (int column = 0; direct->HasColumns() && column < TPlayerTrackDirectSamplePlayer::kColumns; ++column) {
        direct->Column(column)->CollectPlayPositions(positions, instrument, sample, false);
      }
    }
  }
  for (const TPlayerNoteColumn::TPlayPosition& position : positions) {
    visit(position);
  }
}

std::vector<uint64_t>& TPlayerSong::SamplePlayPositions(std::vector<uint64_t>& out, int instrument, int sample) const {
  VisitSamplePlayPositions(instrument, sample, [&out](const TPlayerNoteColumn::TPlayPosition& position) {
    out.push_back(QueryFixedPosition(position.mPosition));
  });
  return out;
}

std::vector<TPlayerSong::TSamplePlayPosition>& TPlayerSong::GetSamplePlayPositions(
    std::vector<TSamplePlayPosition>& out, int instrument, int sample) const {
  VisitSamplePlayPositions(instrument, sample, [&out](const TPlayerNoteColumn::TPlayPosition& position) {
    // Clamped before the cast, since converting a double outside the range of int32_t is
    // undefined. The fraction is dropped: 1234.9 becomes frame 1234.
    const double frame = std::clamp(position.mPosition, 0.0, double(INT32_MAX));
    out.push_back({static_cast<int32_t>(frame), position.mBalance});
  });
  return out;
}

TPlayerSong::TModulationGraphPositions TPlayerSong::ModulationGraphPlayPositions(int track, int onlyInstrument,
                                                                               const std::vector<int>* onlySamples) const {
  TModulationGraphPositions positions;
  const TQueryTracksLock lock(mTracksLock);
  if (track < 0 || track > MasterTrackIndex() || track >= TrackCount()) {
    return positions;
  }
  const TPlayerTrack* player = QueryTrack(track);
  for (int column = 0; player && column < player->NumberOfColumnPlayers(); ++column) {
    const TPlayerTrackNoteColumnPlayer& columnPlayer = *player->ColumnPlayer(column);
    const int instruments = QueryInstrumentCount();
    for (int instrument = 0; instrument < instruments; ++instrument) {
      TPlayerInstrument* const played = QueryInstrument(instrument);
      // A negative onlyInstrument means every instrument. The null test guards slots in the
      // published list that hold no instrument.
      if ((onlyInstrument >= 0 && instrument != onlyInstrument) || !played) {
        continue;
      }
      const TPlayerInstrumentSampleGenerator& samples = played->SampleGenerator();
      // Both tests are cheap and come before the sample loop, which would otherwise run for each
      // column times each instrument.
      if (samples.ModulationSetCount() == 0 || !columnPlayer.VoicesPlayInstrument(instrument)) {
        continue;
      }
      const int sampleCount = static_cast<int>(samples.QuerySamples().size());
      for (int sample = 0; sample < sampleCount; ++sample) {
        // Null means all samples, whereas an empty list means none, as no sample is found in it.
        if (onlySamples && std::find(onlySamples->begin(), onlySamples->end(), sample) == onlySamples->end()) {
          continue;
        }
        // Held and released voices go to separate lists, so a caller can draw the two stages
        // apart.
        columnPlayer.CollectHeldModulationPositions(positions.mHeld, instrument, sample);
        columnPlayer.CollectReleasePositions(positions.mReleased, instrument, sample);
      }
    }
  }
  return positions;
}
