#pragma once

// TPlayerInstrumentPluginGenerator: the audio side of the plug-in an instrument plays: its own
// plug-in device, another instrument's plug-in (an alias) or a plug-in effect in a track's
// chain (an FX alias), the device's registration with every track's plug-in device player, one
// TPlayerInstrumentPluginRouting per output routing, the track the instrument plays on, and the
// MIDI the plug-in itself sends, turned into live input for a later instrument.
//
// Alias walks stop at a generator already visited, or after as many steps as the song has
// instruments, so a cycle of aliases plays nothing; an FX alias outside the song's tracks or
// the chain's devices, or on a device that hosts no plug-in, gives no device.
//
// Threads: the document's notifications, attaching, detaching and the note bookkeeping run on
// the Audio role (an inserted routing arrives built, so linking and unlinking allocate
// nothing); registrations with the tracks take the song's track lock and each player's
// entries lock. The plug-in's MIDI handler runs on the thread that processes the plug-in and
// only posts live input. The track and level queries the document holds may be called from
// any thread; they only read values.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/PendingCommandList.h"
#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "player/chains/DspDevice.h"
#include "player/common/RelaxedAtomic.h"

#include <array>
#include <bitset>
#include <vector>

class TAudioPlugin;
class TAudioPluginDevice;
class TAudioPluginDspDevice;
class TDspDevice;
class TInstrumentPluginGenerator;
class TInstrumentPluginRouting;
class TPlayerInstrumentParts;
class TPlayerInstrumentSongContext;

// The audio copy of one output routing of the plug-in.
class TPlayerInstrumentPluginRouting : public TAudioObject {
public:
  explicit TPlayerInstrumentPluginRouting(TInstrumentPluginRouting* document);

  TInstrumentPluginRouting& Document() const { return *mpDocument; }

  TAudioValue<bool> mEnabled;
  // TAudioTypes::TChannelMixMode.
  TAudioValue<int> mMixMode;
  TAudioValue<bool> mAutoAssign;
  TAudioValue<int> mAssignedTrack;

private:
  TPtr<TInstrumentPluginRouting> mpDocument;
};

class TPlayerInstrumentPluginGenerator : public TAudioObject {
public:
  static constexpr int kMidiChannels = 16;
  static constexpr int kMidiNotes = 128;
  // Two current-track changes by notes closer than this flag a track conflict.
  static constexpr float kTrackConflictMilliseconds = 1000.0f;

  // Song and instrument may be null (a generator mirrored outside a playing song).
  TPlayerInstrumentPluginGenerator(TPlayerInstrumentSongContext* song, TPlayerInstrumentParts* instrument,
                                   TInstrumentPluginGenerator* generator);
  ~TPlayerInstrumentPluginGenerator() override;

  TInstrumentPluginGenerator& Document() const { return *mpDocument; }

  // ---- the device notes go to
  // Follows alias instruments, then the reached generator's FX alias, else its own device; null
  // without one (callers skip the note).
  TDspDevice* EffectiveDevice() const;
  // Any device, the placeholder of a plug-in that was not opened included: the devices'
  // broadcasts (rate, transport, ticks, latency) reach it.
  bool HoldsPluginDevice() const { return EffectiveDevice() != nullptr; }
  // The effective device hosts a plug-in: the instrument plays through it, and its notes,
  // controllers, key pressure and sustain pedal go there. The placeholder of a plug-in that was
  // not opened (an instrument saved where hosting was on) renders nothing and takes none of
  // them: the instrument's samples get all of its MIDI, as without the device.
  bool PlaysHostedPlugin() const { return PluginInstance() != nullptr; }
  // The own attached device (null for none).
  TDspDevice* AttachedDevice() const { return mpDevice.Get(); }
  // The alias instrument is set, or both FX alias indices.
  bool IsAliased() const;
  // The hosted plug-in of the effective device; null without one.
  TAudioPlugin* PluginInstance() const;
  // The plug-in of the generator's own attached device (no alias walk, so no song list is read).
  TAudioPlugin* OwnPluginInstance() const;
  // The generator that the alias instruments lead to (this one without an alias); null for a
  // cycle or an alias out of reach.
  const TPlayerInstrumentPluginGenerator* AliasTarget() const;

  // ---- attaching (Audio role)
  // Attaches the document's own plug-in device unless the generator is an alias.
  void AttachInitialDevice();
  // Makes the audio device for the plug-in device document (instrument flag) and attaches it.
  void Attach(TAudioPluginDevice* document);
  // Holds the device in place of the previous one: an instrument device is registered with
  // every track, follows the engine's rate, has its latency watched and is woken, and its
  // plug-in's MIDI output comes here. Null drops the device.
  void AttachDevice(TDspDevice* device);
  void Detach();
  // The alias instrument and FX alias registered with the tracks (-1 none).
  int FollowedAliasInstrument() const { return mFollowedAliasInstrument; }
  bool FollowsFxAlias() const { return mFollowedFxTrack != -1; }

  // ---- tracks
  // The track the instrument last played on (-1 none).
  int CurrentTrack() const { return mCurrentTrack; }
  // The lowest assigned track of the routings that do not auto-assign; -1 when all do.
  int AssignedTrack() const { return mAssignedTrack; }
  // A changed index is stored and the current-track observable fires (code 3); without an
  // assigned track the conflict check runs first (from a note), or the conflict flag is
  // cleared.
  void SetCurrentTrack(int track, bool fromNote);
  // Stores the index without any of the setter's consequences.
  void SetTrackIndexDirectly(int track) { mCurrentTrack = track; }
  // The assigned track after following the alias instruments when set, else the current track;
  // kept current on the Audio role, read from any thread.
  int QueryTrack() const { return mQueryAnswer.Load(); }

