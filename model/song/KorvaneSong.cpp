// The song document: construction and lifetime, access, selection, the cursor column,
// loading and saving, and the temporary sample files.

#include "model/song/KorvaneSong.h"

#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/ClassNames.h"
#include "document/NamingRules.h"
#include "model/GlobalSongData.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/MidiInputRoutingTable.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternTrack.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/MidiMapper.h"
#include "model/song/OscMapper.h"
#include "model/song/RecordManager.h"
#include "model/song/SongTime.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SequencerGroupTrack.h"
#include "model/tracks/SequencerMasterTrack.h"
#include "model/tracks/SequencerSendTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>

namespace {

TString SongElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// Each effect column of a track takes four cursor positions: two for the number, two for the
// value.
constexpr int kEffectColumnWidth = 4;

}  // namespace

// ---- scripting tool data

TKorvaneSong::TScriptingToolData::TScriptingToolData() {
  // Both members are saved with the song but carry no undo flag, as does the list that holds these
  // entries.
  AddObservableMember(mToolId, SongElement(u"mToolId"), kXmlReadWrite);
  AddObservableMember(mData, SongElement(u"mData"), kXmlReadWrite);
  InitTypeName();
}

TKorvaneSong::TScriptingToolData::~TScriptingToolData() = default;

// ---- construction and lifetime

