#pragma once

// TNoteOnOffInputHandler: the per-instance live input handler that takes notes from the host's
// MIDI input, the computer and on-screen keyboards, the OSC handlers and the instruments' own
// MIDI input routing to the instruments. The player module creates it at the instance's
// start-up and deletes it at finalisation; the engine calls its per-tick glide step and resets
// it when all notes stop.
//
// Every event travels as a command to the audio thread (PostToAudio): from the MIDI thread in
// a wrapper that remembers its arrival, from the audio thread into the engine's timed intake
// at its sample offset, from any other thread through the Audio role's queue. There the
// handler picks instrument, track and note column, applies the song's octave, the
// instrument's scale, quantisation, monophony, glide and the sustain pedal, lets the playing
// song start or release the sound, tells the editors which keys sound (through commands to the
// GUI role) and keeps a record of every sounding note, so that its note-off finds it again.
//
// Arguments: instrument and track (-1 the selected ones), the event's values, the flag word
// (the kFlag bits), the source (0 external MIDI and OSC, 1 an editor, 2 an instrument's own
// input routing) and the sample offset in the current block.
//
// Threads: posting from any thread; the record lists and pedal states only on the audio
// thread; the note trigger notifiers and the focus flags only on the GUI thread. No lock.
//
// The editors reach it only through the model's live note input hook, and the song side below
// it through the player's (player/PlayerNoteInput.h), both of which it fills while it lives
// (model/hooks/LiveNoteInputHook.h).

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "model/hooks/LiveNoteInputHook.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "player/PlayerNoteInput.h"

#include <array>
#include <cstdint>
#include <vector>

class TAudioAndMidiDevicesHook;
class TCommand;
class TPlayerSongEngine;
class TPlayerSong;
class TStopRawSampleTriggerCommand;
template <class T>
class TObservableBaseType;

