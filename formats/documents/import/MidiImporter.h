#pragma once

// TMidiImporter: a Standard MIDI File turned into content of the current song, as one undo step
// "Import MIDI file". The file is read by the reader it derives from; the import then appends
// patterns and sequence entries after the song's own, gives every non-empty channel of every
// MIDI track a song track of its own (in file and channel order, after all used tracks), makes
// one instrument per (MIDI track, channel, bank, program), writes notes into note columns and
// tempo changes into the master track, and, when asked, turns controllers, pitch bend and
// channel pressure into envelopes of "*Instr. MIDI Control" devices it appends to the new
// tracks' chains.
//
//   ImportMidiFile(TDirectory(u"/home/me/Songs/"), TString(u"Tune.mid"), files.MidiImportPrefs());
//
// Positions: an event at t ticks lies at p = (t * LPB * 256 + division / 2) / division in 1/256
// lines from the import's start, in 64-bit unsigned arithmetic; L lines make a pattern. At most
// 1000 patterns are in the pool afterwards: a longer file is cut (with a warning) and its later
// events are dropped. The importer makes at most 255 instruments; once the list is full a new
// key takes the last instrument made. A controller's device that cannot be created (the native
// kind is not registered) leaves that channel's controller automation out, so no other device is
// ever written to. A value byte above 127 (a damaged file's velocity, pressure, controller
// value, program or pitch bend) is held at 127, so that no volume-column command and no
// envelope value above 1 comes from it.
//
// Failures of the reader become error status messages and the call answers false; what was
// changed before stays inside the one undo step. Everything runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/midi/MidiFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

class TFilterDevice;
class TKorvaneSong;
class TMidiControlDevice;
class TMidiImportPrefs;
class TMidiImportRecording;
class TPatternLine;
class TPatternTrack;

// Where an event lies: its position p, the new pattern it falls into (counted from the import's
// first pattern), the line in it, the delay in 1/256 line and the tick of the song's ticks per
// line that the delay reaches.
struct TMidiImportPosition {
  uint64_t mPosition = 0;
  uint64_t mPattern = 0;
  int mLine = 0;
  int mDelay = 0;
  int mTick = 0;

  bool operator==(const TMidiImportPosition&) const = default;
};
// The division must be positive; the other counts are taken as at least 1 (ticks per line as
// at least 0).
TMidiImportPosition MidiImportPosition(uint32_t ticks, int division, int linesPerBeat, int linesPerPattern,
                                       int ticksPerLine);

// The display name of a controller number, "CC From File" for numbers without a name of their
// own.
TString ControllerName(int number);
// A meta event's text: the Windows-1252 bytes most MIDI files hold.
TString DecodeMetaText(const std::vector<uint8_t>& bytes);

class TMidiImporter : public TMidiFile {
public:
  // The first song track and sequence position the import fills.
  struct TStart {
    int mTrack = 0;
    int mSequence = 0;
  };

  static constexpr int kMaximumPatternCount = 1000;
  // The pattern's note columns, and the controllers one device takes (its slots 2 to 13; 0 and
  // 1 are pitch bend and channel pressure).
  static constexpr int kNoteColumnCount = 12;
  static constexpr int kControllersPerDevice = 12;

  // The preferences are copied.
  TMidiImporter(TKorvaneSong& song, const TMidiImportPrefs& preferences);

  // What the file read before needs: a song track per non-empty channel list, and the patterns
  // of that many lines that its channel events reach at the lines per beat (the pool's limit
  // aside).
  int SongTracksNeeded() const;
  uint64_t PatternsNeeded(int linesPerBeat, int linesPerPattern) const;

  // Sizes the song and the sequence for the file read before, then imports every MIDI track:
  // instruments from `firstInstrument` on, song tracks and sequence entries from `start` on.
  void PrepareSong(int firstInstrument, const TStart& start);