TKorvaneSong::TKorvaneSong(int songFlags)
    : mpInstruments(new TDocumentList<TKorvaneInstrument>()),
      mpTracks(new TDocumentList<TSequencerTrack>()),
      mpRecordManager(new TRecordManager()),
      mpMidiInputRouting(new TMidiInputRoutingTable()),
      mSongFlags(songFlags) {
  // These two stand outside the instrument list, under the indices that GetInstrument maps back to
  // them. They are not registered as members below, so they are not saved with the song. They have
  // to exist before the volume is set, which reaches into the prehear instrument.
  mpPreviewInstrument = MakeInternalInstrument(-2);
  mpPrehearInstrument = MakeInternalInstrument(-1);
  if (const TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    SetPrehearSampleVolume(prefs->mPrehearSampleVolume.Value());
  }

  mpGlobalSongData = new TGlobalSongData();
  mpScriptingToolData = new TDocumentList<TScriptingToolData>();
  // From here on the children receive the song itself while it is still being built. The
  // instrument and track lists already exist from the initialisers; most other members do not yet.
  mpPatternSequence = new TPatternSequence(this);
  mpPatternPool = new TPatternPool(this);
  mpSongTime = new TSongTime(this, kThreadRoleGui);
  mpMidiMapper = new TMidiMapper(this);
  mpOscMapper = new TOscMapper(this);

  // Selections and the tool data are saved but not undoable, so stepping through the undo history
  // does not move the user's selection by itself.
  constexpr int kSaved = kXmlReadWrite;
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddNodeMember(mpGlobalSongData.Get(), SongElement(u"mpGlobalSongData"), kSavedAndUndone);
  AddNodeMember(mpScriptingToolData.Get(), SongElement(u"mpScriptingToolData"), kSaved);
  AddNodeMember(mpRecordManager.Get(), SongElement(u"mpRecordManager"), kSavedAndUndone);
  AddNodeMember(mpMidiMapper.Get(), SongElement(u"mpMidiMapper"), kSavedAndUndone);
  AddNodeMember(mpOscMapper.Get(), SongElement(u"mpOscMapper"), kSavedAndUndone);
  AddNodeMember(mpInstruments.Get(), SongElement(u"mpInstruments"), kSavedAndUndone);
  AddObservableMember(mSelectedInstrumentIndex, SongElement(u"mSelectedInstrumentIndex"), kSaved);
  AddNodeMember(mpMidiInputRouting.Get(), SongElement(u"mpMidiInputRouting"), kSavedAndUndone);
  AddNodeMember(mpTracks.Get(), SongElement(u"mpTracks"), kSavedAndUndone);
  AddObservableMember(mSelectedTrackIndex, SongElement(u"mSelectedTrackIndex"), kSaved);
  AddObservableMember(mSpectrumTrackDisplayA, SongElement(u"mSpectrumTrackDisplayA"), kSavedAndUndone);
  AddObservableMember(mSpectrumTrackDisplayB, SongElement(u"mSpectrumTrackDisplayB"), kSavedAndUndone);
  AddNodeMember(mpPatternPool.Get(), SongElement(u"mpPatternPool"), kSavedAndUndone);
  AddNodeMember(mpPatternSequence.Get(), SongElement(u"mpPatternSequence"), kSavedAndUndone);
  AddObservableMember(mLastSoloedOutMode, SongElement(u"mLastSoloedOutMode"), kSaved);
  InitTypeName();

  // The derived kinds are admitted before the first track, a master, is appended below.
  mpTracks->AddAllowedClass(StoredClassNameOf<TSequencerGroupTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TSequencerMasterTrack>());
  mpTracks->AddAllowedClass(StoredClassNameOf<TSequencerSendTrack>());
  // Elements are named by their class; only the three derived kinds carry their type.
  mpTracks->SetTypesOnlyForSubclasses(true);

  // A new song has a single track, the master. It gets its mixer device, name and index first,
  // then its place in the pattern pool, and enters the list last.
  const TPtr<TSequencerMasterTrack> master(new TSequencerMasterTrack());
  master->FilterDevices().Devices().AppendNode(new TMasterTrackMixerDevice());
  master->mName = ExpandProductPlaceholders(TString(u"Mst"));
  master->SetTrackIndex(0);
  mpPatternPool->InsertTrack(master.Get(), 0);
  mpTracks->AppendNode(master.Get());
  // Done by hand, because the notifiers on the track list are added further down and so do not
  // report this append.
  AttachTrackObservers(*master);

  // The casts bring the three observables to one type, which the braced list needs. One handler
  // serves adding, removing and swapping.
  for (TObservable* list : {static_cast<TObservable*>(&mpInstruments->AddedObservable()),
                            static_cast<TObservable*>(&mpInstruments->RemovedObservable()),
                            static_cast<TObservable*>(&mpInstruments->SwappedObservable())}) {
    list->AddNotifier(this, &TKorvaneSong::OnInstrumentListChanged);
  }
  for (TObservable* list : {static_cast<TObservable*>(&mpTracks->AddedObservable()),
                            static_cast<TObservable*>(&mpTracks->RemovedObservable()),
                            static_cast<TObservable*>(&mpTracks->SwappedObservable())}) {
    list->AddNotifier(this, &TKorvaneSong::OnTrackListChanged);
  }

  AddDescriptionListeners();

  // The devices hook and the preferences may both be missing; the song then works without these
  // notifications.
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    devices->AudioDeviceChangedObservable().AddNotifier(this, &TKorvaneSong::OnAudioOutputsChanged);
    devices->MidiDeviceListObservable().AddDidChangeNotifier<&TKorvaneSong::RebuildMidiInputRouting>(this);
  }
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mPrehearSampleVolume.AddNotifier(this, &TKorvaneSong::OnPrehearSampleVolumeChanged);
    prefs->mRealSoloEnabled.AddNotifier(this, &TKorvaneSong::OnRealSoloModeChanged);
  }

  // The notifier above reports later changes of the MIDI device list, so the first table is built
  // here.
  RebuildMidiInputRouting();
}

// The notifiers on the hooks, the preferences and the children go with the observer part,
// which the last release detaches from everything before the song is destroyed.
TKorvaneSong::~TKorvaneSong() {
  // The members are released by hand to fix the order: the song time first, then the mappers, the
  // internal instruments and the pattern data, and the track and instrument lists last. The parts
  // that were built with a pointer to the song are thus gone before those two lists.
  mpSongTime = nullptr;
  for (auto path = mTempSampleRefPaths.rbegin(); path != mTempSampleRefPaths.rend(); ++path) {
    // Only paths still listed are deleted, newest first. A file given up through
    // ForgetTempSampleRef is no longer listed and stays on disk.
    TFile(*path).Delete();
  }
  mTempSampleRefPaths.clear();
  RemoveDescriptionListeners();
  mPostLoadActions.clear();
  mpMidiInputRouting = nullptr;
  mpOscMapper = nullptr;
  mpMidiMapper = nullptr;
  mpPreviewInstrument = nullptr;
  mpPrehearInstrument = nullptr;
  mpPatternPool = nullptr;
  mpPatternSequence = nullptr;
  mpRecordManager = nullptr;
  mpScriptingToolData = nullptr;
  mpGlobalSongData = nullptr;
  mpTracks = nullptr;
  mpInstruments = nullptr;
}