class TNoteOnOffInputHandler : public TSingleton<TNoteOnOffInputHandler>,
                               public TLiveNoteInputHook,
                               public TPlayerNoteInput {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotNoteOnOffInputHandler;
  // The instance's own handler (the hooks have an Instance of their own).
  using TSingleton<TNoteOnOffInputHandler>::Instance;

  // The flag word's bits.
  static constexpr uint32_t kFlagPlay = 0x001;
  static constexpr uint32_t kFlagCarried = 0x002;
  static constexpr uint32_t kFlagRawSampleTrigger = 0x004;
  static constexpr uint32_t kFlagAllocateColumn = 0x008;
  // The note-on passes -1 instead of 0 as its phrase trigger; the release flag is its inverse.
  static constexpr uint32_t kFlagHandOn = 0x010;
  // With kFlagQuantize: the note's time stamp moves later while the song plays.
  static constexpr uint32_t kFlagShiftWhilePlaying = 0x020;
  static constexpr uint32_t kFlagSustainPedal = 0x040;
  static constexpr uint32_t kFlagOctave = 0x080;
  static constexpr uint32_t kFlagQuantize = 0x100;
  static constexpr uint32_t kFlagScale = 0x200;
  static constexpr uint32_t kFlagMonophonic = 0x400;
  // The callers' flag words.
  static constexpr uint32_t kHostMidiFlags = 0x779;
  static constexpr uint32_t kViewKeyboardFlags = 0x77B;
  static constexpr uint32_t kComputerKeyboardFlags = 0x7FB;
  static constexpr uint32_t kInstrumentInputFlags = 0x001;

  static constexpr int kNoteCount = 120;
  static constexpr int kColumnCount = 12;
  static constexpr std::size_t kRecordsPerKey = 16;
  static constexpr std::size_t kReservedPedalStates = 128;
  static constexpr std::size_t kReservedRawTriggerStops = 128;

  // One sounding note.
  struct TActiveLiveNote {
    int32_t mInstrumentArgument = -1;
    int32_t mTrackArgument = -1;
    int32_t mGivenVelocity = -1;
    // After octave and scale.
    int32_t mNote = 0;
    // 127 when none was given.
    int32_t mVelocity = 127;
    int32_t mInstrument = 0;
    int32_t mTrack = 0;
    // -1 for a note without a note column.
    int32_t mColumn = -1;
    int32_t mSource = 0;
    uint32_t mFlags = 0;
    // Set when kFlagHandOn was clear.
    bool mRelease = true;
    bool mReleasedUnderPedal = false;
    // Played in monophonic mode with a glide amount above 0.
    bool mGlides = false;
    // The engine's command clock at the start, plus the shift while playing.
    int64_t mTimeStamp = 0;
  };
  // Sustain pedal and glide of one (instrument argument, track argument, source).
  struct TLivePedalState {
    int32_t mInstrumentArgument = -1;
    int32_t mTrackArgument = -1;
    int32_t mSource = 0;
    bool mPedalHeld = false;
    bool mGlideActive = false;
    int32_t mGlideColumn = -1;
  };
  TNoteOnOffInputHandler();
  ~TNoteOnOffInputHandler() override;

  // ---- posting (any thread). Virtual (TPlayerNoteInput) so that the shell's tests can record
  // what reaches the live input.
  void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                  int sampleOffset) override;
  void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) override;
  // The on-screen keyboard: the selected instrument and track, no velocity, editor source.
  void PostViewNoteOn(int note) override;
  void PostViewNoteOff(int note) override;
  // The other channel messages. Events of source 0 are dropped here when their MIDI setting is
  // off (aftertouch, channel pressure, program changes; controllers and pitch bend share one),
  // controllers in the ignored list for every source. A program change goes twice: to the
  // audio thread and, as an equal command, to the GUI role, which changes the documents.
  void PostAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source,
                      int sampleOffset) override;
  void PostController(int instrument, int track, int controller, int value, uint32_t flags, int source,
                      int sampleOffset) override;
  void PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                           int sampleOffset) override;
  void PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                         int sampleOffset) override;
  void PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags, int source,
                     int sampleOffset) override;
  // The phrase editor's note-offs: one column, or every visible column, of the selected track.
  void PostColumnNoteOff(int column) override;
  void PostColumnNoteOffRow() override;
  // The road of every live command: wrapped from the MIDI thread, into the engine's intake at
  // the offset on the audio thread (at once while no engine runs), else the Audio role's queue.
  // Takes the command (null: nothing).
  void PostToAudio(TCommand* command, int sampleOffset);

  // ---- processing (audio thread)
  void ProcessNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags,
                     int source) final;
  void ProcessNoteOff(int instrument, int track, int note, uint32_t flags, int source) final;
  // The sustain pedal (controller 64); true when it was handled here and goes no further.
  bool ProcessPedal(int instrument, int track, int value, uint32_t flags, int source);
  // Aftertouch sets the volume of the column a sounding key holds (and reaches its MIDI output
  // or plug-in); controllers, pressure and pitch bend go to the instrument's outputs and its
  // own handling; program changes to its outputs on the audio thread and to its documents on
  // any other (the GUI copy). The column note-offs release the selected track's columns.
  void ProcessAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source);
  void ProcessController(int instrument, int track, int controller, int value, uint32_t flags, int source);
  void ProcessChannelPressure(int instrument, int track, int value, uint32_t flags, int source);
  void ProcessProgramChange(int instrument, int track, int program, uint32_t flags, int source);
  void ProcessPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags,
                        int source);
  void ProcessColumnNoteOff(int column, uint32_t flags, int source);
  void ProcessColumnNoteOffRow(uint32_t flags, int source);
  // The offset of a jitter-compensated MIDI-thread event (audio thread): the compensated
  // offset, moved later when an event that arrived before it is due later, so that events keep
  // their arrival order (a note-off never runs before its note-on).
  int ArrivalOrderedOffset(const TPlayerSongEngine& engine, int compensatedOffset);
  // The engine's per-tick step: every active glide moves its column's pitch on.
  void ProcessMonophonicGlide(int tick);
  // The engine's line start; nothing of the note input acts on it.
  void ProcessLine(int line, bool playing) {}
  // Every note is forgotten (editors hear "off" for each but the instruments' own), pending
  // raw-trigger stops are cancelled and the pedal and glide states go. Virtual so that tests
  // can see the engine's stops reach it.
  virtual void Reset();

  // ---- queries and registration
  // The note a played key sounds before the scale: with kFlagOctave the key counts from the
  // song's octave (48 at octave 4).
  static int PlayedNote(int note, uint32_t flags, int octave);
  bool IsValidTarget(int track, int instrument, int sample) const;
  // The note column for a new note of the instrument on the track (audio thread).
  int AllocateNoteColumn(int instrument, int track, bool monophonic, uint32_t flags, int source) const;
  // The column under the edit cursor when the track is the selected sequencer track, else 0.
  int StartColumn(int track) const;
  int StartColumnOfSelectedTrack() const;
  // GUI thread.
  void AddNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) override;
  void RemoveNoteTriggerNotifier(TNoteTriggerCallback callback, void* context) override;
  // Calls every notifier in registration order (GUI thread).
  void NotifyNoteTrigger(int instrument, int note, int velocity, bool on) const;
  void SetGlideState(int instrumentArgument, int trackArgument, int source, bool active, int column);
  // Removes the first record of the list whose arguments match (-1 matches any), whose flags
  // share a bit with the mask (0 matches any) and whose source is equal.
  static void RemoveActiveNote(std::vector<TActiveLiveNote>& list, int trackArgument, int instrumentArgument,
                               uint32_t flagMask, int source);

  // The sounding notes of a played key (before octave and scale), and the pedal states.
  const std::vector<TActiveLiveNote>& ActiveNotes(int key) const { return mActiveNotes[static_cast<std::size_t>(key)]; }
  const std::vector<TLivePedalState>& PedalStates() const { return mPedalStates; }
  // Pending automatic stops of raw sample triggers. A full list takes no further stop: it never
  // grows on the audio thread.
  std::vector<TPtr<TStopRawSampleTriggerCommand>>& RawTriggerStops() { return mRawTriggerStops; }
  // The stop's execution (audio thread): out of the list, then, unless cancelled, the voice of
  // a key still held is killed when it still sounds.
  void ProcessRawTriggerStop(TStopRawSampleTriggerCommand& stop);
  // The output samples that `frames` of sample data last at a 32.32 step; -1 for a step that
  // does not advance. Clamped to the int range.
  static int RawTriggerLength(int64_t frames, int64_t step);

