/*
 * Implements the instrument as a document node: its constructor builds the tree of generators and
 * properties, and the rest loads, saves, copies and questions that tree. Loading and saving need
 * an owning song, because the instrument is selected there before the file hooks run. Copying and
 * resetting share one path, which writes the source to XML in memory, with sample data in
 * temporary files, and reads it back into this node. The key queries also build on each other:
 * stored bounds become ordered ranges, touching ranges are joined, and the result is marked in a
 * table of 120 keys or tested against the transposed notes of a phrase.
 */
#include "model/instrument/KorvaneInstrument.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "dsp/converters/NoteScale.h"
#include "formats/zip/ZipArchive.h"
#include "model/SongContext.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/SubChainDevice.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrumentMetaData.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/prefs/PlayerPrefs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int kInstrumentErrorSeverity = 2;

// The literal passed in decides the element name in documents, so renaming a C++ member without
// care for its literal changes which stored elements are found.
TString InstrumentElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

TString InstrumentPresetsFolderName() { return TString(u"Instruments"); }

TString InstrumentDocumentEntryName() { return TString(u"Instrument.xml"); }

// The folder an instrument file's document is extracted into: a fresh one inside the
// instance's temporary folder, so that two readers never share (or delete) one file.
class TInstrumentCommentsExtraction {
public:
  // Only the path is chosen here. The folder may still be absent at destruction if reading failed
  // before the extraction, which is why the destructor asks before it removes.
  TInstrumentCommentsExtraction() : mFolder(UniqueTempFilePath(TemporaryDirectory(), TString(u"-comments"))) {}
  ~TInstrumentCommentsExtraction() {
    if (mFolder.Exists()) {
      mFolder.Remove();
    }
  }
  // A copy would hold the same path, and the first of the two to be destroyed would remove the
  // folder under the other.
  TInstrumentCommentsExtraction(const TInstrumentCommentsExtraction&) = delete;
  TInstrumentCommentsExtraction& operator=(const TInstrumentCommentsExtraction&) = delete;

  const TDirectory& Folder() const { return mFolder; }

private:
  TDirectory mFolder;
};

// Switches sample prehearing off while an instrument file loads, and back to what it was.
class TPrehearSampleFilesSuspension {
public:
  // The preferences may be absent, in which case both ends of the suspension do nothing. The old
  // value has to be read before it is overwritten.
  TPrehearSampleFilesSuspension() : mPrefs(TPlayerPrefs::Instance()) {
    if (mPrefs) {
      mWasOn = mPrefs->mPrehearSampleFiles.Value();
      mPrefs->mPrehearSampleFiles = false;
    }
  }
  // Runs on every way out of the scope, including an early return or an exception, so a failed
  // load cannot leave prehearing switched off.
  ~TPrehearSampleFilesSuspension() {
    if (mPrefs) {
      mPrefs->mPrehearSampleFiles = mWasOn;
    }
  }
  TPrehearSampleFilesSuspension(const TPrehearSampleFilesSuspension&) = delete;
  TPrehearSampleFilesSuspension& operator=(const TPrehearSampleFilesSuspension&) = delete;

private:
  TPlayerPrefs* mPrefs;
  bool mWasOn = false;
};

// The node and every preset node below it, list elements included.
void ClearPresetModifiedOf(TDocumentNode* node) {
  // Not every node is a preset, so the cast decides per node while the walk goes on below it
  // either way. The node must not be null, since the list test that follows dereferences it.
  if (auto* preset = dynamic_cast<TPresetDocumentNode*>(node)) {
    preset->ClearPresetModified();
  }
  if (node->IsDocumentList()) {
    for (const TPtr<TDocumentNode>& element : static_cast<TDocumentListBase*>(node)->Elements()) {
      ClearPresetModifiedOf(element.Get());
    }
  }
  for (const TDocumentNode::TNodeMember& member : node->NodeMembers()) {
    ClearPresetModifiedOf(member.mNode);
  }
}

// One byte per key: 1 for a key that sounds, 0 for a silent one.
void FillSoundingKeys(TKorvaneInstrument::TSoundingKeys& keys, uint8_t value) { keys.fill(value); }

