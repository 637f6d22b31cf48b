// The playing song's note and MIDI routing: notes, note-offs, stops and channel messages of an
// instrument on a track go to the devices that listen to notes, the MIDI device player, the
// plug-in device player and the sample voices of the track's note columns or direct sample
// player. Audio thread; nothing here allocates except the program change's engine command.

#include "player/song/PlayerSong.h"

#include "base/memory/AllocaMemoryResource.h"
#include "base/threads/ThreadManager.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/instrument/PlayerPhraseGeneratorCommands.h"
#include "player/song/PlayerPatternSequence.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/voices/PlayerNoteColumn.h"

#include <alloca.h>

#include <algorithm>
#include <cmath>
#include <memory_resource>
#include <vector>

namespace {

// The note column player of a track's column; null for send tracks and columns outside 0 … 11.
TPlayerTrackNoteColumnPlayer* RoutingColumnPlayer(const TPlayerSong& song, int track, int column) {
  // The order matters: Track(track) in the last test may only be reached once the track index is
  // known to be valid.
  if (track < 0 || track >= song.TrackCount() || column < 0 || column >= song.Track(track)->NumberOfColumnPlayers()) {
    return nullptr;
  }
  return song.Track(track)->ColumnPlayer(column);
}

// Lets callers treat a track that doesn't exist like one without the device they look for: both
// end in a null player.
TPlayerTrack* RoutingTrack(const TPlayerSong& song, int track) {
  return track >= 0 && track < song.TrackCount() ? song.Track(track) : nullptr;
}

TPlayerTrackMidiDevicePlayer* RoutingMidiPlayer(const TPlayerSong& song, int track) {
  const TPlayerTrack* player = RoutingTrack(song, track);
  return player ? player->MidiDevicePlayer() : nullptr;
}

TPlayerTrackPluginDevicePlayer* RoutingPluginPlayer(const TPlayerSong& song, int track) {
  const TPlayerTrack* player = RoutingTrack(song, track);
  return player ? player->PluginDevicePlayer() : nullptr;
}

// What a plug-in device player's routing looks like to the mixer's plan.
struct TPluginRoutingSnapshot {
  // The two flags and the list of output tracks that CollectOutputTracks fills are what
  // WithPluginReplanCheck compares to tell whether the plan still fits.
  bool mAllowsMultiProcessing = true;
  bool mOutputTracks = false;
};

// The list is handed in rather than returned, so that it stays in the caller's stack memory.
TPluginRoutingSnapshot TakePluginRoutingSnapshot(const TPlayerTrackPluginDevicePlayer& player, int track,
                                                 std::pmr::vector<int32_t>& filled) {
  filled.clear();
  player.CollectOutputTracks(track, filled);
  return {player.AllowsMultiProcessing(), player.OutputTracks()};
}

// Every device of the track's chain hears the note.
void NotifyChainOfNoteOn(const TPlayerTrack& track, int instrument, int note, int velocity) {
  // A track may have no chain; the loop then ends before its first step.
  const TPlayerDspDeviceChain* chain = track.DeviceChain();
  for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
    chain->Device(device)->OnNoteOn(instrument, note, velocity, 0);
  }
}

// Every device of the track's chain hears the note-off.
void NotifyChainOfNoteOff(const TPlayerTrack& track, int instrument, int releaseVelocity) {
  const TPlayerDspDeviceChain* chain = track.DeviceChain();
  for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
    chain->Device(device)->OnNoteOff(instrument, releaseVelocity, 0);
  }
}

}  // namespace

// ---- values

int TPlayerSong::MidiVelocity(float velocity) {
  // Rounds to the nearest step, halves upwards: 0.5 gives 63.5 and so 64. Levels outside 0 to 1
  // end at 0 or 127.
  return std::clamp(static_cast<int>(std::lround(velocity * 127.0f)), 0, 127);
}

int TPlayerSong::MidiPanning(float panning) {
  // Scaled by 128, not 127, so that the centre, 0.5, falls exactly on 64. The range thus has 129
  // steps, and full right is 128, one more than a MIDI data byte holds.
  return std::clamp(static_cast<int>(std::lround(panning * 128.0f)), 0, 128);
}