private:
  // The engine that live input plays on: present and not setting up, with MIDI input running.
  static TPlayerSongEngine* PlayingEngine();
  // The instrument and track an argument stands for; -1 when no instrument exists.
  static int ResolveInstrument(const TPlayerSongEngine& engine, int instrument);
  static int ResolveTrack(const TPlayerSongEngine& engine, int track);
  TLivePedalState* FindPedalState(int instrumentArgument, int trackArgument, int source);
  bool HasActiveNotes() const;
  // Where one of the other channel messages plays: engine, song, resolved instrument and track,
  // and what the instrument sounds through.
  struct TLiveChannelTarget {
    TPlayerSongEngine* mpEngine = nullptr;
    TPlayerSong* mpSong = nullptr;
    int mInstrument = -1;
    int mTrack = -1;
    bool mMidiOutput = false;
    bool mPlugin = false;
    bool mCompensate = false;
  };
  // False when the event is dropped: no playing engine, its MIDI setting off for external
  // input, an invalid target or no instrument at all.
  bool ResolveChannelTarget(int instrument, int track, int source,
                            TObservableBaseType<bool> TAudioAndMidiDevicesHook::*setting,
                            TLiveChannelTarget& target) const;
  // The play condition of every event: flag kFlagPlay, or instrument input.
  static bool Plays(uint32_t flags, int source) { return (flags & kFlagPlay) || source == kSourceInstrument; }
  // Tells the editors, through the GUI role, that a note started or ended sounding.
  void PostNoteTrigger(int instrument, int note, int velocity, bool on);
  // Plays one sample of instrument i directly (flag kFlagRawSampleTrigger), bypassing its
  // zones: the sample editor's selection (else its displayed range) at the sounding note's
  // pitch, with an automatic stop when that range has run out. -1 for the sample: the
  // instrument's selected one. `key` is the key as played, `note` the sounding note.
  void TriggerRawSample(int instrumentArgument, int trackArgument, int i, int t, int sample, int column, int key,
                        int note, int velocity, int source);
  void CancelRawTriggerStops(int trackArgument, int instrumentArgument, int note, int source);
  void ReleaseRecord(TPlayerSongEngine& engine, const TActiveLiveNote& record, bool play, int source);

  std::array<std::vector<TActiveLiveNote>, kNoteCount> mActiveNotes;
  std::vector<TLivePedalState> mPedalStates;
  std::vector<TPtr<TStopRawSampleTriggerCommand>> mRawTriggerStops;
  struct TNoteTriggerNotifier {
    TNoteTriggerCallback mCallback = nullptr;
    void* mContext = nullptr;
  };
  std::vector<TNoteTriggerNotifier> mNoteTriggerNotifiers;
  // The engine clock at which the last jitter-compensated event was due (audio thread).
  int64_t mLastCompensatedDue = 0;
};