  // From here on the lines the import writes are kept in the recording (MidiImportUndo.h)
  // instead of the document's records; without one the document records them as any edit.
  void RecordContentsIn(TMidiImportRecording* recording) { mRecording = recording; }

private:
  // The song track's controller devices of the current channel, in the order they were made;
  // null where one could not be made.
  using TControlDevices = std::vector<TPtr<TMidiControlDevice>>;
  using TInstrumentKey = std::tuple<int, int, int, int>;

  void ImportTrack(int midiTrackIndex, const TStart& start);
  void ReadMetaEvents(int midiTrackIndex, const TStart& start);
  void ResolveInstrument();
  void HandleNoteOn(int key, int velocity);
  void HandleNoteOff(int key);
  void HandleKeyPressure(int key, int pressure);
  void HandleController(int controller, int value);
  void HandlePitchBend(int leastSignificant, int mostSignificant);
  void HandleChannelPressure(int pressure);
  // Pitch bend (slot 0) or channel pressure (slot 1) into the first control device.
  void HandleChannelMessage(int slot, float value);

  // Sets pattern, line, delay and tick from the event's time; false when the event lies beyond
  // the imported patterns.
  bool PlaceEvent(uint32_t ticks);
  TMidiImportPosition PositionOf(uint32_t ticks) const;
  int SongTrackIndex() const { return mSongTrack; }
  TPatternLine CurrentLine() const;
  void StoreLine(const TPatternLine& line) const;
  void WriteLine(TPatternTrack& slot, int row, const TPatternLine& line) const;
  // The first controller device of the channel: made when the channel has none yet.
  TMidiControlDevice* FirstControlDevice();
  // Appends a new "*Instr. MIDI Control" device to the song track's chain; null (and nothing
  // appended) when the kind cannot be made.
  TPtr<TMidiControlDevice> AppendControlDevice();
  // The slot's value envelope of the device in the current pattern gets a point at the line.
  void AddControllerPoint(TMidiControlDevice& device, int slot, float value);
  void LinkToInstrument(TMidiControlDevice& device);

  // ---- the state, in the order of its description
  TPtr<TKorvaneSong> mSong;
  TPtr<TMidiImportPrefs> mpPreferences;
  int mLinesPerBeat = 4;
  int mMidiTrackIndex = 0;
  int mChannel = 0;
  TString mTrackName;
  TString mInstrumentName;
  int mNameCounter = 0;
  int mVisibleNoteColumns = 0;
  int mSongTrack = 0;
  int mInstrument = 0;
  int mPattern = 0;
  int mLine = 0;
  int mDelay = 0;
  int mTick = 0;
  std::array<uint8_t, kNoteColumnCount> mColumnNotes{};
  std::array<int64_t, kNoteColumnCount> mColumnStarts{};
  int mControllerCount = 0;
  std::array<int, 128> mControllerSlots{};
  bool mPitchBendSeen = false;
  bool mPressureSeen = false;
  bool mInstrumentDirty = false;
  int mInstrumentCounter = 0;
  int mProgram = -1;
  int mBank = -1;
  std::map<TInstrumentKey, int> mInstruments;

  // ---- derived from the song and the preferences for one import
  int mLinesPerPattern = 64;
  int mTicksPerLine = 12;
  // The first pattern of the import and how many follow it.
  int mStartPattern = 0;
  uint64_t mPatternCount = 0;
  // The event's position p.
  uint64_t mPosition = 0;
  TControlDevices mControlDevices;
  // The instrument last made, which a full instrument list hands out again.
  int mLastMadeInstrument = -1;
  TMidiImportRecording* mRecording = nullptr;
};

// Imports the file at folder + file name into the current song with the options; shows
// "Importing a MIDI file..." and then "MIDI file was successfully imported." or the failure as
// an error. False when there is no current song or the import failed.
bool ImportMidiFile(const TDirectory& folder, const TString& fileName, const TMidiImportPrefs& preferences);
