#pragma once

// TKorvaneSong: the root of the song document (type KorvaneSong). The global song data, the
// instruments, the track list, the record manager, the MIDI and OSC action mappings, the MIDI
// input routing table, the pattern pool, the pattern sequence and the scripting tools' data
// hang from it; as a document root it owns the undo history of all of it.
//
// Besides its children it keeps the editing context: the selected track, instrument, sample,
// phrase, modulation set, sample device chain and devices, and a cursor column inside the
// selected track. Seventeen bangs tell views and the engine when any of these changes, so that
// they follow one object instead of the whole tree.
//
// Construction makes the song the current song of the calling thread's instance (the one
// current before it becomes the previous one); destruction hands "current" back. A new song
// holds no instrument and one track, the master "Mst" with its mixer device.
//
// Selection indices read from a file may lie outside their lists; they then select nothing.
//
// Everything here runs on the GUI thread; bang observers are called synchronously with codes
// 2 and 3.
//
//   const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
//   song->SelectedTrackChangedObservable().AddNotifier(view, &TTrackView::OnSelectedTrack);
//   song->SetSelectedTrackIndex(0);

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/globals/Singleton.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/ModelGlobalStorageSlots.h"
#include "model/SequencerTrackTypes.h"
#include "model/SongContext.h"
#include "model/pattern/PatternSongContext.h"
#include "model/song/SongPartsContext.h"

#include <vector>

struct TDeviceDescription;
class TFilterDevice;
class TFilterDeviceContainer;
class TGlobalSongData;
class TInstrumentPhrase;
class TKorvaneInstrument;
class TMidiInputRoutingTable;
class TMidiMapper;
class TOscMapper;
class TPatternPool;
class TPatternSequence;
class TRecordManager;
class TSample;
class TSampleFilterDeviceChain;
class TSampleModulationSet;
class TSequencerMasterTrack;
class TSequencerTrack;
class TSongTime;