int TPlayerSong::MappedChannel(int sampleSelector) {
  // Selectors count channels from 1: 1 becomes 0 and 16 becomes 15, while 0 and 20 are pulled to
  // those ends. -1 means no channel was chosen and has to stay -1, as receivers tell the two cases
  // apart.
  return sampleSelector == -1 ? -1 : std::clamp(sampleSelector - 1, 0, 15);
}

TPlayerInstrument* TPlayerSong::ResolveInstrument(int instrument) const {
  // Numbers from 0 up are the song's instruments, -1 and -2 name internal instruments 1 and 0, and
  // anything else gives null. Callers drop the event on null.
  if (instrument >= 0) {
    return instrument < InstrumentCount() ? Instrument(instrument) : nullptr;
  }
  if (instrument == -1) {
    return InternalInstrument(1);
  }
  return instrument == -2 ? InternalInstrument(0) : nullptr;
}

bool TPlayerSong::IsTrackSilenced(int track) const {
  const TPlayerTrack* player = RoutingTrack(*this, track);
  if (!player) {
    // A missing track isn't called silenced; callers find out about it through their own null test
    // of the track or device player.
    return false;
  }
  // Starts at the track itself and climbs through its groups. One that is not active is enough, so
  // a track left on inside a muted group is silent as well.
  for (const TPlayerTrack* at = player; at; at = at->ParentGroup()) {
    if (at->State() != TSequencerTrackTypes::kTrackStateActive) {
      return true;
    }
  }
  // The last source is a mute of this track in the sequence slot now playing, so the answer can
  // change from one pattern to the next without the track's state changing.
  return PatternSequence().IsTrackMutedAt(track, Engine().CurrentSequencePosition());
}

template <class TOperation>
void TPlayerSong::WithPluginReplanCheck(int track, TOperation&& operation) {
  // Every plug-in note operation in this routing goes through here. Without a plug-in player on
  // the track the operation isn't run at all.
  TPlayerTrackPluginDevicePlayer* player = RoutingPluginPlayer(*this, track);
  if (!player) {
    return;
  }
  // One entry per track and list, with the track itself added by the player.
  const std::size_t room = static_cast<std::size_t>(TrackCount()) + 1;
  // Room for two lists of `room` numbers, plus slack so that each may be aligned. With 16 tracks,
  // room is 17: 2 * 17 * 4 = 136 bytes, and 32 more where max_align_t is aligned to 16.
  const std::size_t bytes = 2 * room * sizeof(int32_t) + 2 * alignof(std::max_align_t);
  // Stack memory that lasts until this function returns. The vectors are locals of the same
  // function and don't outlive it, and the heap isn't touched on the audio thread.
  void* scratch = alloca(bytes);
  TAllocaMemoryResource<8> memory(scratch, bytes);
  std::pmr::vector<int32_t> before(&memory);
  // Both lists reserve their full size up front. A list growing later would ask the fixed block
  // for a second, larger piece that wasn't counted in `bytes`.
  before.reserve(room);
  std::pmr::vector<int32_t> after(&memory);
  after.reserve(room);
  const TPluginRoutingSnapshot was = TakePluginRoutingSnapshot(*player, track, before);
  // Has to run between the two snapshots, since the comparison shows only what changed in that
  // span.
  operation(*player);
  const TPluginRoutingSnapshot now = TakePluginRoutingSnapshot(*player, track, after);
  // The lists are compared element by element, so the same tracks in another order also count as a
  // change. That costs at most one needless replan.
  if (was.mAllowsMultiProcessing != now.mAllowsMultiProcessing || was.mOutputTracks != now.mOutputTracks ||
      before != after) {
    // Asked for only when something differs. Most notes leave the routing as it was, and a replan
    // for each would be wasted work.
    Engine().RequestMixerReplan();
  }
}

// ---- notes and stops