// Sets keys but clears none, so the caller fills the table with 0 first and can then mark several
// range lists on top of each other. Parts outside the table are cut off: a range of -5 to 2 marks
// the keys 0, 1 and 2.
void MarkSoundingRanges(const TKorvaneInstrument::TNoteRanges& ranges, TKorvaneInstrument::TSoundingKeys& keys) {
  for (const auto& [low, high] : ranges) {
    for (int key = std::max(low, 0); key <= std::min(high, 119); ++key) {
      keys[static_cast<std::size_t>(key)] = 1;
    }
  }
}

// The range of two stored bounds, in either order, inside the keys 0..119.
TKorvaneInstrument::TNoteRange NoteRangeOfBounds(int a, int b) {
  // Bounds of 130 and 48 give 48..119. Two bounds that both lie beyond the same end give that end
  // key, not an empty range: 125 and 130 become 119..119.
  return {std::clamp(std::min(a, b), 0, 119), std::clamp(std::max(a, b), 0, 119)};
}

// Sorts by low note alone and joins each range with its successor while it ends one note below
// the successor's start. std::sort leaves runs of up to 16 entries to an insertion sort, so a
// short list keeps the collection order among equal low notes; callers rely on no more.
void SortAndJoinTouchingRanges(TKorvaneInstrument::TNoteRanges& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const TKorvaneInstrument::TNoteRange& a, const TKorvaneInstrument::TNoteRange& b) {
              return a.first < b.first;
            });
  // Writing the bound as i + 1 < size keeps an empty list out of the loop, where size - 1 would
  // wrap around.
  for (std::size_t i = 0; i + 1 < ranges.size();) {
    // Only exact neighbours are joined: 0..47 and 48..59 become 0..59, while the overlapping 0..50
    // and 48..59 stay two ranges because 51 is not 48. After a join the index stays put, so the
    // grown range is compared with its next successor as well.
    if (ranges[i].second + 1 == ranges[i + 1].first) {
      ranges[i].second = ranges[i + 1].second;
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

}  // namespace

// The search starts at the parent, so an instrument passed in does not count as its own owner. A
// null node, or one outside any instrument, gives null.
TKorvaneInstrument* FindOwningInstrument(const TDocumentNode* node) {
  for (TDocumentNode* parent = node ? node->Parent() : nullptr; parent; parent = parent->Parent()) {
    if (auto* instrument = dynamic_cast<TKorvaneInstrument*>(parent)) {
      return instrument;
    }
  }
  return nullptr;
}

TKorvaneInstrument::TKorvaneInstrument()
    : mpGlobalProperties(new TInstrumentGlobalProperties()),
      mpMidiInputProperties(new TInstrumentMidiInputProperties()),
      mpPhraseGenerator(new TInstrumentPhraseGenerator()),
      mpSampleGenerator(new TInstrumentSampleGenerator()),
      mpPluginGenerator(new TInstrumentPluginGenerator()),
      mpMidiGenerator(new TInstrumentMidiGenerator()) {
  // Members registered with this take part in saving and undo. The exceptions below are deliberate
  // per member: the active tab is stored but not undoable, the phrase editor's visibility and the
  // trigger track have no flags, and the legacy split map is registered for reading alone.
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, InstrumentElement(u"mName"), kSavedAndUndone);
  AddObservableMember(mCopyIntoNewSampleNameCounter, InstrumentElement(u"mCopyIntoNewSampleNameCounter"),
                      kSavedAndUndone);
  AddObservableMember(mCopyIntoNewInstrumentNameCounter, InstrumentElement(u"mCopyIntoNewInstrumentNameCounter"),
                      kSavedAndUndone);
  AddNodeMember(mpGlobalProperties.Get(), InstrumentElement(u"mpGlobalProperties"), kSavedAndUndone);
  AddNodeMember(mpMidiInputProperties.Get(), InstrumentElement(u"mpMidiInputProperties"), kSavedAndUndone);
  AddNodeMember(mpPhraseGenerator.Get(), InstrumentElement(u"mpPhraseGenerator"), kSavedAndUndone);
  AddNodeMember(mpSampleGenerator.Get(), InstrumentElement(u"mpSampleGenerator"), kSavedAndUndone);
  AddNodeMember(mpPluginGenerator.Get(), InstrumentElement(u"mpPluginGenerator"), kSavedAndUndone);
  AddNodeMember(mpMidiGenerator.Get(), InstrumentElement(u"mpMidiGenerator"), kSavedAndUndone);
  AddObservableMember(mPhraseEditorVisible, InstrumentElement(u"mPhraseEditorVisible"), 0);
  AddObservableMember(mActiveGeneratorTab, InstrumentElement(u"mActiveGeneratorTab"), kXmlReadWrite);
  AddObservableMember(mTriggerTrack, InstrumentElement(u"mTriggerTrack"), 0);
  AddObservableListMember(mLegacySplitMap, TString(u"SplitMap"), kXmlRead);
  InitTypeName();
  // These five values are the ones GetDisplayName() builds its text from, apart from whether an
  // output device is set. A new ingredient of that text needs a notifier here and its removal in
  // the destructor.
  mName.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mDeviceName.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mChannel.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mProgram.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mBank.AddNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
}