class TKorvaneSong : public TGloballyAccessible<TKorvaneSong>,
                     public TDocumentRoot,
                     public TSongPartsContext {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotCurrentSong;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPreviousSong;

  // Data that a scripting tool stores in the song.
  class TScriptingToolData : public TDocumentNode {
  public:
    TScriptingToolData();
    ~TScriptingToolData() override;

    TObservableBaseType<TString> mToolId;
    TObservableBaseType<TString> mData;
  };

  // Upgrade code queues these while a document is read; they run at the end of loading.
  using TPostLoadAction = void (*)(TKorvaneSong& song);

  // The song flags never change: bits 2 and 4 switch off steps of replacing an instrument,
  // bit 8 the output-routing check of sample device chains. The plug-in passes 4.
  static constexpr int kSongFlagKeepInstrumentPlugins = 2;
  static constexpr int kSongFlagKeepMidiOutputDevices = 4;
  static constexpr int kSongFlagNoSampleChainOutputCheck = 8;
  explicit TKorvaneSong(int songFlags);
  ~TKorvaneSong() override;

  // ---- loading and saving
  // Runs every step whatever the outcome of the read.
  void OnAfterLoading(bool succeeded) override;
  // The temporary files that samples still name are taken back from them and deleted.
  void OnBeforeSaving() override;
  void AddPostLoadAction(TPostLoadAction action);
  // Runs the queued actions in the order they were queued, unrecorded, and empties the queue.
  // OnAfterLoading calls it; songs built without a load from XML (old song files, imported
  // modules) call it once they are complete.
  void RunPostLoadActions();
  bool HasPostLoadActions() const { return !mPostLoadActions.empty(); }

  // ---- access
  int SongFlags() const override { return mSongFlags; }
  // Set by the song file reader while it fills the song; its samples leave file-reference
  // changes alone meanwhile.
  bool IsLoadingFromFile() const { return mLoadingFromFile; }
  void SetLoadingFromFile(bool loading) { mLoadingFromFile = loading; }
  TGlobalSongData& GlobalSongData() const override { return *mpGlobalSongData; }
  TRecordManager& RecordManager() const { return *mpRecordManager; }
  TMidiMapper& MidiMapper() const { return *mpMidiMapper; }
  TOscMapper& OscMapper() const { return *mpOscMapper; }
  TPatternPool& PatternPool() const override { return *mpPatternPool; }
  // Null while the song builds its members and after it released them.
  TPatternPool* FindPatternPool() const override { return mpPatternPool.Get(); }
  TPatternSequence& PatternSequence() const override { return *mpPatternSequence; }
  TMidiInputRoutingTable& MidiInputRouting() const { return *mpMidiInputRouting; }
  TSongTime& SongTime() const { return *mpSongTime; }
  TDocumentList<TKorvaneInstrument>& Instruments() const override { return *mpInstruments; }
  TDocumentList<TSequencerTrack>& Tracks() const override { return *mpTracks; }
  TDocumentList<TScriptingToolData>& ScriptingToolData() const { return *mpScriptingToolData; }

  // -2 the preview instrument, -1 the prehear instrument, else the instrument at the index,
  // which the caller keeps inside the list.
  TKorvaneInstrument* GetInstrument(int index) const;
  TKorvaneInstrument* SelectedInstrument() const override;
  // "Replace Instrument": an instrument read from a file takes the place of the one at the
  // index (0 .. count - 1; another index changes nothing). Its references that the song cannot
  // satisfy are released or reset: plug-ins and MIDI outputs as the song flags say, aliases to
  // itself or beyond the list, FX aliases, routings and tracks beyond the song, MIDI mappings of
  // messages the song maps already. Instruments that aliased the old one release their alias.
  void ReplaceInstrument(int index, TKorvaneInstrument* instrument);
  TSequencerTrack* SelectedTrack() const override;
  TInstrumentPhrase* SelectedPhrase() const;
  TSampleModulationSet* SelectedModulationSet() const;
  TSampleFilterDeviceChain* SelectedSampleDeviceChain() const;
  TSample* GetSelectedSample() const override;
  // -1 without instruments.
  int SelectedSampleIndex() const;
  void SelectSample(int index);

  // ---- the track list: sequencer tracks, then the master, then the send tracks
  int GetSequencerTrackCount() const override;
  int GetMasterAndSendTrackCount() const override;
  bool IsMasterTrack(int index) const;
  bool HasSoloedTrack() const;
  // The nearest visible track before or after the index, wrapping around; after n steps the
  // walk ends where it is, visible or not. Without tracks the index comes back.
  int PreviousVisibleTrackIndex(int index) const override;
  int NextVisibleTrackIndex(int index) const;

  // ---- selection
  // The same index changes nothing; another one resets the cursor column and notifies the
  // selected-track bang with 2, then with 3 once the track is tracked.
  void SetSelectedTrackIndex(int index) override;
  // Carries the phrase editor's visibility to the new instrument and keeps its generator page
  // only when the page shows something.
  void SetSelectedInstrumentIndex(int index) override;
  int SelectedInstrumentIndex() const override { return mSelectedInstrumentIndex.Value(); }
  int SelectedTrackIndex() const override { return mSelectedTrackIndex.Value(); }
  void ForgetMidiMappingsOf(TFilterDevice& device) const override;
  int InstrumentCount() const override;
  TKorvaneInstrument* InstrumentAt(int index) const override;
  TString TrackName(int trackIndex) const override;
  TFilterDevice* TrackDeviceAt(int trackIndex, int deviceIndex) const override;
  TDocumentListBase& TrackList() const override;
  TFilterDeviceContainer* TrackChainAt(int trackIndex) const override;
  TDocumentRoot& SongDocument() override { return *this; }
  bool RoutesSampleChainsToTracks() const override;
  TObservableBaseType<int> mSelectedInstrumentIndex{0};
  TObservableBaseType<int> mSelectedTrackIndex{0};
  // Below 0 a spectrum display shows no track.
  TObservableBaseType<int> mSpectrumTrackDisplayA{-2};
  TObservableBaseType<int> mSpectrumTrackDisplayB{-1};
  // The state a solo gave the tracks it silenced; reapplied after loading.
  TObservableEnum<TSequencerTrackTypes::TTrackState> mLastSoloedOutMode;

  // ---- the cursor column inside the selected track: its visible note columns of s
  // sub-columns each (s = GetNoteColumnSubColumnCount), then its visible effect columns of 4.
  TObservableBaseType<int>& SelectedColumnIndex() override { return mSelectedColumnIndex; }
  // Keeps the column below s × note columns + 4 × effect columns of the selected track; sets
  // it (with its notifications) even when it stays.
  void ClampSelectedColumnIndex();
  bool IsNoteColumnSelected() const override;
  // -1 unless a note column that the track shows is selected.
  int SelectedNoteColumnIndex() const override;
  int SelectedNoteSubColumnIndex() const override;
  void SelectNoteColumn(int column, int subColumn) override;
  bool IsEffectColumnSelected() const override;
  int SelectedEffectColumnIndex() const override;
  int SelectedEffectSubColumnIndex() const override;
  void SelectEffectColumn(int column, int subColumn) override;

  // ---- what a track's column layout and effect devices change in the patterns and the
  // instruments (see TTrackSongContext)
  void MoveTrackMidiCommandColumn(int trackIndex, int from, int to) override;
  TTrackNoteColumnPartsInUse NoteColumnPartsInUse(int trackIndex, int noteColumns) const override;
  void SetTrackSubColumnVisible(TSequencerTrack& track, TObservableBaseType<bool>& flag,
                                bool visible) override;
  void OnTrackDeviceInserted(int trackIndex, int index, int last) override;
  void OnTrackDeviceWillBeRemoved(int trackIndex, int index) override;
  void OnTrackDeviceRemoved(int trackIndex, int index, int count) override;
  void OnTrackDevicesSwapped(int trackIndex, int first, int second) override;
  std::vector<int> NoteOnSampleIndices(int instrumentIndex, int note, int velocity) const override;

  // ---- temporary sample files of the song, below the instance's temporary folder. Their
  // files are deleted with the song.
  // A new path "<folder>TempSampleRef<n><suffix>", n counting from 1 for the song's life.
  TString NewTempSampleRefPath(const TString& suffix) override;
  // Deletes a listed file and forgets it; a path that is not listed is left alone.
  void ReleaseTempSampleRef(const TString& path) override;
  // Forgets a listed path and leaves whatever is at it (a file the song did not make there).
  void ForgetTempSampleRef(const TString& path) override;
  const std::vector<TString>& TempSampleRefPaths() const { return mTempSampleRefPaths; }

  // ---- track operations. Each keeps every stored track index in step (instruments' MIDI
  // input and plug-in routings and effect alias, sample chains' routings, the record manager,
  // the spectrum displays, the sequence's muted tracks, the pool's slots and commands, every
  // device of every track chain), names its undo step unless an outer operation did, and holds
  // the GUI role's queues until it ends, so the engine gets all of one operation at once.
  // Indices are the caller's to keep inside the list unless said otherwise.
  //
  // "Change Number of Tracks": deletes or inserts sequencer tracks at the end of them, then
  // deletes tracks from the end or appends sends; m counts the master (m >= 1). Returns the
  // master-and-send count.
  int SetNumberOfTracks(int sequencerCount, int masterAndSendCount);
  // "Insert Track", "Insert Send": a new track with its kind's mixer and a default name.
  void InsertTrack(int index);
  void InsertSendTrack(int index);
  // "Insert Group": nothing past the master's index. With `takeSelected`, the selected track
  // joins the new group.
  void InsertGroupTrack(int index, bool takeSelected);
  // "Insert Track": the track joins the group of the track before it (hidden when that group
  // is collapsed); the selected index stays, so the new track takes the selected position.
  void InsertTrackAt(TSequencerTrack* track, int index);
  // "Insert Track": new tracks from the index on, in their order, as one insertion: each joins
  // the list (with its own list events) and the group there as InsertTrackAt has it, then the
  // slots of all of them go into every pattern at once, the references move once and the
  // default names are renumbered once, so that the work follows the number of tracks, not its
  // square. The tracks are all sequencer tracks or all sends (InsertTrackAt gives one).
  void InsertTracksAt(const std::vector<TPtr<TSequencerTrack>>& tracks, int index);
  // "Add Track to Group": moves the track before the target unless it stands there, then
  // groups it with the target (a target that is no group gets a new group after it).
  void AddTrackToGroup(TSequencerTrack* track, TSequencerTrack* target);
  // No step of its own: null ungroups (routing to the master), a group adopts the track
  // (routing into it), any other track is first put into a new group after it.
  void SetTrackGroup(TSequencerTrack* track, TSequencerTrack* target, bool recursive);
  // "Delete Track": a group's members move one level up and are shown.
  void DeleteTrack(int index);
  // "Move Track": the track, or a group with all its members, to stand before the track at
  // `to`; mode 0 joins the group above the new place, 1 the group at it, 2 the group of the
  // track after it. The positions moved (negative upwards), 0 when nothing moved (no step).
  int MoveTrack(int from, int to, int mode);
  // "Swap Tracks": levels and routings stay as they were.
  void SwapTracks(int first, int second);
  // "Track 03", "Group 03" and "S02" follow the tracks' positions; other names stay.
  void RenumberDefaultTrackNames();

  // ---- solo and mute. A track-level mute gives "Off" when the player preference
  // mDefaultTrackMuteMode is 1, else "Mute". Without real solo a solo changes the other tracks'
  // states; with it, only their effective states.
  // "Solo Track" when the solo changes.
  // ---- instruments (at most 255 in the list)
  static constexpr int kMaxInstrumentCount = 255;
  // "Change Number of Instruments": empty instruments appended, or the last ones removed; no
  // reference follows.
  void SetNumberOfInstruments(int count);
  // "Insert Instrument": a new instrument at the index; the plug-in generators' instrument
  // references from the index on move up (the selection and the patterns stay).
  void InsertInstrument(int index);
  // "Delete Instrument": the selection leaves a last instrument first; aliases to it are
  // released, MIDI output routings to it unset, later references move down.
  void DeleteInstrument(int index);
  // "Delete Instruments": the empty instruments after the last one in use go (one stays);
  // an empty instrument named "Midi..." loses its name.
  void DeleteUnusedInstruments();
  // "Delete Instruments": the instruments after the last one with a name, phrases, sample
  // data, a plug-in or a MIDI output device go (one stays), as after reading an old song
  // file, which always stores 128 instruments.
  void RemoveTrailingEmptyInstruments();
  // The first empty instrument from the selected one on, else a new one at the end; -1 when
  // the list is full.
  int FindOrInsertEmptyInstrument() override;
  // In the selected instrument (the caller sees that there is one): the first sample without
  // data from the selected sample on, else a new one at the end.
  int FindOrInsertEmptySample();
  // Each MIDI generator with an output device sends its program and bank.
  void SendMidiGeneratorProgramChanges(bool delayed);
  // The plug-ins that were missing or failed to open, by track and instrument, in the report
  // shown after loading; empty when all loaded. The counters count both kinds.
  TString ReportMissingPlugins(int& missing, int& loaded) const;
  // Every instrument's sample generator converts its old layer lists (after a load).
  void ConvertLegacyLayers();
  // Every sample of every instrument measures its overview again (after a reader or an import
  // wrote the sample data directly).
  void RebuildSampleOverviews();
  void SetTrackSoloed(int index, bool soloed);
  // "Solo Track": on the master, solo all tracks (real solo) or mute all of them.
  void ToggleSoloTrack(int index);
  void SoloAllTracks();
  void UnsoloAllTracks();
  // "Mute/Unmute Track": on the master, mute all tracks.
  void ToggleMuteTrack(int index);
  // "Mute All Tracks"; when any track is silenced already, unmutes all instead.
  void MuteAllTracks();
  void UnmuteAllTracks();

  // Keeps the tracks' output routings within the output pairs: the engine's when it runs, else
  // the open and running audio device's. Without either nothing is known about the outputs and
  // every routing stays as it is.
  void ClampTrackOutputRoutings();
  // Keeps them within `pairCount` pairs: a master routed to pair `pairCount` or beyond moves to
  // the last pair, any other track routed beyond the count to the last pair, and, unless song
  // flag 8 is set, a sample device chain routed to a pair that no longer exists to none. Values
  // set through the observables, so the audio side follows. No pairs change nothing.
  void ClampTrackOutputRoutings(int pairCount);
  // The output pairs the routings are kept within: the engine's when it runs, else the open
  // and running audio device's, else 0 (nothing known).
  int CurrentOutputPairCount() const;
  void RebuildMidiInputRouting();
  void AssignInstrumentTriggerTracks();

  // ---- device operations (KorvaneSongDeviceOperations.cpp). Devices are referred to from
  // outside themselves by meta-device links, side-chain devices, MIDI mappings, instrument
  // macros, effect columns and envelopes; these keep the references right.
  //
  // "Copy DSP Device in Song": an independent copy at the index; null (with an error box) when
  // the device cannot be copied.
  TFilterDevice* CopyDeviceInSong(TFilterDevice* device, TFilterDeviceContainer* chain, int index);
  // "Move DSP Device in Song": within its chain the device itself moves (the index counts the
  // positions as they were before it left its place); into another chain a copy takes its
  // place and every link, side chain, MIDI mapping and macro mapping that named it names the
  // copy's parameter of the same name. Null, nothing changed, when the copy fails. The index
  // is kept inside the chain and behind a mixer device.
  TFilterDevice* MoveDeviceInSong(TFilterDevice* device, TFilterDeviceContainer* chain, int index);
  // The link highlights (TFilterDevice::mLinkType) of the chains around the node's chain, for
  // the selected device of the track chains or of the selected sample FX chain's siblings.
  void UpdateLinkedDeviceHighlights(const TDocumentNode* node) override;
  void HighlightTrackChainLinks();
  void HighlightSampleChainLinks();

  // ---- parameter layouts changed by a document upgrade (KorvaneSongDeviceRemaps.cpp); run
  // while a document is upgraded, without undo steps of their own; what does not resolve is
  // skipped.
  // Links, effect columns and envelopes addressing devices of the identifier take the mapped
  // parameter indices; an effect column whose parameter maps to 15 is cleared. Only the slots of
  // tracks that hold such a device are visited.
  void RemapDeviceParameters(const TString& identifier, int (*map)(int));
  // The same for links and envelopes only, for songs whose effect columns were renumbered as
  // they were stored.
  void RemapDeviceParameterLinks(const TString& identifier, int (*map)(int));
  // Every stored parameter index of every device moves up by one.
  void ShiftAllParameterIndexes();
  // Pattern values written into meta devices' "Dest. Parameter" move up by one step (a post-load
  // action of that upgrade).
  void ShiftMetaLinkParameterValues();
  // Device parameter commands and envelopes of songs converted from the old value scales (post-
  // load actions of that conversion). Commands: a switch parameter's value becomes 0 or 1, a
  // stepped parameter's its step number, the "Type" of "Filter" and "Filter 2" devices aside.
  // Envelopes of stepped parameters are rebuilt on their steps (the filter type's scaled by
  // 255 / 20).
  void ConvertParameterValueTypes();
  // Every envelope whose parameter resolves takes the parameter's polarity.
  void SetAutomationPolarities();

  // ---- notifications (code 3 unless said otherwise)
  // Code 2 when the selection starts to change, code 3 once it is another track.
  TObservableBang& SelectedTrackChangedObservable() override { return mSelectedTrackChanged; }
  TObservableBang& SelectedSampleChangedObservable() { return mSelectedSampleChanged; }
  TObservableBang& SelectedInstrumentChangedObservable() { return mSelectedInstrumentChanged; }
  TObservableBang& SelectedPhraseChangedObservable() { return mSelectedPhraseChanged; }
  TObservableBang& SelectedModulationSetChangedObservable() { return mSelectedModulationSetChanged; }
  TObservableBang& SelectedSampleDeviceChainChangedObservable() { return mSelectedSampleDeviceChainChanged; }
  TObservableBang& SelectedSampleDeviceChangedObservable() { return mSelectedSampleDeviceChanged; }
  TObservableBang& SelectedTrackDeviceChangedObservable() { return mSelectedTrackDeviceChanged; }
  // A track was selected while the player preference mAutoCaptureInstrument is on.
  TObservableBang& AutoCaptureInstrumentObservable() { return mAutoCaptureInstrument; }
  // Codes 2 and 3 forwarded from any track or instrument.
  TObservableBang& TrackDevicesChangedObservable() override { return mTrackDevicesChanged; }
  TObservableBang& TrackNameChangedObservable() override { return mTrackNameChanged; }
  TObservableBang& TrackVisibilityChangedObservable() { return mTrackVisibilityChanged; }
  TObservableBang& TrackGroupNestingChangedObservable() { return mTrackGroupNestingChanged; }
  TObservableBang& InstrumentNameChangedObservable() { return mInstrumentNameChanged; }
  TObservableBang& InstrumentMidiGeneratorChangedObservable() { return mInstrumentMidiGeneratorChanged; }
  TObservableBang& SampleDeviceChainsChangedObservable() override { return mSampleDeviceChainsChanged; }
  TObservableBang& SampleDevicesChangedObservable() override { return mSampleDevicesChanged; }

private:
  // The track, chain and instrument notifiers, one list for attaching and detaching.
  struct TSongNotifier {
    TObservable* mObservable;
    TObservable::TBoundNotifier mNotifier;
  };
  std::vector<TSongNotifier> TrackNotifiers(TSequencerTrack& track);
  std::vector<TSongNotifier> InstrumentNotifiers(TKorvaneInstrument& instrument);
  void AttachTrackObservers(TSequencerTrack& track);
  void DetachTrackObservers(TSequencerTrack& track);
  void AttachInstrumentObservers(TKorvaneInstrument& instrument);
  void DetachInstrumentObservers(TKorvaneInstrument& instrument);
  // Deletes the instruments after the last one (from index 1 on) that counts as used.
  void DeleteInstrumentsAfterLastUsed(bool (*isUsed)(const TKorvaneInstrument& instrument));

  // Forwards codes 2 and 3 to one of the song's bangs.
  template <TObservableBang TKorvaneSong::*kBang>
  void ForwardTo(TObservable* sender, int code);
  void OnTrackListChanged(TObservable* sender, int code);
  void OnInstrumentListChanged(TObservable* sender, int code);
  void OnTrackChainDevicesChanged(TObservable* sender, int code);
  void OnSampleDeviceChainsChanged(TObservable* sender, int code);
  void UpdateSelectedSampleChainAndDevice();
  void OnSampleChainDevicesChanged(TObservable* sender, int code);
  void OnPrehearSampleVolumeChanged(TObservable* sender, int code);
  void OnRealSoloModeChanged(TObservable* sender, int code);
  void OnAudioOutputsChanged(TObservable* sender, int code);

  // The selection trackers: each computes its object from the current selection and, when
  // it differs from the tracked one, tracks it and notifies its bang.
  void UpdateSelectedTrack();
  void UpdateSelectedTrackDevice();
  void UpdateSelectedInstrument();
  void UpdateSelectedPhrase();
  void UpdateSelectedSample();
  void UpdateSelectedModulationSet();
  void UpdateSelectedSampleDeviceChain();
  void UpdateSelectedSampleDevice();
  void UpdateInstrumentSelectionTrackers();

  // The plug-in devices of tracks and instruments follow changed device descriptions.
  // New descriptions need nothing: devices are made from their kinds afterwards.
  static void OnDeviceDescriptionsAdded(void* song, const std::vector<TDeviceDescription>& descriptions);
  static void OnTrackDeviceDescriptionChanged(void* song, const TDeviceDescription& description);
  static void OnInstrumentPluginDescriptionChanged(void* song, const TDeviceDescription& description);
  void AddDescriptionListeners();
  void RemoveDescriptionListeners();
  template <class TVisit>
  void ForEachDescriptionListener(TVisit visit);

  // The track-index references of the track operations, in their fixed order: instruments,
  // record manager, spectrum displays, sequence, pool, devices. Clearing ends with the pool's
  // commands and the devices letting go of the track, before its slots leave the pool.
  void ShiftTrackReferences(int first, int last, int delta);
  void ClearTrackReferences(int index);
  void SwapTrackReferencesOfTracks(int first, int second);
  template <class... THookArguments, class... TArguments>
  void BroadcastToTrackDevices(void (TFilterDevice::*hook)(THookArguments...), TArguments&&... arguments);
  // The state a track-level mute gives, from the player preferences.
  int TrackMuteState() const;
  bool IsRealSoloEnabled() const;
  void SoloTrack(int index, int mode);
  void MuteTrack(int index, int state);
  // The tracks a track's audio reaches (the groups it routes into, the sends its active send
  // devices feed, and on from there) and the tracks whose audio reaches a send or a group.
  void CollectTrackDestinations(int index, std::vector<int>& list) const;
  void CollectTrackSources(int index, std::vector<int>& list) const;
  // Whether an output of an active send device of the source's chain (the mixer at position 0
  // aside) feeds the track at the index.
  bool FeedsTrack(const TSequencerTrack& source, int index) const;

  TPtr<TKorvaneInstrument> MakeInternalInstrument(int index);
  int StepToVisibleTrack(int index, int step) const;
  void SetPrehearSampleVolume(float volume);

  // Declared in the order the song makes them.
  TObservableBaseType<int> mSelectedColumnIndex{0};
  TObservableBang mSelectedTrackChanged;
  TObservableBang mSelectedSampleChanged;
  TObservableBang mSelectedInstrumentChanged;
  TObservableBang mSelectedPhraseChanged;
  TObservableBang mSelectedModulationSetChanged;
  TObservableBang mSelectedSampleDeviceChainChanged;
  TObservableBang mSelectedSampleDeviceChanged;
  TObservableBang mSelectedTrackDeviceChanged;
  TPtr<TDocumentList<TKorvaneInstrument>> mpInstruments;
  TPtr<TDocumentList<TSequencerTrack>> mpTracks;
  TPtr<TRecordManager> mpRecordManager;
  TPtr<TMidiInputRoutingTable> mpMidiInputRouting;
  TWeakPtr<TSequencerTrack> mSelectedTrack;
  TWeakPtr<TKorvaneInstrument> mSelectedInstrument;
  TWeakPtr<TInstrumentPhrase> mSelectedPhrase;
  TWeakPtr<TSampleModulationSet> mSelectedModulationSet;
  TWeakPtr<TSampleFilterDeviceChain> mSelectedSampleDeviceChain;
  TWeakPtr<TSample> mSelectedSample;
  TWeakPtr<TFilterDevice> mSelectedTrackDevice;
  TWeakPtr<TFilterDevice> mSelectedSampleDevice;
  TWeakPtr<TSequencerTrack> mMasterTrack;
  std::vector<TString> mTempSampleRefPaths;
  int mTempSampleRefCounter = 0;
  TDirectory mTempSampleRefFolder;
  TObservableBang mAutoCaptureInstrument;
  TObservableBang mTrackDevicesChanged;
  TObservableBang mTrackNameChanged;
  TObservableBang mTrackVisibilityChanged;
  TObservableBang mTrackGroupNestingChanged;
  TObservableBang mInstrumentNameChanged;
  TObservableBang mInstrumentMidiGeneratorChanged;
  TObservableBang mSampleDeviceChainsChanged;
  TObservableBang mSampleDevicesChanged;
  const int mSongFlags;
  bool mLoadingFromFile = false;
  // Not saved: the track the last solo was given to, -1 for none, and whether a move's swaps
  // leave the renumbering of default names to the move.
  int mLastSoloedTrackIndex = -1;
  bool mBatchMovingTracks = false;
  // Set while SetNumberOfTracks deletes and inserts: it renumbers the default names once at the
  // end instead of after each track.
  bool mBatchCountingTracks = false;
  std::vector<TPostLoadAction> mPostLoadActions;
  TPtr<TKorvaneInstrument> mpPreviewInstrument;
  TPtr<TKorvaneInstrument> mpPrehearInstrument;
  TPtr<TGlobalSongData> mpGlobalSongData;
  TPtr<TDocumentList<TScriptingToolData>> mpScriptingToolData;
  TPtr<TPatternSequence> mpPatternSequence;
  TPtr<TPatternPool> mpPatternPool;
  TPtr<TSongTime> mpSongTime;
  TPtr<TMidiMapper> mpMidiMapper;
  TPtr<TOscMapper> mpOscMapper;
};

// Every device of the chains gets link highlight none; then, with a selected device, the
// devices linking to it (meta-device links and side chains) "Outgoing", and its own targets
// "Incoming", which wins for a target that also links back.
void HighlightLinkedDevices(const std::vector<TFilterDeviceContainer*>& chains, const TFilterDevice* selected);