void TPlayerSong::TriggerNoteOn(int track, int column, int note, int instrument, int sampleSelector, float velocity,
                                float panning, int phraseTrigger, bool glide, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerInstrument* player = ResolveInstrument(instrument);
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column);
  // Both are looked up before anything is sent, so a bad instrument or column leaves no
  // half-started note behind, such as one the chain heard but nothing played.
  if (!player || !columnPlayer) {
    return;
  }
  // The MIDI and plug-in outputs and the chains hear the velocity as a MIDI step; the phrase
  // and the voices get the number itself, both levels given.
  const int volume = MidiVelocity(velocity);
  // A phrase that answers to the note takes it over completely: the chain, MIDI, plug-in and
  // sample steps further down are skipped for this note.
  if (player->PhraseGenerator().PhraseFor(note, phraseTrigger)) {
    TPlayerTrackNoteColumnPlayer::TPhraseNoteOn noteOn;
    noteOn.mNote = note;
    noteOn.mInstrument = instrument;
    // Only the low byte: instrument 5 stays 5, the internal -1 becomes 255 and -2 becomes 254.
    // mInstrument keeps the full number beside it.
    noteOn.mInstrumentByte = instrument & 0xFF;
    noteOn.mVolume = velocity;
    noteOn.mPanning = panning;
    noteOn.mPhraseValue = phraseTrigger;
    noteOn.mGlide = glide;
    noteOn.mAutoseek = Engine().IsAutoseekReplaying();
    noteOn.mKind = TPlayerTrackNoteColumnPlayer::kKindPattern;
    columnPlayer->TriggerPhraseNoteOn(noteOn, -1);
    // Notes still held by the column's voices are released, so that they don't ring on under the
    // phrase.
    if (columnPlayer->IsSounding()) {
      columnPlayer->MainVoiceSet().ReleaseNotes(-1, -1, compensate);
    }
    return;
  }
  // Track(track) needs no test of its own: a column player was found, so the track index is valid.
  NotifyChainOfNoteOn(*Track(track), instrument, note, volume);
  const int channel = MappedChannel(sampleSelector);
  // The three outputs don't exclude each other. An instrument with samples, a plug-in and a MIDI
  // output plays the note on all of them.
  if (player->MidiGenerator().IsActive()) {
    MidiNoteOn(instrument, track, column, -1, channel, note, volume, -1, compensate);
  }
  if (player->PluginGenerator().PlaysHostedPlugin()) {
    PluginNoteOn(instrument, track, column, -1, channel, note, volume, -1, compensate);
  }
  if (player->SampleGenerator().HasSampleData()) {
    // Read before the sample note starts, so it tells whether the column was already playing
    // beforehand, not what this note brought about.
    const bool wasPlaying = columnPlayer->IsPlaying();
    columnPlayer->MainVoiceSet().TriggerSampleNote(note, instrument, sampleSelector, velocity, panning, -1, glide,
                                                   compensate);
    if (wasPlaying) {
      // Ends the phrase that was running in the column, now that a plain note has taken its place.
      columnPlayer->TriggerPhraseNoteOff(-1);
    }
  }
}

void TPlayerSong::TriggerKeyNoteOn(int track, int note, int instrument, int sampleSelector, float velocity,
                                   float panning, bool glide, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerInstrument* player = ResolveInstrument(instrument);
  TPlayerTrack* trackPlayer = RoutingTrack(*this, track);
  // A key note needs the track only. It takes no note column, so several keys can be held without
  // pushing out what the pattern plays there.
  if (!player || !trackPlayer) {
    return;
  }
  const int volume = MidiVelocity(velocity);
  NotifyChainOfNoteOn(*trackPlayer, instrument, note, volume);
  const int channel = MappedChannel(sampleSelector);
  // NoteOnDirect is called on the player itself, past MidiNoteOn and its test, so the silence test
  // has to be made here.
  if (player->MidiGenerator().IsActive() && !IsTrackSilenced(track) && trackPlayer->MidiDevicePlayer()) {
    trackPlayer->MidiDevicePlayer()->NoteOnDirect(instrument, channel, note, volume, compensate);
  }
  if (player->PluginGenerator().PlaysHostedPlugin()) {
    // Goes through the helper rather than straight to the player, so that a key which brings in a
    // new output track also gets its replan.
    PluginKeyNoteOn(instrument, track, channel, note, volume, compensate);
  }
  if (player->SampleGenerator().HasSampleData() && trackPlayer->DirectSamplePlayer()) {
    // Without a selector the note goes by the instrument alone; otherwise the selector itself is
    // passed on, not the mapped 0 to 15 channel that MIDI and plug-ins get.
    if (sampleSelector == -1) {
      trackPlayer->DirectSamplePlayer()->TriggerNote(note, instrument, velocity, panning, glide, compensate);
    } else {
      trackPlayer->DirectSamplePlayer()->TriggerNoteOnChannel(note, instrument, sampleSelector, velocity, panning,
                                                              glide, compensate);
    }
  }
}