TKorvaneInstrument::~TKorvaneInstrument() {
  // The destructor body runs before the members are released, so the MIDI generator still exists
  // here. Each notifier added in the constructor is taken off again, as it would otherwise point
  // to a destroyed instrument.
  mpMidiGenerator->mBank.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mProgram.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mChannel.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mpMidiGenerator->mDeviceName.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
  mName.RemoveNotifier(this, &TKorvaneInstrument::OnDisplayNameSourceChanged);
}

void TKorvaneInstrument::OnDisplayNameSourceChanged(TObservable* sender, int code) {
  // The code is passed on unchanged, so listeners of the display name see the same before and
  // after pair as listeners of the source value. Other codes are dropped.
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mDisplayNameChanged.Notify(code);
  }
}

// ---- preset slots ----------------------------------------------------------------------------

TPresetKind TKorvaneInstrument::PresetKind() const {
  return {.typeName = TString(u"Instrument"), .folder = InstrumentPresetsFolderName(),
          .fileFilter = TString(u"*.xkvi"), .fileHandlerKind = TFileHandlerHook::kFileKindInstrument};
}

void TKorvaneInstrument::ResetToDefaults() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear Instrument")), 0.0f);
  // A newly constructed instrument serves as the source of defaults, so they are defined in one
  // place, the constructors, and need no second list here.
  const TPtr<TKorvaneInstrument> fresh(new TKorvaneInstrument());
  CopyFrom(*fresh);
  // Clearing comes after the copy, so that marks set while values were being replaced do not
  // remain. The sample generator is walked with its nested presets; the second call handles the
  // instrument itself.
  ClearPresetModifiedOf(mpSampleGenerator.Get());
  ClearPresetModified();
}

bool TKorvaneInstrument::LoadPreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  if (!song) {
    return false;
  }
  // The arguments of the load call name a file but no instrument, so this slot is selected by its
  // index first. Both local objects live until the handler has returned, and prehearing is
  // restored before the selection scope ends.
  const TSongInstrumentSelectionScope selection(*song, mInstrumentIndex);
  const TPrehearSampleFilesSuspension noPrehearing;
  return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindInstrument,
                                0, true, false);
}

bool TKorvaneInstrument::SavePreset(const TString& path) {
  TSongContext* song = OwningSongContext(*this);
  if (!song) {
    return false;
  }
  // As in LoadPreset(), the selection has to be in place before the hook runs, since only the
  // folder and file name are passed to it.
  const TSongInstrumentSelectionScope selection(*song, mInstrumentIndex);
  return WriteInstrumentFileThroughHook(ExtractDirectory(path), ExtractFileName(path));
}

TStringDeque TKorvaneInstrument::PresetComments() const { return mpGlobalProperties->CommentLines(); }

// Reads just the comments of a file without touching this instrument: the document entry is
// extracted to a private folder, parsed into a separate metadata object, and the folder is removed
// when the extraction object goes out of scope. Each failure thrown as a readable exception ends
// up as the single line returned at the end.
TStringDeque TKorvaneInstrument::PresetFileComments(const TString& path) const {
  try {
    TZipArchive archive(path);
    if (!archive.Open(TZipArchive::kModeRead)) {
      throw TReadableException(ExpandProductPlaceholders(TString(u"Failed to open the zip archive for reading")));
    }
    const int entry = archive.FindEntryNoCase(InstrumentDocumentEntryName());
    if (entry < 0) {
      throw TReadableException(
          ExpandProductPlaceholders(TString(u"Archive does not contain an instrument document.")));
    }
    // The entry was found without regard to case, so the name on disk must come from the archive:
    // an entry stored as "instrument.xml" is looked for under that spelling, not under the
    // constant's.
    const TString entryFileName = ExtractFileName(archive.EntryInfo(entry).mName);
    const TInstrumentCommentsExtraction extraction;
    if (!archive.ExtractEntry(entry, extraction.Folder().Path(), false)) {
      throw TReadableException(
          ExpandProductPlaceholders(TString(u"There was an error while extracting a zip archive.")));
    }
    archive.Close(true);
    // The two parts are joined without a separator, so the folder's path has to end with one.
    const TString extracted = extraction.Folder().Path() + entryFileName;
    const TPtr<TKorvaneInstrumentMetaData> metaData(new TKorvaneInstrumentMetaData(path));
    metaData->LoadFromXmlFile(extracted);
    return metaData->GetComments();
  } catch (const TReadableException&) {
    return {TString(u"Failed to load comments")};
  }
}