// One sample at index 0, and the index given to the instrument and its plug-in generator.
TPtr<TKorvaneInstrument> TKorvaneSong::MakeInternalInstrument(int index) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  // Gives SetPrehearSampleVolume a sample to act on from the start.
  instrument->SampleGenerator().InsertSample(0);
  instrument->SetInstrumentIndex(index);
  instrument->PluginGenerator().SetInstrumentIndex(index);
  return instrument;
}

void TKorvaneSong::SetPrehearSampleVolume(float volume) {
  TDocumentList<TSample>& samples = mpPrehearInstrument->SampleGenerator().Samples();
  // The volume goes to the last sample alone; an empty list is left as it is, which also avoids an
  // index of -1.
  if (samples.Count() > 0) {
    samples.At(samples.Count() - 1)->mVolume = volume;
  }
}

// ---- loading and saving

void TKorvaneSong::OnAfterLoading(bool succeeded) {
  // The base class finishes first. The steps below run for a failed load too, since `succeeded` is
  // just passed on.
  TDocumentRoot::OnAfterLoading(succeeded);
  ClampTrackOutputRoutings();
  // Which tracks are soloed out is worked out again from the solo flags and the saved mode.
  // Without any soloed track, no track is touched.
  if (HasSoloedTrack()) {
    // Sequencer tracks come first in the list, then the master, then the sends, so their count is
    // the master's index. With three sequencer tracks, the master and one send, it is 3. The
    // master is left out; sends that are not soloed are treated like the other tracks.
    const int masterIndex = GetSequencerTrackCount();
    for (int i = 0; i < mpTracks->Count(); ++i) {
      if (i != masterIndex && !mpTracks->At(i)->mSoloed.Value()) {
        mpTracks->At(i)->SetSoloedOutState(mLastSoloedOutMode.Value());
      }
    }
  }
  // Queued actions may still change the song, so they run before the selected track, its device
  // and the instrument trackers are brought up to date.
  RunPostLoadActions();
  UpdateSelectedTrack();
  UpdateSelectedTrackDevice();
  UpdateInstrumentSelectionTrackers();
  AssignInstrumentTriggerTracks();
}

void TKorvaneSong::OnBeforeSaving() {
  // The paths are gathered from all instruments before the first file is deleted. Instruments give
  // up their temporary files here, and the release below drops them from the song's list as well.
  std::vector<TString> taken;
  for (int i = 0; i < mpInstruments->Count(); ++i) {
    const std::vector<TString> paths = mpInstruments->At(i)->TakeTemporarySampleFiles();
    taken.insert(taken.end(), paths.begin(), paths.end());
  }
  for (const TString& path : taken) {
    ReleaseTempSampleRef(path);
  }
}

// The action waits for the next OnAfterLoading; adding one does not run anything.
void TKorvaneSong::AddPostLoadAction(TPostLoadAction action) { mPostLoadActions.push_back(action); }

void TKorvaneSong::RunPostLoadActions() {
  // The scope covers the whole loop, so the changes of all actions count as internal ones.
  const TInternalChangeScope unrecorded(this);
  // An action may queue another; each runs once, in order.
  for (std::size_t i = 0; i < mPostLoadActions.size(); ++i) {
    // Reached by index, with the size read anew on each round: an action that queues another grows
    // the vector, which would invalidate an iterator.
    mPostLoadActions[i](*this);
  }
  // Emptied after the loop and not during it, which would shift the indices. The next load starts
  // with no actions left over.
  mPostLoadActions.clear();
}