void TPlayerSong::TriggerNoteOff(int track, int column, bool force, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column);
  if (!columnPlayer) {
    return;
  }
  // While a phrase runs, the note-off belongs to it, and the phrase decides how its own notes end.
  // `force` skips this and releases the outputs directly.
  if (!force && columnPlayer->IsPhraseActive()) {
    columnPlayer->TriggerPhraseNoteOff(-1);
    return;
  }
  // A live note-off carries no release velocity of its own: the full one, as an empty volume.
  NotifyChainOfNoteOff(*Track(track), columnPlayer->MainVoiceSet().CurrentInstrumentIndex(), 127);
  // Phrase column -1 addresses the slot that TriggerNoteOn filled for this column. The instrument
  // isn't named, as the slot is found by column.
  MidiNoteOff(track, column, -1, -1, compensate);
  PluginNoteOff(track, column, -1, -1, compensate);
  // Like the note-on: no delay of its own, so the release lands where the engine's walk through
  // the block is (a live note-off at its host offset).
  columnPlayer->MainVoiceSet().ReleaseNotes(-1, 0, compensate);
}

void TPlayerSong::StopColumn(int track, int column) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column);
  if (!columnPlayer) {
    return;
  }
  // As with the note-off, a running phrase is asked to stop and nothing else is touched; there is
  // no `force` here to get past it.
  if (columnPlayer->IsPhraseActive()) {
    columnPlayer->TriggerPhraseNoteStop(-1);
    return;
  }
  MidiStopColumn(track, column, -1, true);
  PluginStopColumn(track, column, -1, true);
  columnPlayer->MainVoiceSet().StopNotes(-1, -1, true);
}

void TPlayerSong::StopTrack(int track, int delay, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerTrack* trackPlayer = RoutingTrack(*this, track);
  if (!trackPlayer) {
    return;
  }
  // Phrases are stopped before the outputs, so they are already told to end when their sounding
  // notes are cut. Unlike StopColumn, this goes on to the outputs whether or not a phrase ran.
  for (int column = 0; column < trackPlayer->NumberOfColumnPlayers(); ++column) {
    if (trackPlayer->ColumnPlayer(column)->IsPhraseActive()) {
      trackPlayer->ColumnPlayer(column)->TriggerPhraseNoteStop(delay);
    }
  }
  if (trackPlayer->MidiDevicePlayer()) {
    trackPlayer->MidiDevicePlayer()->AllNotesOff(delay, compensate);
  }
  // Silencing the plug-ins can change which tracks they feed, so this call is wrapped while the
  // MIDI one above isn't.
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& player) { player.AllNotesOff(delay, compensate); });
  for (int column = 0; column < trackPlayer->NumberOfColumnPlayers(); ++column) {
    trackPlayer->ColumnPlayer(column)->MainVoiceSet().StopNotes(-1, delay, compensate);
  }
}

void TPlayerSong::ReleaseMidiKey(int instrument, int track, int key, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track);
  // The counterpart of the MIDI part of TriggerKeyNoteOn, but without its silence test: a key
  // pressed before the track was muted must still get its note-off, or the note would hang in the
  // external device.
  if (ResolveInstrument(instrument) && player) {
    player->ReleaseKeyOf(instrument, key, compensate);
  }
}

void TPlayerSong::ReleasePluginKey(int instrument, int track, int key, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  if (!ResolveInstrument(instrument)) {
    return;
  }
  WithPluginReplanCheck(track,
                        [&](TPlayerTrackPluginDevicePlayer& player) { player.ReleaseKeyOf(instrument, key, compensate); });
}