// ---- queries ---------------------------------------------------------------------------------

TString TKorvaneInstrument::GetDisplayName() const {
  const TInstrumentMidiGenerator& midi = *mpMidiGenerator;
  // A name given by the user wins. Without a name and without a MIDI output device the result is
  // the empty name itself.
  if (!mName.Value().IsEmpty() || !midi.HasOutputDevice()) {
    return mName.Value();
  }
  TString name(u"MIDI: ");
  name += midi.mDeviceName.Value();
  name += TString(u" (Cha ");
  // Channel, program and bank are stored from 0 and shown from 1, and -1 means that no program or
  // bank is set. A device "Synth" with channel 0, program 4 and bank -1 reads "MIDI: Synth (Cha 1,
  // Prg 5)".
  name += IntToString(midi.mChannel.Value() + 1);
  if (midi.mProgram.Value() != -1) {
    name += TString(u", Prg ");
    name += IntToString(midi.mProgram.Value() + 1);
  }
  if (midi.mBank.Value() != -1) {
    name += TString(u", Bank ");
    name += IntToString(midi.mBank.Value() + 1);
  }
  name += TString(u")");
  return name;
}

bool TKorvaneInstrument::IsEmpty() const {
  const TInstrumentSampleGenerator& samples = *mpSampleGenerator;
  // Chains and modulation sets exist even in a new instrument, so their counts are compared with
  // the default counts and not with zero.
  if (!mName.Value().IsEmpty() || mpPhraseGenerator->Phrases().Count() != 0 || samples.HasSampleData() ||
      samples.DeviceChains().Count() != TInstrumentSampleGenerator::DefaultDeviceChainCount() ||
      samples.ModulationSets().Count() != TInstrumentSampleGenerator::DefaultModulationSetCount() ||
      mpMidiGenerator->HasOutputDevice() || mpPluginGenerator->GetEffectivePluginDevice()) {
    return false;
  }
  // The right number of chains is not enough, because a default chain may have been edited; each
  // one has to be in its default state too.
  for (int i = 0; i < samples.DeviceChains().Count(); ++i) {
    if (!samples.DeviceChains().At(i)->IsDefault()) {
      return false;
    }
  }
  return true;
}

// Text and counters are added to, not reset. The caller sets their starting values and can collect
// over several instruments with the same variables.
void TKorvaneInstrument::ListMissingPlugins(TString& text, int& missing, int& loaded) const {
  const TInstrumentPluginGenerator& plugin = *mpPluginGenerator;
  // An instrument that plays through an alias does not count its own plugin device, neither as
  // missing nor as loaded. An alias index of -1 means there is none.
  const bool playsAlias = plugin.mAliasInstrumentIndex.Value() != -1 || plugin.mAliasFxIndices.Value().IsSet();
  if (const TAudioPluginDevice* device = plugin.PluginDevice().Node(); device && !playsAlias) {
    if (device->HasPluginInstance()) {
      ++loaded;
    } else {
      ++missing;
      // The separator goes in front of a name when text is already there, so the list reads 'A',
      // 'B' even when the first name came from an earlier call.
      if (!text.IsEmpty()) {
        text += TString(u", ");
      }
      text += TString(u"'") + device->mPluginDisplayName.Value() + TString(u"'");
    }
  }
  const TDocumentList<TSampleFilterDeviceChain>& chains = mpSampleGenerator->DeviceChains();
  for (int i = 0; i < chains.Count(); ++i) {
    ListMissingPluginsInChain(*chains.At(i), text, missing, loaded);
  }
}

void TKorvaneInstrument::ReleaseSampleFileLinks() {
  const TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    if (!samples.At(i)->IsAlias()) {
      samples.At(i)->UpdateFileLink(true);
    }
  }
}