// ---- access

TKorvaneInstrument* TKorvaneSong::GetInstrument(int index) const {
  // The two negative indices are those given to the internal instruments in the constructor; any
  // other value is looked up in the list.
  if (index == -2) {
    return mpPreviewInstrument.Get();
  }
  if (index == -1) {
    return mpPrehearInstrument.Get();
  }
  return mpInstruments->At(index);
}

TKorvaneInstrument* TKorvaneSong::SelectedInstrument() const {
  // The accessors below test this for null and then answer null, or -1 for the sample index.
  return mpInstruments->At(mSelectedInstrumentIndex.Value());
}

TSequencerTrack* TKorvaneSong::SelectedTrack() const { return mpTracks->At(mSelectedTrackIndex.Value()); }

TInstrumentPhrase* TKorvaneSong::SelectedPhrase() const {
  const TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->PhraseGenerator().SelectedPhrase() : nullptr;
}

TSampleModulationSet* TKorvaneSong::SelectedModulationSet() const {
  const TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->SampleGenerator().GetSelectedModulationSet() : nullptr;
}

TSampleFilterDeviceChain* TKorvaneSong::SelectedSampleDeviceChain() const {
  const TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->SampleGenerator().GetSelectedDeviceChain() : nullptr;
}

TSample* TKorvaneSong::GetSelectedSample() const {
  const TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->SampleGenerator().GetSelectedSample() : nullptr;
}

int TKorvaneSong::SelectedSampleIndex() const {
  const TKorvaneInstrument* instrument = SelectedInstrument();
  return instrument ? instrument->SampleGenerator().mSelectedSampleIndex.Value() : -1;
}

void TKorvaneSong::SelectSample(int index) {
  if (TKorvaneInstrument* instrument = SelectedInstrument()) {
    instrument->SampleGenerator().SelectSample(index);
  }
}

// ---- the track list

int TKorvaneSong::GetSequencerTrackCount() const { return mpTracks->Count() - GetMasterAndSendTrackCount(); }

int TKorvaneSong::GetMasterAndSendTrackCount() const {
  // Counts the unbroken run of master and send tracks at the end of the list and stops at the
  // first track of another kind. For two sequencer tracks, a master and a send it gives 2, which
  // leaves a sequencer count of 2. A group track ends the run, so groups count as sequencer
  // tracks. The result relies on no master or send standing before them.
  int count = 0;
  for (int i = mpTracks->Count() - 1; i >= 0; --i) {
    const TSequencerTrack::TTrackKind kind = mpTracks->At(i)->TrackKind();
    if (kind != TSequencerTrack::kTrackKindMaster && kind != TSequencerTrack::kTrackKindSend) {
      break;
    }
    ++count;
  }
  return count;
}

bool TKorvaneSong::IsMasterTrack(int index) const {
  const TSequencerTrack* track = mpTracks->At(index);
  return track && track->TrackKind() == TSequencerTrack::kTrackKindMaster;
}

bool TKorvaneSong::HasSoloedTrack() const {
  for (int i = 0; i < mpTracks->Count(); ++i) {
    if (mpTracks->At(i)->mSoloed.Value()) {
      return true;
    }
  }
  return false;
}

// At most one round over the n tracks, wrapping at both ends; the walk ends at the first
// visible track, or where the round ends.
int TKorvaneSong::StepToVisibleTrack(int index, int step) const {
  // With no tracks the loop does not run, so nothing is divided by zero and the index comes back
  // unchanged.
  const int count = mpTracks->Count();
  for (int taken = 0; taken < count; ++taken) {
    // The remainder of a negative number is negative in C++, hence the added count: from index 0
    // with step -1 and four tracks, -1 becomes 3. If no track is visible, the last step lands on
    // the starting index again.
    index = ((index + step) % count + count) % count;
    if (mpTracks->At(index)->mVisible.Value()) {
      break;
    }
  }
  return index;
}

int TKorvaneSong::PreviousVisibleTrackIndex(int index) const { return StepToVisibleTrack(index, -1); }

