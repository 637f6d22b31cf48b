#pragma once

// The conversion of songs built with the value scales and command codes of the old binary
// song format (and of the module importers, which build their songs the same way) into the
// current form, in one pass over the song document before it is installed: note volumes
// 0..64 and the two-character volume and panning codes, the two-digit effect numbers, device
// parameters numbered as in old device versions, track columns and instruments.
//
//   ReadLegacyPatternSection(file, *song, 2);   // ...and the rest of the old song
//   FixUpLegacySong(*song);                     // the current form, post-load actions run
//
// The value conversions that need the complete song (device parameter command values, value
// types, envelope polarities) are queued as the song's post-load actions like the upgrades of
// XML songs queue theirs; since these songs are never loaded from XML, FixUpLegacySong runs
// the queue itself once every step is done. Nothing is reported: devices, parameters and
// instruments that a value names but the song lacks are skipped and the value stays.

#include "model/pattern/PatternLineEffectColumn.h"

#include <array>
#include <bitset>
#include <functional>
#include <vector>

class TDocumentNode;
class TKorvaneSong;
class TPatternLine;

// Does nothing unless the node is a TKorvaneSong. The steps' line writes are held (the pool's
// TLineWriteHold) until the queued conversions run.
void FixUpLegacySong(TDocumentNode& node);
// Every step but the queued conversions: the lines' steps in one rewrite of each stored line,
// then the rest, in order.
void FixUpLegacySongLines(TKorvaneSong& song);
// The steps of FixUpLegacySongLines beyond the lines' own, in order, for a song whose lines were
// converted with TLegacyLineConversion before they were stored (the tracker module imports).
void FixUpLegacySongSettings(TKorvaneSong& song);

// The line steps below (volumes, track volumes, "*LFO" waveforms, routing, MIDI panning, device
// parameter remaps, then the commands) for one line at a time, with what they ask of the song
// (the instruments that play through MIDI outputs, the devices at each position of each track's
// chain, the tracks' kinds and visible note columns) looked up once: made when the song's tracks,
// devices and instruments are in place and before any of FixUpLegacySongSettings ran.
//
//   const TLegacyLineConversion conversion(song);
//   conversion.ConvertValues(track, line);
//   conversion.ConvertCommands(track, line, [&](const TPatternLineEffectColumn& command) {
//     return PutIntoFirstEmptyEffectColumn(masterLine, command);   // an "FC" moved, as "0L"
//   });
class TLegacyLineConversion {
public:
  // Gives the master's line of the row the command (an "FC" of another track, now "0L") in its
  // first empty effect column and answers that column, or -1 when none is empty.
  using TMasterVolumeMove = std::function<int(const TPatternLineEffectColumn& command)>;

  explicit TLegacyLineConversion(TKorvaneSong& song);
  ~TLegacyLineConversion();

  // Every line step before the commands', in order, on a line of the track.
  void ConvertValues(int track, TPatternLine& line) const;
  // The effect numbers, volume and panning codes to the current commands. A moved command
  // leaves its column empty and the master shows that many effect columns at least.
  void ConvertCommands(int track, TPatternLine& line, const TMasterVolumeMove& moveToMaster) const;

private:
  // Device positions of a chain that its effect digits name ('1'..'Y').
  static constexpr int kDevicePositions = 36;
  struct TTrack {
    bool mSequencer = false;
    int mVisibleNoteColumns = 0;
    // The position holds an "*LFO".
    std::bitset<kDevicePositions> mLfoDevices;
    // The renumbering of the position's device kind, null for none.
    std::array<int (*)(int), kDevicePositions> mRemaps{};
  };

  TKorvaneSong& mSong;
  std::vector<TTrack> mTracks;
  std::bitset<256> mMidiOutputInstruments;
  int mMaster = 0;
  int mPlaybackEngineVersion = 0;
};

// The column as the first empty of the line's eight effect columns; -1 when none is empty.
int PutIntoFirstEmptyEffectColumn(TPatternLine& line, const TPatternLineEffectColumn& column);

// The steps, in the order FixUpLegacySong runs them.
// Note volumes of sample instruments: 0..64 doubled ("40" becomes "80"), 65..128 "80".
void ConvertLegacyVolumes(TKorvaneSong& song);
// "0C" values to the 192 scale; the mixer volume envelopes -3 dB, the master's post volume at
// most +3 dB.
void ConvertLegacyTrackVolumes(TKorvaneSong& song);
// The "*LFO" waveform (parameter 5) on the current waveform scale, commands and envelopes.
void ConvertLegacyLfoWaveforms(TKorvaneSong& song);
// "F2" becomes "F3".
void ConvertLegacyRoutingCommands(TKorvaneSong& song);
// Panning "90".."92" of the last visible note column with an instrument becomes "C0".."C2".
void ConvertLegacyMidiPanning(TKorvaneSong& song);
// Device parameters renumbered as their devices' parameters moved ("*Vivuz", the trackers,
// "Delay", "Cabinet Simulator", "*Signal Follower", "#Send").
void RemapLegacyDeviceParameters(TKorvaneSong& song);
// The effect numbers, volume and panning codes to the current commands; "FC" moves to the
// master track as "0L".
void ConvertLegacyCommands(TKorvaneSong& song);
// Volume, panning and delay columns shown where any pattern uses them.
void ShowUsedSongColumns(TKorvaneSong& song);