// Looks for the first thing that could keep a preview note sounding and answers false on it: a
// phrase the note would start, a MIDI note of infinite length or a hosted plugin. True is left for
// the case that none applies.
bool TKorvaneInstrument::PreviewEndsByItself() const {
  const TInstrumentPhraseGenerator& phrases = *mpPhraseGenerator;
  switch (phrases.mPlaybackMode.EnumValue()) {
    case TInstrumentTypes::kPhrasePlaybackSelective:
      if (phrases.GetSelectedPhrase()) {
        return false;
      }
      break;
    case TInstrumentTypes::kPhrasePlaybackKeymap:
      // In keymap mode a phrase matters only if the preview note falls on a mapping; -1 says that
      // it does not.
      if (phrases.PhraseMap().FindMappingForPreviewNote() != -1) {
        return false;
      }
      break;
    default:
      break;
  }
  if (mpMidiGenerator->HasOutputDevice() &&
      mpMidiGenerator->mLength.Value() == TInstrumentMidiGenerator::kInfiniteNoteLength) {
    return false;
  }
  if (mpPluginGenerator->PlaysHostedPlugin()) {
    return false;
  }
  // C-4 at full velocity plays the keyzones' samples; none holds data before keyzones exist.
  return true;
}

void TKorvaneInstrument::GetSoundingKeys(TSoundingKeys& keys) const {
  // How a plugin or an external device responds to a key cannot be read from the document, so all
  // keys are reported as sounding.
  if (mpPluginGenerator->PlaysHostedPlugin() || mpMidiGenerator->HasOutputDevice()) {
    FillSoundingKeys(keys, 1);
    return;
  }
  const TInstrumentPhraseGenerator& phrases = *mpPhraseGenerator;
  TNoteRanges zones;
  GetKeyzoneNoteRanges(zones);
  const TInstrumentPhrase* phrase = phrases.GetSelectedPhrase();
  // A selected phrase in selective mode replaces the keyzones as the answer. With no phrase
  // selected the mode falls through, and the keyzones alone decide.
  if (phrases.mPlaybackMode.EnumValue() == TInstrumentTypes::kPhrasePlaybackSelective && phrase) {
    SoundingKeysOfPhrase(*phrase, zones, keys);
    return;
  }
  FillSoundingKeys(keys, 0);
  // Mapped keys are added to the keyzones' keys and do not replace them, so a key counts if either
  // list contains it.
  if (phrases.mPlaybackMode.EnumValue() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    TNoteRanges mappings;
    GetPhraseMappingNoteRanges(mappings);
    MarkSoundingRanges(mappings, keys);
  }
  MarkSoundingRanges(zones, keys);
}