int TKorvaneSong::NextVisibleTrackIndex(int index) const { return StepToVisibleTrack(index, 1); }

// ---- selection

void TKorvaneSong::SetSelectedTrackIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Selecting the same track again keeps the cursor column and sends no notification.
  if (index == mSelectedTrackIndex.Value()) {
    return;
  }
  // The column index counts positions within one track's line and means something else on a track
  // with other columns, so it goes back to the first.
  mSelectedColumnIndex = 0;
  // Sent while the index still names the old track; observers can read what is being left.
  mSelectedTrackChanged.Notify(TObservable::kWillChange);
  mSelectedTrackIndex = index;
  UpdateSelectedTrack();
  UpdateSelectedTrackDevice();
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Auto solo first clears what an earlier selection left behind, by unsoloing or unmuting
  // depending on the solo mode, and then solos the new track. Without the clearing, each selected
  // track would add to the soloed ones.
  if (prefs && prefs->mAutoSoloSelectedTrack.Value()) {
    if (prefs->mRealSoloEnabled.Value()) {
      UnsoloAllTracks();
    } else {
      UnmuteAllTracks();
    }
    SetTrackSoloed(index, true);
  }
  if (prefs && prefs->mAutoCaptureInstrument.Value()) {
    mAutoCaptureInstrument.Notify(TObservable::kDidChange);
  }
}

void TKorvaneSong::ForgetMidiMappingsOf(TFilterDevice& device) const {
  mpMidiMapper->RemoveMappingsOfMappedMessages(device);
}

int TKorvaneSong::InstrumentCount() const { return mpInstruments->Count(); }

TKorvaneInstrument* TKorvaneSong::InstrumentAt(int index) const { return mpInstruments->At(index); }

TString TKorvaneSong::TrackName(int trackIndex) const { return mpTracks->At(trackIndex)->mName.Value(); }

TFilterDevice* TKorvaneSong::TrackDeviceAt(int trackIndex, int deviceIndex) const {
  // The track index is checked in full before the list is read, and the device index against its
  // chain below; either out of range gives null.
  if (trackIndex < 0 || deviceIndex < 0 || trackIndex >= mpTracks->Count()) {
    return nullptr;
  }
  TTrackFilterDeviceChain& chain = mpTracks->At(trackIndex)->FilterDevices();
  return deviceIndex < chain.DeviceCount() ? chain.Devices().At(deviceIndex) : nullptr;
}

TDocumentListBase& TKorvaneSong::TrackList() const { return *mpTracks; }

TFilterDeviceContainer* TKorvaneSong::TrackChainAt(int trackIndex) const {
  return trackIndex >= 0 && trackIndex < mpTracks->Count() ? &mpTracks->At(trackIndex)->FilterDevices() : nullptr;
}

bool TKorvaneSong::RoutesSampleChainsToTracks() const {
  return (mSongFlags & kSongFlagNoSampleChainOutputCheck) != 0;
}

void TKorvaneSong::SetSelectedInstrumentIndex(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index == mSelectedInstrumentIndex.Value()) {
    return;
  }
  // Read before the index changes, because SelectedInstrument follows it. The phrase editor's
  // visibility then moves on to the new instrument; with no instrument selected before, it is
  // hidden there.
  const TKorvaneInstrument* previous = SelectedInstrument();
  const bool phraseEditorVisible = previous && previous->mPhraseEditorVisible.Value();
  mSelectedInstrumentIndex = index;
  TKorvaneInstrument* instrument = SelectedInstrument();
  if (instrument) {
    instrument->mPhraseEditorVisible = phraseEditorVisible;
  }
  // Runs before the null test, so the trackers also learn that no instrument is selected.
  UpdateInstrumentSelectionTrackers();
  if (!instrument) {
    return;
  }
  // The page stays when it shows something.
  bool showsContent = false;
  // Each page has its own idea of content: a plug-in device, an input device name or an output
  // device, or sample data. If the active page has none, the instrument chooses its page anew
  // below.
  switch (instrument->mActiveGeneratorTab.EnumValue()) {
    case TKorvaneInstrument::kActiveGeneratorPlugin:
      showsContent = instrument->PluginGenerator().GetEffectivePluginDevice() != nullptr;
      break;
    case TKorvaneInstrument::kActiveGeneratorExtMidi:
      showsContent = !instrument->MidiInputProperties().mDeviceName.Value().IsEmpty() ||
                     instrument->MidiGenerator().HasOutputDevice();
      break;
    default:
      showsContent = instrument->SampleGenerator().HasSampleData();
      break;
  }
  if (!showsContent) {
    instrument->UpdateActiveGeneratorTab();
  }
}