void TPlayerSong::TriggerRawSample(int instrument, int sample, int track, int note, int column, float velocity,
                                   float panning, int sampleStart, bool firstFlag, bool secondFlag, bool compensate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column);
  if (!ResolveInstrument(instrument) || !columnPlayer) {
    return;
  }
  // Plays the given sample by its index, past phrases, MIDI, plug-ins and the device chain.
  columnPlayer->MainVoiceSet().TriggerSamplePreview(note, instrument, sample, velocity, panning, sampleStart,
                                                    firstFlag, secondFlag, -1, compensate);
}

void TPlayerSong::CutRawSample(int track, int column) {
  if (TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column)) {
    // Reaches the column's sample voices only; a phrase, MIDI or plug-in note in the same column
    // is left as it is.
    columnPlayer->MainVoiceSet().CutNotes(-1, -1, true);
  }
}

void TPlayerSong::KillRawSample(int track, int column) {
  if (TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, column)) {
    columnPlayer->MainVoiceSet().KillNotes(-1, -1, true);
  }
}

void TPlayerSong::StartPhrasePreview(int instrument, int track, int note, int phraseIndex, int sampleStart) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleAudio);
  // The phrase editor's preview column.
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, kPhrasePreviewColumn);
  // Checked before the note-on is filled in; on a track without a preview column the request is
  // dropped.
  if (!ResolveInstrument(instrument) || !columnPlayer) {
    return;
  }
  // The sample start is the line offset a pattern line's sample offset gives a phrase. Full
  // volume and centre panning, both given.
  TPlayerTrackNoteColumnPlayer::TPhraseNoteOn noteOn;
  noteOn.mNote = note;
  noteOn.mInstrument = instrument;
  noteOn.mInstrumentByte = instrument & 0xFF;
  noteOn.mVolume = 1.0f;
  noteOn.mPanning = 0.5f;
  noteOn.mLineOffset = sampleStart;
  // Phrase values count from 1, so the index is moved up by one: the first phrase, index 0, is
  // sent as 1.
  noteOn.mPhraseValue = phraseIndex + 1;
  // Marks the note-on as a preview, so PendingNoteOns(kKindPreview) can tell it from pattern notes
  // while it waits.
  noteOn.mKind = TPlayerTrackNoteColumnPlayer::kKindPreview;
  columnPlayer->TriggerPhraseNoteOn(noteOn, -1);
}

void TPlayerSong::StopPhrasePreview(int track) {
  TPlayerTrackNoteColumnPlayer* columnPlayer = RoutingColumnPlayer(*this, track, kPhrasePreviewColumn);
  if (!columnPlayer) {
    return;
  }
  const bool playsPhrase = columnPlayer->IsPlaying() && columnPlayer->PhraseIndex() >= 0;
  // Sends one note-off per preview: once a stop is waiting, a repeated call does nothing. A
  // preview that is still queued is also stopped, though nothing sounds yet.
  if ((playsPhrase && columnPlayer->PendingStops() == 0) ||
      columnPlayer->PendingNoteOns(TPlayerTrackNoteColumnPlayer::kKindPreview) > 0) {
    columnPlayer->TriggerPhraseNoteOff(-1);
  }
}

// ---- the MIDI generator's path

void TPlayerSong::MidiNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note,
                             int velocity, int delay, bool compensate) {
  TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track);
  // The instrument needs an entry in the track's MIDI player, and a silenced track starts no note.
  // In either case the note is dropped quietly.
  if (!ResolveInstrument(instrument) || !player || IsTrackSilenced(track) || !player->FindEntry(instrument)) {
    return;
  }
  player->NoteOn(instrument, column, phraseColumn, channel, note, velocity, delay, compensate);
}

void TPlayerSong::MidiNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) {
  // Neither the instrument nor the silence of the track is tested, unlike in the note-on, so a
  // note begun before a mute is still ended.
  if (TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track)) {
    player->NoteOff(column, phraseColumn, delay, compensate);
  }
}

void TPlayerSong::MidiStopColumn(int track, int column, int phraseColumn, bool compensate) {
  if (TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track)) {
    // A stop has no delay parameter of its own: it is sent with 0.
    player->StopColumn(column, phraseColumn, 0, compensate);
  }
}