// Collects the notes the phrase plays, then asks for each key whether at least one of them,
// transposed by the key's distance from the base note, lands in a keyzone. With plain semitone
// transposition, notes 48 and 55, base note 48 and one zone 60..71, key 52 gives 52 and 59 and
// stays silent, while key 53 gives 53 and 60 and sounds. The sounding keys are then 53..71.
void TKorvaneInstrument::SoundingKeysOfPhrase(const TInstrumentPhrase& phrase,
                                              const TNoteRanges& zones,
                                              TSoundingKeys& keys) const {
  // The notes the phrase plays in its shown, active note columns.
  std::array<bool, 120> played{};
  bool any = false;
  const int columns = std::clamp(phrase.mVisibleNoteColumns.Value(), 1, TInstrumentPhrase::kMaxNoteColumns);
  // The cast is there only to reach the list of lines; the loop reads it and must not change it.
  TObservableList<TPatternLine>& lines = const_cast<TInstrumentPhrase&>(phrase).Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const TPatternLine& line = *lines.At(i);
    // The list can hold lines beyond the phrase's current length. They are not played, so their
    // notes must not count.
    if (line.LineIndex() < 0 || line.LineIndex() >= phrase.NumberOfLines()) {
      continue;
    }
    for (int c = 0; c < columns && c < line.NoteColumnCount(); ++c) {
      const int note = line.NoteColumn(c).mNote;
      // Values from 120 up are not playable keys and would index past the end of the table.
      if (phrase.NoteColumnState(c) != TSequencerTrackTypes::kTrackStateActive || note >= 120) {
        continue;
      }
      played[static_cast<std::size_t>(note)] = true;
      any = true;
    }
  }
  // A phrase without notes is silent on all keys, so this test has to come before the shortcuts
  // that mark them all.
  if (!any) {
    FillSoundingKeys(keys, 0);
    return;
  }
  const TInstrumentPhraseTriggerOptions& options = phrase.TriggerOptions();
  if (phrase.InstrumentColumnIsVisible() ||
      options.mKeyTracking.EnumValue() != TInstrumentTypes::kPhraseKeyTrackingTranspose) {
    // Here a key's effect no longer follows from transposing the notes into this instrument's
    // zones, so all keys are taken as sounding.
    FillSoundingKeys(keys, 1);
    return;
  }
  FillSoundingKeys(keys, 0);
  for (const auto& [low, high] : zones) {
    // Targets are clamped to 0..119 further down, so a zone over that whole span catches each of
    // them and the search can be skipped. Zones of 0..47 and 48..119 get here as well, because
    // they arrive already joined.
    if (low <= 0 && high >= 119) {
      FillSoundingKeys(keys, 1);
      return;
    }
  }
  const TNoteScale scale{mpGlobalProperties->mScale.EnumValue(), mpGlobalProperties->mScaleKey.EnumValue()};
  // Whether a played note lies in a keyzone, per played note: -1 not asked yet.
  std::array<int8_t, 120> inZone;
  inZone.fill(-1);
  for (int key = 0; key < 120; ++key) {
    const int transposition = key - options.mBaseNote.Value();
    // The loop ends at the first note that makes the key sound. Until then each miss writes 0
    // again, and the next played note is tried.
    for (int note = 0; note < 120 && !keys[static_cast<std::size_t>(key)]; ++note) {
      if (!played[static_cast<std::size_t>(note)]) {
        continue;
      }
      // Notes pushed past either end count as the end key: 115 moved up by 12 semitones is 127 and
      // is tested as 119. The clamp also keeps the lookup inside its table.
      const int target = std::clamp(TransposeNoteInScale(scale, note, transposition), 0, 119);
      // Many pairs of key and note share a target, so the search through the zones runs at most
      // once per target and its result is reused.
      int8_t& known = inZone[static_cast<std::size_t>(target)];
      if (known < 0) {
        known = 0;
        for (const auto& [low, high] : zones) {
          if (target >= low && target <= high) {
            known = 1;
            break;
          }
        }
      }
      keys[static_cast<std::size_t>(key)] = static_cast<uint8_t>(known);
    }
  }
}

void TKorvaneInstrument::GetKeyzoneNoteRanges(TNoteRanges& ranges) const {
  ranges.clear();
  for (const TPtr<TSampleSplitMapping>& zone : mpSampleGenerator->SplitMap().NoteOnKeyzones()) {
    const TNoteRange range = NoteRangeOfBounds(zone->mNoteStart.Value(), zone->mNoteEnd.Value());
    // Samples layered over the same keys give equal ranges, of which one is enough. Only exact
    // repeats are dropped; overlapping ranges remain.
    if (std::find(ranges.begin(), ranges.end(), range) == ranges.end()) {
      ranges.push_back(range);
    }
  }
  SortAndJoinTouchingRanges(ranges);
}

void TKorvaneInstrument::GetPhraseMappingNoteRanges(TNoteRanges& ranges) const {
  ranges.clear();
  const TDocumentList<TInstrumentPhraseMapping>& mappings = mpPhraseGenerator->PhraseMap().Mappings();
  for (int i = 0; i < mappings.Count(); ++i) {
    // Repeats are kept here, which does no harm to GetSoundingKeys(), as marking a key twice
    // changes nothing.
    ranges.push_back(NoteRangeOfBounds(mappings.At(i)->mNoteRangeStart.Value(), mappings.At(i)->mNoteRangeEnd.Value()));
  }
  SortAndJoinTouchingRanges(ranges);
}

// ---- operations ------------------------------------------------------------------------------

void TKorvaneInstrument::CopyFrom(TKorvaneInstrument& source) {
  if (&source == this) {
    return;
  }
  const TQueueFlushHold hold(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy Instrument")), 0.0f);
  try {
    // The order matters. The source's samples need their files before the XML is written, and the
    // temporary file references can be taken over only once loading has created the samples here.
    // The source is not const because this step may change its samples.
    source.SaveSampleDataToTemporaryFiles();
    std::vector<uint8_t> bytes;
    source.SaveToXmlMemory(bytes, kSaveAllMembers);
    LoadFromXmlMemory(bytes.data(), bytes.size());
    TakeTemporarySampleFiles();
    // The loaded data brings the source's MIDI mappings along. Left in place, one controller would
    // move the parameters of both instruments.
    RemoveMidiMappings();
  } catch (const TReadableException& exception) {
    // A failure ends as a status message and is not passed on, so callers get no sign of it
    // through the call itself.
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy an instrument (%s)."), exception.Message()),
                      kInstrumentErrorSeverity);
  }
}