// ---- the cursor column

namespace {

// The layout of the selected track's line: s sub-columns per note column, v visible note
// columns, e visible effect columns; all 0 without a selected track.
struct TCursorLayout {
  // The cursor column is one number over the whole line: all note columns first, then the effect
  // columns. With 8 sub-columns, 2 note columns and 1 effect column, positions 0 to 15 are notes
  // and 16 to 19 the effect.
  int mSubColumns = 0;
  int mNoteColumns = 0;
  int mEffectColumns = 0;
};

TCursorLayout CursorLayoutOf(const TSequencerTrack* track) {
  if (!track) {
    return TCursorLayout();
  }
  return {track->GetNoteColumnSubColumnCount(), track->mNumberOfVisibleNoteColumns.Value(),
          track->mNumberOfVisibleEffectColumns.Value()};
}

}  // namespace

void TKorvaneSong::ClampSelectedColumnIndex() {
  // A selection outside the track list (from a file) gives nothing to clamp against.
  const TSequencerTrack* track = SelectedTrack();
  if (!track) {
    return;
  }
  const TCursorLayout layout = CursorLayoutOf(track);
  const int limit = layout.mSubColumns * layout.mNoteColumns + kEffectColumnWidth * layout.mEffectColumns;
  // Only the upper end is limited: in a line of 20 positions, a column of 25 becomes 19 and a
  // smaller one keeps its value. A line without columns gives -1, which the readers below take as
  // no note column.
  mSelectedColumnIndex.SetValueAlways(std::min(mSelectedColumnIndex.Value(), limit - 1));
}

bool TKorvaneSong::IsNoteColumnSelected() const { return SelectedNoteColumnIndex() >= 0; }

int TKorvaneSong::SelectedNoteColumnIndex() const {
  const TCursorLayout layout = CursorLayoutOf(SelectedTrack());
  const int column = mSelectedColumnIndex.Value();
  // Without a selected track the layout is all 0; this test keeps the division below from dividing
  // by zero.
  if (layout.mSubColumns == 0 || column < 0) {
    return -1;
  }
  // With 8 sub-columns and 2 note columns, column 11 gives note column 1. Column 16 gives 2, which
  // is past the last one and so lies in the effect columns.
  const int noteColumn = column / layout.mSubColumns;
  return noteColumn < layout.mNoteColumns ? noteColumn : -1;
}

int TKorvaneSong::SelectedNoteSubColumnIndex() const {
  const int noteColumn = SelectedNoteColumnIndex();
  if (noteColumn < 0) {
    return -1;
  }
  // What is left after the whole note columns: for column 11 in a layout of 8 sub-columns, 11 - 8
  // * 1 = 3.
  return mSelectedColumnIndex.Value() - CursorLayoutOf(SelectedTrack()).mSubColumns * noteColumn;
}

void TKorvaneSong::SelectNoteColumn(int column, int subColumn) {
  // The inverse of the two readers above: note column 1 and sub-column 3 with a width of 8 give
  // 11. The arguments are not checked against the visible columns; that is up to the caller.
  mSelectedColumnIndex = subColumn + column * CursorLayoutOf(SelectedTrack()).mSubColumns;
}

bool TKorvaneSong::IsEffectColumnSelected() const { return SelectedEffectColumnIndex() >= 0; }