void TPlayerSong::MidiPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note,
                                     int value, int delay, bool compensate) {
  TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track);
  // The same conditions as for the note-on, so pressure isn't sent for an instrument that could
  // not have started a note here.
  if (!ResolveInstrument(instrument) || !player || IsTrackSilenced(track) || !player->FindEntry(instrument)) {
    return;
  }
  player->Aftertouch(instrument, column, phraseColumn, channel, note, value, delay, compensate);
}

void TPlayerSong::SendMidiChannelMessage(int instrument, int track, int column, int phraseColumn, int status,
                                         int data1, int data2, int delay, bool compensate) {
  TPlayerTrackMidiDevicePlayer* player = RoutingMidiPlayer(*this, track);
  // Common end of the four channel messages below. A silenced track sends none of them, and the
  // player, not this method, deals with an instrument that has no entry.
  if (!ResolveInstrument(instrument) || !player || IsTrackSilenced(track)) {
    return;
  }
  player->SendChannelMessage(instrument, column, phraseColumn, status, data1, data2, delay, compensate);
}

void TPlayerSong::MidiController(int instrument, int track, int column, int phraseColumn, int controller, int value,
                                 int delay, bool compensate) {
  // The status byte carries the kind in its upper half and leaves the channel bits at 0. No
  // channel is passed along; the player gets only the column and phrase column to find one by.
  SendMidiChannelMessage(instrument, track, column, phraseColumn, 0xB0, controller, value, delay, compensate);
}

void TPlayerSong::MidiChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                                      bool compensate) {
  // Channel pressure has a single data byte, so the second is filled with 0.
  SendMidiChannelMessage(instrument, track, column, phraseColumn, 0xD0, value, 0, delay, compensate);
}

void TPlayerSong::MidiPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low, int delay,
                                bool compensate) {
  // MIDI sends the low seven bits first, hence the swap from the parameter order. The centre, high
  // 64 and low 0, goes out as data1 0 and data2 64.
  SendMidiChannelMessage(instrument, track, column, phraseColumn, 0xE0, low, high, delay, compensate);
}

void TPlayerSong::MidiProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                                    bool compensate) {
  SendMidiChannelMessage(instrument, track, column, phraseColumn, 0xC0, program, 0, delay, compensate);
}

// ---- the plug-in generator's path

void TPlayerSong::PluginNoteOn(int instrument, int track, int column, int phraseColumn, int channel, int note,
                               int velocity, int delay, bool compensate) {
  const TPlayerInstrument* player = ResolveInstrument(instrument);
  // Tested before the replan check, so no snapshots are taken for an instrument that hosts no
  // plug-in. The track's silence isn't asked about here, unlike on the MIDI path.
  if (!player || !player->PluginGenerator().PlaysHostedPlugin()) {
    return;
  }
  // Capturing by reference works because the operation is called before WithPluginReplanCheck
  // returns and isn't kept.
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.NoteOn(instrument, column, phraseColumn, channel, note, velocity, delay, compensate);
  });
}

void TPlayerSong::PluginKeyNoteOn(int instrument, int track, int channel, int note, int velocity, bool compensate) {
  const TPlayerInstrument* player = ResolveInstrument(instrument);
  if (!player || !player->PluginGenerator().PlaysHostedPlugin()) {
    return;
  }
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.NoteOnDirect(instrument, channel, note, velocity, compensate);
  });
}

void TPlayerSong::PluginNoteOff(int track, int column, int phraseColumn, int delay, bool compensate) {
  // Ending a note can change the set of tracks the plug-ins feed just as starting one can, so
  // note-offs are compared too.
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.NoteOff(column, phraseColumn, delay, compensate);
  });
}

void TPlayerSong::PluginStopColumn(int track, int column, int phraseColumn, bool compensate) {
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.StopColumn(column, phraseColumn, 0, compensate);
  });
}

void TPlayerSong::PluginPolyAftertouch(int instrument, int track, int column, int phraseColumn, int channel, int note,
                                       int value, int delay, bool compensate) {
  const TPlayerInstrument* player = ResolveInstrument(instrument);
  if (!player || !player->PluginGenerator().PlaysHostedPlugin()) {
    return;
  }
  // Aftertouch takes the same wrapped way as notes, so no change of routing slips past the
  // comparison.
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.Aftertouch(instrument, column, phraseColumn, channel, note, value, delay, compensate);
  });
}