  // ---- routings
  int RoutingCount() const { return static_cast<int>(mRoutings.size()); }
  TPlayerInstrumentPluginRouting& Routing(int index) const { return *mRoutings[static_cast<std::size_t>(index)]; }
  // Where output pair `pair` plays; pairs beyond the list play auto-assigned on both channels.
  enum class TMixMode : int { kLeft = 0, kRight = 1, kLeftAndRight = 2 };
  struct TOutputRouting {
    bool mEnabled = true;
    TMixMode mMixMode = TMixMode::kLeftAndRight;
    bool mAutoAssign = true;
    int mAssignedTrack = -1;
  };
  TOutputRouting OutputRouting(int pair) const;

  // ---- the plug-in's own MIDI output
  // The message from the plug-in at the frame offset of its block (the plug-in's thread).
  void HandlePluginMidi(int status, int data1, int data2, int frameOffset);
  // A note-off for every note the plug-in holds, to the routing target, then nothing is held.
  void ReleaseMidiOutputNotes(int routing);
  bool HoldsMidiOutputNote(int channel, int note) const;
  int MidiOutputChannelOffset(int channel) const { return mChannelOffsets[static_cast<std::size_t>(channel)]; }
  int MidiOutputRoutingTarget() const { return mRoutingTarget; }

  // ---- note settings read by the tracks, audio copies of the document's
  // The MIDI channel of notes without one, the transpose added to their keys (semitones) and
  // the gain of the outputs; the auto-suspend flag handed to the attached device.
  TAudioValue<char> mChannel;
  TAudioValue<int> mTranspose;
  TAudioValue<float> mVolume;
  TAudioValue<bool> mAutoSuspend;

  // Code 3 when a device was attached or detached.
  TObservableBang& PluginChangedObservable() { return mPluginChanged; }
  // Codes 2 and 3 around a change of a routing's values.
  TObservableBang& RoutingChangedObservable() { return mRoutingChanged; }
  // Code 3 when the current or the assigned track changed.
  TObservableBang& CurrentTrackChangedObservable() { return mCurrentTrackChanged; }

private:
  static int AnswerTrackQuery(uintptr_t generator, uintptr_t, uintptr_t);
  static float AnswerLevelQuery(uintptr_t device, uintptr_t, uintptr_t);
  // Hands the document the two queries: the track query answers QueryTrack, the level query the
  // attached device's output level meter (TDspDevice::OutputLevel; -1 without a device). They
  // are replaced under the document's spin lock, so no query reads a device being dropped.
  void InstallQueries();
  void OnAutoSuspendChanged(TObservable* sender, int code);
  static void OnPluginMidiOutput(void* receiver, int status, int data1, int data2, int frameOffset);
  // The generator of instrument `index` of the song (-2 and -1 the two outside the list).
  TPlayerInstrumentPluginGenerator* GeneratorOf(int index) const;
  // The device at the FX alias's position when it hosts a plug-in.
  TDspDevice* FxAliasDevice(int track, int device) const;
  void OnPluginSlotAdded(TObservable* sender, int code);
  void FollowAliasInstrument();
  void FollowAliasFx();
  void FollowMidiOutputRouting();
  // The routing is built, and watched, where the insertion is raised (a preset step's copy
  // over the list included); the Audio role only links it in, and an unlinked one goes back
  // to the GUI role with its last reference.
  void OnRoutingInsertedPrepare(TObservable* sender, int code);
  void OnRoutingInserted(TObservable* sender, int code);
  // Where the removal is raised: the removed routing's values are no longer watched.
  void OnRoutingRemovedPrepare(TObservable* sender, int code);
  void OnRoutingRemoved(TObservable* sender, int code);
  void OnRoutingsSwapped(TObservable* sender, int code);
  void OnRoutingValueChanged(TObservable* sender, int code);
  void WatchRouting(TInstrumentPluginRouting& document, bool watch);
  void UpdateAssignedTrack();
  void CheckTrackConflict();
  // Sends one message of the plug-in to the routing target through the live input.
  void SendPluginMidi(int routing, int status, int data1, int data2, int frameOffset);
  // Alias entries of this instrument with every track (add) or the first entry removed.
  void RegisterAliasEntries(bool add);
  void RequestLatencyUpdate();
  // Unregisters the attached device from the tracks, its latency and its MIDI output.
  void DropDevice();
  // Every generator of the song answers the track query anew (an alias follows its target).
  void RefreshQueryAnswers();
  int ComputeQueryAnswer() const;
  int InstrumentIndex() const;

  TPlayerInstrumentSongContext* mpSong;
  TPlayerInstrumentParts* mpInstrument;
  TPtr<TInstrumentPluginGenerator> mpDocument;
  TPtr<TDspDevice> mpDevice;
  TAudioValue<int> mAliasInstrument;
  TAudioValue<int> mMidiOutputRouting;
  int mAliasFxTrack = -1;
  int mAliasFxDevice = -1;
  int mCurrentTrack = -1;
  int mAssignedTrack = -1;
  std::array<std::bitset<kMidiNotes>, kMidiChannels> mHeldNotes{};
  std::array<int, kMidiChannels> mChannelOffsets{};
  int mRoutingTarget = -1;
  int mFollowedAliasInstrument = -1;
  int mFollowedFxTrack = -1;
  int mFollowedFxDevice = -1;
  TObservableBang mPluginChanged;
  TObservableBang mRoutingChanged;
  TObservableBang mCurrentTrackChanged;
  TStopwatch mStopwatch;
  bool mStopwatchRunning = false;
  TRelaxedAtomic<int> mQueryAnswer{-1};
  // Room for PlayerListCapacity(routings).
  std::vector<TPtr<TPlayerInstrumentPluginRouting>> mRoutings;
  TPendingCommandList mPreparedRoutings;
};