int TKorvaneSong::SelectedEffectColumnIndex() const {
  const TCursorLayout layout = CursorLayoutOf(SelectedTrack());
  // Counted from the end of the note columns, so a negative offset means the cursor is on a note.
  // With 16 note positions, column 17 has offset 1 and lies in effect column 0.
  const int offset = mSelectedColumnIndex.Value() - layout.mSubColumns * layout.mNoteColumns;
  return offset < 0 ? -1 : offset / kEffectColumnWidth;
}

int TKorvaneSong::SelectedEffectSubColumnIndex() const {
  const int effectColumn = SelectedEffectColumnIndex();
  if (effectColumn < 0) {
    return -1;
  }
  const TCursorLayout layout = CursorLayoutOf(SelectedTrack());
  // Takes off the note columns and the whole effect columns before this one: column 17 after 16
  // note positions leaves 1, the second digit of the number.
  return mSelectedColumnIndex.Value() - layout.mSubColumns * layout.mNoteColumns -
         kEffectColumnWidth * effectColumn;
}

void TKorvaneSong::SelectEffectColumn(int column, int subColumn) {
  const TCursorLayout layout = CursorLayoutOf(SelectedTrack());
  // The note columns' full width comes first: with 16 note positions, effect column 1 and
  // sub-column 2 give 2 + 16 + 4 = 22.
  mSelectedColumnIndex = subColumn + layout.mSubColumns * layout.mNoteColumns + kEffectColumnWidth * column;
}

// ---- temporary sample files

TString TKorvaneSong::NewTempSampleRefPath(const TString& suffix) {
  // The folder is made on first need, and anew whenever the list has become empty again.
  if (mTempSampleRefPaths.empty()) {
    mTempSampleRefFolder = CreateUniqueTempDirectory(TemporaryDirectory());
  }
  // The counter is not reset when files are released, so a name is not handed out twice within one
  // song.
  ++mTempSampleRefCounter;
  TString path = mTempSampleRefFolder.Path();
  path += TString(u"TempSampleRef");
  path += IntToString(mTempSampleRefCounter);
  path += suffix;
  // Listed before any file exists: this method just reserves a path, and the caller writes the
  // file. From now on the song deletes it at its end unless it is forgotten or released earlier.
  mTempSampleRefPaths.push_back(path);
  return path;
}

// Drops the path but leaves the file, which from then on belongs to the caller. An unknown path is
// ignored.
void TKorvaneSong::ForgetTempSampleRef(const TString& path) {
  const auto listed = std::find(mTempSampleRefPaths.begin(), mTempSampleRefPaths.end(), path);
  if (listed != mTempSampleRefPaths.end()) {
    mTempSampleRefPaths.erase(listed);
  }
}

void TKorvaneSong::ReleaseTempSampleRef(const TString& path) {
  const auto listed = std::find(mTempSampleRefPaths.begin(), mTempSampleRefPaths.end(), path);
  // A path the song did not hand out, or no longer lists, is not deleted, so a stray path from an
  // instrument cannot remove another file.
  if (listed == mTempSampleRefPaths.end()) {
    return;
  }
  // Deleted before the entry is erased: `path` may refer to that very entry, and would dangle
  // after the erase.
  TFile(path).Delete();
  mTempSampleRefPaths.erase(listed);
}

TSongContext* CurrentSongContext() { return TKorvaneSong::Instance(); }

// Asks the parent node, while the pattern track below asks its document root. Both give null when
// what they find is not a song.
TKorvaneSong* TSequencerTrack::Song() const { return dynamic_cast<TKorvaneSong*>(GetParentNode()); }

TKorvaneSong* TPatternTrack::Song() const { return dynamic_cast<TKorvaneSong*>(GetDocumentRoot()); }

std::vector<int> TKorvaneSong::NoteOnSampleIndices(int instrumentIndex, int note, int velocity) const {
  // Looks in the instrument list directly and not through GetInstrument, so -1 and -2 do not reach
  // the internal instruments here. Without an instrument the result is an empty vector.
  const TKorvaneInstrument* instrument = mpInstruments->At(instrumentIndex);
  return instrument ? instrument->SampleGenerator().SplitMap().GetNoteOnSampleIndices(note, velocity)
                    : std::vector<int>();
}