void TPlayerSong::SendPluginChannelMessage(int instrument, int track, int column, int phraseColumn, int status,
                                           int data1, int data2, int delay, bool compensate) {
  const TPlayerInstrument* player = ResolveInstrument(instrument);
  // An instrument that doesn't host a plug-in drops the message here, for all four kinds below.
  if (!player || !player->PluginGenerator().PlaysHostedPlugin()) {
    return;
  }
  WithPluginReplanCheck(track, [&](TPlayerTrackPluginDevicePlayer& plugins) {
    plugins.SendChannelMessage(instrument, column, phraseColumn, status, data1, data2, delay, compensate);
  });
}

void TPlayerSong::PluginController(int instrument, int track, int column, int phraseColumn, int controller, int value,
                                   int delay, bool compensate) {
  SendPluginChannelMessage(instrument, track, column, phraseColumn, 0xB0, controller, value, delay, compensate);
}

void TPlayerSong::PluginChannelPressure(int instrument, int track, int column, int phraseColumn, int value, int delay,
                                        bool compensate) {
  SendPluginChannelMessage(instrument, track, column, phraseColumn, 0xD0, value, 0, delay, compensate);
}

void TPlayerSong::PluginPitchBend(int instrument, int track, int column, int phraseColumn, int high, int low,
                                  int delay, bool compensate) {
  // Low before high, the same swap as in MidiPitchBend.
  SendPluginChannelMessage(instrument, track, column, phraseColumn, 0xE0, low, high, delay, compensate);
}

void TPlayerSong::PluginProgramChange(int instrument, int track, int column, int phraseColumn, int program, int delay,
                                      bool compensate) {
  SendPluginChannelMessage(instrument, track, column, phraseColumn, 0xC0, program, 0, delay, compensate);
}

// ---- the instrument's own handling

void TPlayerSong::InstrumentController(int instrument, int track, int channel, int controller, int value, int delay,
                                       bool compensate) {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  // Only messages without a channel, -1, reach the instrument's own macros and phrase program. One
  // meant for a particular channel is left to the MIDI and plug-in paths.
  if (channel != -1 || !player) {
    return;
  }
  player->GlobalProperties().HandleControlChange(track, channel, controller, value, delay, compensate);
}

void TPlayerSong::InstrumentChannelPressure(int instrument, int track, int channel, int value, int delay) {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  if (channel != -1 || !player) {
    return;
  }
  // Scales a data byte to the macro's 0 to 1 range: 127 gives 1.0 and 64 about 0.504. Macro -3 is
  // the one that takes channel pressure.
  player->GlobalProperties().MacroAt(-3)->SetValueWithDelay(static_cast<float>(value) / 127.0f, delay);
}

void TPlayerSong::InstrumentPitchBend(int instrument, int track, int channel, int high, int low, int delay) {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  if (channel != -1 || !player) {
    return;
  }
  // Joins the two seven-bit halves into 14 bits. High 127 and low 127 give 16383 and so 1.0; the
  // centre, 64 and 0, gives 8192 and so just over 0.5. Macro -1 takes the pitch bend.
  player->GlobalProperties().MacroAt(-1)->SetValueWithDelay(static_cast<float>(high * 128 + low) / 16383.0f, delay);
}

void TPlayerSong::InstrumentProgramChange(int instrument, int track, int channel, int program, int delay) {
  // The phrase program belongs to the instrument, so the track has no say in it.
  SetInstrumentPhraseProgram(instrument, channel, program, delay);
}

void TPlayerSong::SetInstrumentPhraseProgram(int instrument, int channel, int program, int delay) {
  TPlayerInstrument* player = ResolveInstrument(instrument);
  if (channel != -1 || !player) {
    return;
  }
  const int samples =
      delay < 1 ? 0 : static_cast<int>(std::trunc(delay / 256.0 * Engine().TickTimeCounter().mSamplesPerLine));
  // The change is queued as a command so that it happens at its sample offset, not now. The
  // command holds the phrase generator's address, so the instrument has to live until the command
  // has run.
  Engine().SubmitCommand(new TPlayerPhraseGeneratorSetActivePhraseProgramCommand(&player->PhraseGenerator(), program),
                         samples);
}