void TKorvaneInstrument::RemoveMidiMappings() {
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    mpGlobalProperties->GetMacro(index)->RemoveMidiMapping();
  }
  TInstrumentSampleGenerator& samples = *mpSampleGenerator;
  for (int i = 0; i < samples.DeviceChains().Count(); ++i) {
    samples.DeviceChains().At(i)->RemoveParameterMidiMappings();
  }
}

void TKorvaneInstrument::SaveSampleDataToTemporaryFiles() {
  TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    TSample* sample = samples.At(i);
    // Aliases are left out and so get no file of their own.
    if (!sample->IsAlias()) {
      sample->EnsureBackedByFile(false);
    }
  }
}

std::vector<TString> TKorvaneInstrument::TakeTemporarySampleFiles() {
  std::vector<TString> paths;
  TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    TString path = samples.At(i)->TakeTempFileReference();
    // Samples without such a reference are skipped, so the list can be shorter than the sample
    // list and its positions are not sample indices.
    if (!path.IsEmpty()) {
      paths.push_back(path);
    }
  }
  return paths;
}

void TKorvaneInstrument::SetLegacySplitMap(const int (&table)[kLegacySplitMapSize]) {
  // The list starts out empty, so the elements must exist before they are set by index. Later
  // calls find it long enough and just overwrite the values.
  while (mLegacySplitMap.Count() < kLegacySplitMapSize) {
    mLegacySplitMap.Append(0);
  }
  for (int i = 0; i < kLegacySplitMapSize; ++i) {
    mLegacySplitMap.At(i)->SetValue(table[i]);
  }
}

void TKorvaneInstrument::UpdateActiveGeneratorTab() {
  // The order is a ranking: a plugin goes before a MIDI device, and the samples tab is the
  // fallback. An instrument with both a plugin and a MIDI device opens on the plugin.
  if (mpPluginGenerator->GetEffectivePluginDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorPlugin);
  } else if (mpMidiGenerator->HasOutputDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorExtMidi);
  } else {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorSamples);
  }
}

// ---- what the phrases ask of their instrument

static_assert(TPhraseInstrumentContext::kKeyCount == TSampleSplitMap::kKeyCount);

void TKorvaneInstrument::ShiftPhraseMappings(const TRange<int>& range, int delta) {
  mpGlobalProperties->ShiftPhraseMappings(range, delta);
}

void TKorvaneInstrument::RemovePhraseMappings(int phraseIndex) {
  mpGlobalProperties->RemovePhraseMappings(phraseIndex);
}

// Swaps only mappings whose target chain is the phrase script; the two numbers are positions in
// that chain.
void TKorvaneInstrument::SwapPhraseScriptMappings(int first, int second) {
  mpGlobalProperties->SwapChainMappings(TInstrumentParameterMapping::kTargetChainPhraseScript, first, second);
}

// The table goes straight through because the assertion above ties both key counts together; if
// they differed, the array types would not match.
void TKorvaneInstrument::GetNoteOnKeyTable(int (&table)[kKeyCount]) const {
  mpSampleGenerator->SplitMap().GetNoteOnKeyTable(table);
}

std::vector<int> TKorvaneInstrument::GetNoteOnSampleIndices(int note, int velocity) const {
  return mpSampleGenerator->SplitMap().GetNoteOnSampleIndices(note, velocity);
}

int TKorvaneInstrument::SampleCount() const { return mpSampleGenerator->Samples().Count(); }

TPhraseSampleZone TKorvaneInstrument::SampleZone(int sampleIndex) const {
  // The index must lie within 0 to SampleCount() - 1, as no check is made here. The bounds are
  // returned as stored, not ordered or clamped as in GetKeyzoneNoteRanges().
  const TSampleSplitMapping& zone = mpSampleGenerator->Samples().At(sampleIndex)->Mapping();
  return {zone.mBaseNote.Value(), zone.mNoteStart.Value(), zone.mNoteEnd.Value()};
}
