// TFileHandler::LoadFile: a file into the current song by its kind, through the readers of the
// document files, the sample reads, the theme import, the readers of older and foreign formats
// (filled by their own modules) and the scripting tools' import hooks.

#include "views/files/FileHandler.h"

#include "base/core/WeakPtr.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/system/Clock.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/xml/XmlFileInfo.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/LoadedPresets.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/PartFiles.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/SongFiles.h"
#include "formats/documents/WavImportPrefs.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "gui/skin/SkinColors.h"
#include "model/song/KorvaneSong.h"
#include "views/prefs/ThemeBrowserView.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <array>
#include <atomic>

namespace {

// Routes one file into the current song: LoadFile finds its kind, either given by the caller or
// detected by trying the kinds in a fixed order, then passes it to the loader for that kind. Older
// and foreign formats go through a table of reader functions that other modules fill, tool formats
// go through import hooks, and the rest go to the document readers directly. The reader table, the
// dialog opener and the skin hooks are process-wide, so they have to be set before a load that
// needs them. Import options live in working copies that are refilled from the preferences unless
// the caller says they were already chosen. Sample files take the longest path, which prepares a
// target sample, names it, starts the read and may wait for it to begin.
std::array<std::atomic<TFileHandler::TFormatReaderFunction>, TFileHandler::kFormatReaderCount> gFormatReaders{};
std::atomic<TFileHandler::TImportDialogOpener> gImportDialogOpener{nullptr};
TFileHandler::TSkinImport gSkinImport;

// A load names the song's open undo step once; a load of the same name within 2000 ms
// continues it.
constexpr float kLoadManeuverMergeMilliseconds = 2000.0f;
// How long a load waits for a started sample read to create its buffer.
constexpr float kReadingStartWaitMilliseconds = 2000.0f;
// A song already holding this many instruments gets no further spare one.
constexpr int kMaximumInstrumentCount = 255;

// Named as mergeable: a load of the same name within the interval continues the last step.
void NameLoadStep(TKorvaneSong& song, const char16_t* text, const TString& fileName) {
  // Only the GUI thread names undo steps; on other threads the load runs without touching the step
  // name.
  if (CurrentThreadRole() == kThreadRoleGui) {
    song.SetManeuverName(ExpandProductPlaceholders(FormatWithString(TString(text), fileName)), true,
                         kLoadManeuverMergeMilliseconds);
  }
}

// A mergeable name that continues nothing starts a fresh step of no owner, which the caller's
// scope would leave open: the load ends it, as the caller's scope would have ended its own.
class TLoadManeuverEnd {
public:
  // Must be constructed before the load names its step, because it records whether the caller had
  // an owned step open at that moment. A null song gives false, and the destructor then does
  // nothing.
  explicit TLoadManeuverEnd(TKorvaneSong* song)
      : mSong(song), mCallerOwned(song && song->IsManeuverOpen() && song->ManeuverOwnerToken()) {}
  ~TLoadManeuverEnd() {
    TDocumentRoot* song = mSong.Get();
    // Acts only if an owned step was open at the start and the open one now has no owner, which
    // means the load's name started a fresh step. If the caller's own step is still open, its
    // owner token is set and it is left for the caller to end.
    if (mCallerOwned && song && song->IsManeuverOpen() && !song->ManeuverOwnerToken()) {
      song->EndManeuver();
    }
  }
  TLoadManeuverEnd(const TLoadManeuverEnd&) = delete;
  TLoadManeuverEnd& operator=(const TLoadManeuverEnd&) = delete;

private:
  // Held weakly because a song load can replace the current song before the destructor runs.
  TWeakPtr<TDocumentRoot> mSong;
  bool mCallerOwned;
};

// The result and `handled` answer different questions. False with `handled` true means that a
// reader ran and reported failure; false with `handled` false means that none is installed, and
// only then do the callers show the unsupported file box.
bool RunFormatReader(TFileHandler::TFormatReader reader, const TDirectory& folder, const TString& fileName, int type,
                     bool intoTrackChain, bool& handled) {
  // Loaded once into a local, so the null test and the call use the same pointer even if another
  // thread changes the table in between. The acquire pairs with the release store in
  // SetFormatReader.
  const TFileHandler::TFormatReaderFunction function = gFormatReaders[reader].load(std::memory_order_acquire);
  handled = function != nullptr;
  return function && function(folder, fileName, type, intoTrackChain);
}

// False means that no opener is installed or that the opener did not take the file. Callers then
// go on and import without a dialog.
bool OpenImportDialog(TFileHandler::TImportDialog dialog, const TDirectory& folder, const TString& fileName,
                      bool intoTrackChain, const TEditorDoors& doors) {
  const TFileHandler::TImportDialogOpener opener = gImportDialogOpener.load(std::memory_order_acquire);
  return opener && opener(dialog, folder, fileName, intoTrackChain, doors);
}

// The box names the file below its type: of many files dropped at once only some may be of
// no type the product reads, and a file without an extension has no type to tell it by.
void ShowUnsupportedFileType(const TDirectory& folder, const TString& fileName) {
  TString text = FormatWithStrings2(TString(u"%s can't load files of type %s."), TString(u"Korvane Lumbo"),
                                    ExtractFileExtension(fileName));
  text += u"\n\n'";
  text += folder.Path();
  text += fileName;
  text += u"'";
  ShowErrorMessage(text, TString(u"Unsupported File Type"));
}

// Appends a spare instrument after the selected one when it is the last (a stand-alone song
// keeps one empty instrument at its end); never in plug-in mode.
void AppendSpareInstrument(TKorvaneSong& song) {
  if (TFileHandler::IsPluginMode()) {
    return;
  }
  const int count = song.Instruments().Count();
  // With 3 instruments and index 2 selected, a new one is inserted at index 3. With index 1
  // selected nothing is added, since an instrument already follows the selected one.
  if (count < kMaximumInstrumentCount && song.mSelectedInstrumentIndex.Value() == count - 1) {
    song.InsertInstrument(count);
  }
}

// The sample's values that a load replaces: before and after it, each tells its observers.
void NotifyLoadedSampleValues(TSample& sample) {
  for (TObservable* value : std::initializer_list<TObservable*>{
           &sample.mBeatSyncIsActive, &sample.mBeatSyncMode, &sample.mBeatSyncLines, &sample.mLoopMode,
           &sample.mLoopRelease, &sample.mLoopStart, &sample.mLoopEnd}) {
    // No value is changed here; observers just get the will-change and did-change pair, in that
    // order, for one value before the next.
    value->Notify(TObservable::kWillChange);
    value->Notify(TObservable::kDidChange);
  }
}

// Removes from the end, so three markers go in the order 2, 1, 0 and no remaining marker changes
// its index. An empty list is left alone.
void RemoveAllSliceMarkers(TSample& sample) {
  TSampleSliceMarkerList& markers = sample.SliceMarkers();
  while (markers.Count() > 0) {
    markers.RemoveAt(markers.Count() - 1);
  }
}

}  // namespace

// An index outside the table is ignored without a message. Storing null takes a reader out again,
// after which its files are reported as unsupported.
void TFileHandler::SetFormatReader(TFormatReader reader, TFormatReaderFunction function) {
  if (reader >= 0 && reader < kFormatReaderCount) {
    gFormatReaders[reader].store(function, std::memory_order_release);
  }
}

// With null stored, loads that ask for options go on with the defaults from the preferences.
void TFileHandler::SetImportDialogOpener(TImportDialogOpener opener) {
  gImportDialogOpener.store(opener, std::memory_order_release);
}

// ImportTheme tests each hook before calling it, so a partly filled set is accepted, but without
// both the type name and the colour loader every theme is refused there.
void TFileHandler::SetSkinImport(const TSkinImport& skin) { gSkinImport = skin; }

void TFileHandler::InstallSkinImport() {
  SetSkinImport({[] {
                   // Looked up on each call rather than when the hook is installed, so installing
                   // does not need the skin colours to exist yet.
                   const TSkinColors* colours = TSkinColors::Instance();
                   return colours ? colours->DocumentTypeName() : TString();
                 },
                 &LoadThemeIntoSkin, &RefreshSkinInAllWindows});
}

// Overwrites the working options of the groups asked for and leaves the others as they are.
// Callers skip this for kChosenOptions, where the working copies already hold the options to use.
// Without a preferences instance the working options stay unchanged.
void TFileHandler::ResetWorkingOptionsFromDefaults(bool samples, bool deviceChain, bool midi) {
  const TKorvaneSongViewsPrefs* prefs = TKorvaneSongViewsPrefs::Instance();
  if (!prefs) {
    return;
  }
  if (samples) {
    *mpWavImportPrefs = prefs->WavImportPrefs();
    *mpRawImportPrefs = prefs->RawImportPrefs();
  }
  if (deviceChain) {
    *mpDeviceChainImportPrefs = prefs->DeviceChainImportPrefs();
  }
  if (midi) {
    *mpMidiImportPrefs = prefs->MidiImportPrefs();
  }
}

// Runs the import hook registered for this kind and file name, reporting progress and outcome in
// the status line. Without a hook it returns false silently.
bool TFileHandler::ImportThroughHook(int kind, const TDirectory& folder, const TString& fileName) {
  const std::function<bool(const TString& path)> import = ImportHookFor(kind, fileName);
  if (!import) {
    return false;
  }
  TString path = folder.Path();
  path += fileName;
  ShowStatusMessage(FormatWithString(TString(u"Importing '%s'..."), fileName), 0);
  try {
    const bool imported = import(path);
    if (kind == kFileKindSong) {
      // The tool filled the current song, or began to: it becomes the loaded song either way.
      TKorvaneSong* song = TKorvaneSong::Instance();
      ActivateLoadedSong(TPtr<TKorvaneSong>(song), folder, fileName, true);
    }
    ShowStatusMessage(FormatWithString(TString(imported ? u"'%s' was successfully loaded." : u"'%s' failed to load!"),
                                       fileName),
                      0);
    // The hook's own result is returned, even for a song that was activated after the hook
    // reported failure.
    return imported;
  } catch (const TReadableException& exception) {
    // Only readable exceptions are turned into a status message; other types pass on to the
    // caller.
    ShowStatusMessage(exception.Message(), 2);
    return false;
  }
}

// Dispatches on the number from DetectSongFileType: 0 to 2 and 4 use the reader table, 5 the
// document reader and 6 an import hook, while 3 is refused with an explanation. From LoadFile, -1
// arrives only when the caller asked for a song explicitly, because automatic detection skips to
// the next kind.
bool TFileHandler::LoadSong(const TDirectory& folder, const TString& fileName, int songFileType) {
  bool handled = false;
  switch (songFileType) {
    case 0:
    case 1:
    case 2: {
      const bool loaded = RunFormatReader(kReaderModuleSong, folder, fileName, songFileType, false, handled);
      // The box appears only when no reader is installed. A reader that ran and failed returns
      // false here with no further message from this method.
      if (!handled) {
        ShowUnsupportedFileType(folder, fileName);
      }
      return loaded;
    }
    case 3:
      ShowStatusMessage(ExpandProductPlaceholders(TString(
                            u"Sorry, all Gildenharp and Korvane songs made with versions < 1.1, can no longer be "
                            u"imported in this version of $MProductString.\n\nPlease download Korvane 1.11 from "
                            u"$MProductHomeURL to convert (load and save) them into a newer format that's readable "
                            u"by this version.")),
                        2);
      // Reported as an error: nothing was loaded.
      return false;
    case 4: {
      const bool loaded = RunFormatReader(kReaderOldSong, folder, fileName, songFileType, false, handled);
      if (!handled) {
        ShowUnsupportedFileType(folder, fileName);
      }
      return loaded;
    }
    case 5:
      return LoadSongFile(folder, fileName);
    case 6:
      return ImportThroughHook(kFileKindSong, folder, fileName);
    case -1:
      ShowStatusMessage(UnknownSongFileText(fileName), 2);
      return false;
    default:
      ShowStatusMessage(TString(u"File loading error: The file is either not a known song file or is corrupt."), 2);
      return false;
  }
}

// Works like LoadSong with its own numbering: 0 and 2 pick different entries of the reader table,
// 3 is the document format and 4 an import hook. LoadFile has already named the undo step and
// added the spare instrument by the time this runs.
bool TFileHandler::LoadInstrument(const TDirectory& folder, const TString& fileName, int instrumentFileType) {
  bool handled = false;
  switch (instrumentFileType) {
    case 0:
    case 2: {
      const bool loaded =
          RunFormatReader(instrumentFileType == 0 ? kReaderXiInstrument : kReaderOldInstrument, folder, fileName,
                          instrumentFileType, false, handled);
      if (!handled) {
        ShowUnsupportedFileType(folder, fileName);
      }
      return loaded;
    }
    case 1:
      ShowStatusMessage(ExpandProductPlaceholders(TString(
                            u"Sorry, old Gildenharp and Korvane < V1.0 instruments can no longer be imported.\nPlease "
                            u"download Korvane V1.11 from $MProductHomeURL to convert (load and save) them into a "
                            u"newer format.")),
                        2);
      return false;
    case 3: {
      TKorvaneSong* song = TKorvaneSong::Instance();
      // Without a current song there is nothing to load into, so the result is false and no
      // message is shown.
      return song && LoadInstrumentFile(*song, folder, fileName);
    }
    case 4:
      return ImportThroughHook(kFileKindInstrument, folder, fileName);
    case -1:
      ShowStatusMessage(TString(u"Unknown instrument type!"), 2);
      return false;
    default:
      ShowStatusMessage(
          TString(u"File loading error: The file is either not a known instrument file or is corrupt."), 2);
      return false;
  }
}

// Accepts a file only if its XML root element has the name the skin gives for its colour document,
// then loads the colours and refreshes the skin.
bool TFileHandler::ImportTheme(const TDirectory& folder, const TString& fileName) {
  TString path = folder.Path();
  path += fileName;
  TString rootName;
  int version = 0;
  TString error;
  const bool read = ReadXmlFileInfo(path, rootName, version, error);
  // The tests short-circuit from left to right, so neither hook is called unless it is set and the
  // file could be read as XML.
  if (read && gSkinImport.mColorsTypeName && gSkinImport.mLoadColors && rootName == gSkinImport.mColorsTypeName()) {
    try {
      gSkinImport.mLoadColors(path);
      if (gSkinImport.mRefreshSkin) {
        gSkinImport.mRefreshSkin();
      }
      ShowStatusMessage(TString(u"Successfully imported."), 0);
      return true;
    } catch (const TReadableException& exception) {
      ShowStatusMessage(exception.Message(), 2);
      if (gSkinImport.mRefreshSkin) {
        // Refreshed after a failure too, so that the windows match the colours in case some were
        // replaced before the exception.
        gSkinImport.mRefreshSkin();
      }
      return false;
    }
  }
  // Unreadable XML, another root element and missing hooks all end here with the same message.
  ShowStatusMessage(
      ExpandProductPlaceholders(
          TString(u"The given file is not a valid $MProductString color theme file. Import failed.")),
      2);
  return false;
}

// With `kind` at -1 the kind is detected; otherwise only that kind's branch is tried, even if its
// detector does not recognise the file. True can also mean that an import dialog took the file
// over, in which case this call has imported nothing itself.
bool TFileHandler::LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode,
                            bool asynchronous, bool intoTrackChain) {
  TString path = folder.Path();
  path += fileName;
  // An entry inside a document archive is not a file on disk, so it is let through by its path.
  // Otherwise a missing file returns false without a message.
  if (!FileExists(path) && !IsPathInsideDocumentArchive(path)) {
    return false;
  }
  // Refused before any detector opens it (whose failure every reader would call a broken file):
  // the box says what the log says.
  if (IsSpecialFile(path)) {
    ShowStatusMessage(NoRegularFileText(path), 2);
    return false;
  }
  TKorvaneSong* song = TKorvaneSong::Instance();
  const TLoadMemoryHandBack handBack;
  // Created before any branch names an undo step, so it sees the caller's step as it was. Its
  // destructor runs on each return below.
  const TLoadManeuverEnd maneuverEnd(song);
  // A given kind matches whatever the detector said, so a MIDI request with type -1 still enters
  // the MIDI branch. With `kind` at -1, a branch is entered only if its detector found something.
  const auto isKind = [kind](int own, int detected) { return kind == own || (kind == -1 && detected != -1); };

  // Each detector runs only for its own kind or in automatic mode. In automatic mode the first
  // match wins, so the order of these branches decides what a file counts as when several
  // detectors would accept it.
  const int songType = kind == kFileKindSong || kind == -1 ? DetectSongFileType(folder, fileName) : -1;
  if (isKind(kFileKindSong, songType)) {
    return LoadSong(folder, fileName, songType);
  }
  const int midiType = kind == kFileKindMidi || kind == -1 ? DetectMidiFileType(folder, fileName) : -1;
  if (isKind(kFileKindMidi, midiType)) {
    // The dialog is offered only for MIDI type 0. If it does not take the file, the code below
    // imports at once with the default options, since the mode is still not kChosenOptions.
    if (optionsMode == kAskForOptions && midiType == 0 &&
        OpenImportDialog(kMidiImportDialog, folder, fileName, false, mDoors)) {
      return true;
    }
    if (optionsMode != kChosenOptions) {
      ResetWorkingOptionsFromDefaults(false, false, true);
    }
    bool handled = false;
    const bool imported = RunFormatReader(kReaderMidiFile, folder, fileName, midiType, false, handled);
    if (!handled) {
      ShowUnsupportedFileType(folder, fileName);
    }
    return imported;
  }
  const int instrumentType =
      kind == kFileKindInstrument || kind == -1 ? DetectInstrumentFileType(folder, fileName) : -1;
  if (isKind(kFileKindInstrument, instrumentType)) {
    if (song) {
      // Named before the spare instrument is inserted, so that the insertion falls under the
      // load's step.
      NameLoadStep(*song, u"Load Instrument '%s'", fileName);
      AppendSpareInstrument(*song);
    }
    return LoadInstrument(folder, fileName, instrumentType);
  }
  // This kind has no content detector here and is recognised by matching the file name against its
  // extension patterns.
  const TStringDeque multiSamplePatterns = FileExtensionsOfKind(kFileKindMultiSample);
  if (kind == kFileKindMultiSample || (kind == -1 && MatchesFilePatterns(fileName, multiSamplePatterns))) {
    if (song) {
      NameLoadStep(*song, u"Load multi-Sample file '%s'", fileName);
    }
    bool handled = false;
    const bool loaded = RunFormatReader(kReaderMultiSample, folder, fileName, 0, false, handled);
    if (!handled) {
      ShowUnsupportedFileType(folder, fileName);
    }
    return loaded;
  }
  const int chainType = kind == kFileKindEffectChain || kind == -1 ? DetectDeviceChainFileType(folder, fileName) : -1;
  if (isKind(kFileKindEffectChain, chainType)) {
    if (optionsMode == kAskForOptions &&
        OpenImportDialog(kDeviceChainImportDialog, folder, fileName, intoTrackChain, mDoors)) {
      return true;
    }
    if (optionsMode != kChosenOptions) {
      ResetWorkingOptionsFromDefaults(false, true, false);
    }
    if (song) {
      NameLoadStep(*song, u"Load DSP Chain '%s'", fileName);
    }
    // Has to follow the reset above, or a load with default options would pass on the replace
    // setting left by an earlier import.
    SetReplaceExistingDevicesOnChainLoad(mpDeviceChainImportPrefs->mReplaceExistingDevices.Value());
    // The numbering is specific to chains: the hook is 2 here, but 1 for presets, modulation sets
    // and phrases. An explicitly requested chain that was not recognised has type -1 and fails
    // without a message.
    switch (chainType) {
      case 2:
        return ImportThroughHook(kFileKindEffectChain, folder, fileName);
      case 1:
        return LoadDeviceChainFile(folder, fileName, intoTrackChain);
      case 0: {
        bool handled = false;
        const bool loaded = RunFormatReader(kReaderOldDeviceChain, folder, fileName, 0, intoTrackChain, handled);
        if (!handled) {
          ShowUnsupportedFileType(folder, fileName);
        }
        return loaded;
      }
      default:
        return false;
    }
  }
  const int presetType =
      kind == kFileKindEffectPreset || kind == -1 ? DetectDevicePresetFileType(folder, fileName) : -1;
  if (isKind(kFileKindEffectPreset, presetType)) {
    // Type -1 is possible only when the preset kind was asked for explicitly, and it returns
    // false.
    return presetType == 1   ? ImportThroughHook(kFileKindEffectPreset, folder, fileName)
           : presetType == 0 ? LoadEffectPresetFile(folder, fileName, intoTrackChain)
                             : false;
  }
  const int setType = kind == kFileKindModulationSet || kind == -1 ? DetectModulationSetFileType(folder, fileName) : -1;
  if (isKind(kFileKindModulationSet, setType)) {
    if (song) {
      NameLoadStep(*song, u"Load Modulation Set '%s'", fileName);
    }
    return setType == 1   ? ImportThroughHook(kFileKindModulationSet, folder, fileName)
           : setType == 0 ? LoadModulationSetFile(folder, fileName)
                          : false;
  }
  const int phraseType = kind == kFileKindPhrase || kind == -1 ? DetectPhraseFileType(folder, fileName) : -1;
  if (isKind(kFileKindPhrase, phraseType)) {
    if (song) {
      NameLoadStep(*song, u"Load Phrase '%s'", fileName);
    }
    return phraseType == 1   ? ImportThroughHook(kFileKindPhrase, folder, fileName)
           : phraseType == 0 ? LoadPhraseFile(folder, fileName)
                             : false;
  }
  const int themeType = kind == kFileKindSkin || kind == -1 ? DetectThemeFileType(folder, fileName) : -1;
  if (isKind(kFileKindSkin, themeType)) {
    // Any type other than 1 goes to ImportTheme, including an unrecognised file requested as a
    // theme, since that method checks the root element itself and reports a mismatch.
    return themeType == 1 ? ImportThroughHook(kFileKindSkin, folder, fileName) : ImportTheme(folder, fileName);
  }
  // Detected, only audio files and the import hooks' names are samples; headerless raw data is
  // read only when asked for as a sample (any other name would read as raw data).
  const int sampleType = DetectSampleFileType(fileName);
  if (kind == kFileKindSample || (kind == -1 && (sampleType == 0 || sampleType == 2))) {
    return LoadSampleFileByKind(folder, fileName, optionsMode, asynchronous);
  }
  // Reached when automatic detection matched nothing, or when `kind` is a value that no branch
  // above handles.
  ShowUnsupportedFileType(folder, fileName);
  return false;
}

// Picks or creates the target sample, settles the import options, renames the sample and possibly
// its instrument, then starts the read. Hook formats leave before any of this, so the tool alone
// decides where its data goes.
bool TFileHandler::LoadSampleFileByKind(const TDirectory& folder, const TString& fileName, int optionsMode,
                                        bool asynchronous) {
  const int sampleType = DetectSampleFileType(fileName);
  if (sampleType == 2) {
    return ImportThroughHook(kFileKindSample, folder, fileName);
  }
  TKorvaneSong* song = TKorvaneSong::Instance();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (!song || !instrument) {
    // The plug-in's song always holds its instrument.
    return false;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  TSample* target = song->GetSelectedSample();
  // If the first sample is sliced, it becomes the target whatever sample is selected, and its
  // markers are removed first. The null test covers an instrument without samples.
  if (TSample* first = generator.Samples().At(0); first && first->IsSliced()) {
    song->SetManeuverName(TString(u"Delete All Markers"), kLoadManeuverMergeMilliseconds);
    RemoveAllSliceMarkers(*first);
    target = first;
  }
  if (!target) {
    song->SetManeuverName(TString(u"Insert Sample"), kLoadManeuverMergeMilliseconds);
    // Inserted at the end and then selected. In an empty instrument it goes in at index 0, and the
    // count read again afterwards is 1, so index 0 is selected.
    target = generator.InsertSample(generator.Samples().Count());
    generator.SelectSample(generator.Samples().Count() - 1);
  }
  if (!target) {
    return false;
  }
  NameLoadStep(*song, u"Load Sample '%s'", fileName);
  if (optionsMode == kAskForOptions) {
    // Type 0 opens the audio file dialog and type 1 the raw data dialog. Any other type cannot be
    // asked about and fails without a message.
    if (sampleType == 0 || sampleType == 1) {
      if (OpenImportDialog(sampleType == 0 ? kWavImportDialog : kRawImportDialog, folder, fileName, false,
                           mDoors)) {
        return true;
      }
    } else {
      return false;
    }
  }
  if (optionsMode != kChosenOptions) {
    ResetWorkingOptionsFromDefaults(true, false, false);
  }
  NameLoadStep(*song, u"Load Sample '%s'", fileName);
  AppendSpareInstrument(*song);
  NotifyLoadedSampleValues(*target);
  target->EnsureBackedByFile(true);
  TString path = folder.Path();
  path += fileName;
  target->SetFileReference(path, false);
  // Taken before the sample is renamed, because the instrument's name is compared with it further
  // down.
  const TString oldName = target->mName.Value();
  const TString baseName = ExtractFileBaseName(fileName);
  if (IsPathInsideDocumentArchive(path)) {
    // In an archive the display name stands in parentheses: for "Sample 03 (Kick)" the pair is at
    // 10 and 15, which gives "Kick". Taking the first opening and the last closing one keeps inner
    // pairs, so "Sample 03 (Kick (dry))" gives "Kick (dry)". Without a proper pair the whole base
    // name is used.
    const int open = baseName.FindChar(u'(');
    const int close = baseName.FindChar(u')', baseName.Length() - 1, true);
    const TString name = open >= 0 && close > open ? baseName.SubString(open + 1, close) : baseName;
    target->mName = name;
    target->SetSelectedPreset(name, TString());
  } else {
    target->mName = baseName;
    RememberLoadedPreset(*target, folder, fileName);
  }
  // The instrument follows the sample's name if it has none, or if it holds just this sample,
  // shared its old name and has no plug-in device. Loading "Snare.wav" over "Kick" in an
  // instrument called "Kick" renames it to "Snare"; one called "Drums" keeps its name.
  const bool renameInstrument =
      instrument->mName.Value().IsEmpty() ||
      (generator.Samples().Count() == 1 && instrument->mName.Value() == oldName &&
       !instrument->PluginGenerator().GetEffectivePluginDevice());
  if (renameInstrument) {
    instrument->mName = target->mName.Value();
  }
  // Markers belong to the audio being replaced. For a sliced first sample they are already gone
  // and this does nothing.
  RemoveAllSliceMarkers(*target);
  // Must be cleared before the read starts. A value left by an earlier read would end the wait
  // below at once.
  mpCounters->mReadingStarted.store(0, std::memory_order_release);
  if (!LoadSample(folder, fileName, *target, asynchronous)) {
    return false;
  }
  if (asynchronous) {
    // The read signals once its buffer exists; a read that ended before that failed.
    TStopwatch wait;
    wait.Restart();
    // Blocks the calling thread, polling about once per millisecond, until the read has started,
    // has ended or has used up the time limit.
    while (mpCounters->mReadingStarted.load(std::memory_order_acquire) == 0) {
      if (!IsLoadingSample()) {
        // Checked a second time because the read may have signalled and finished between the
        // loop's test and the test above. Without it, a very short successful read would count as
        // failed.
        if (mpCounters->mReadingStarted.load(std::memory_order_acquire) == 0) {
          return false;
        }
        break;
      }
      // Running out of time is not a failure: it is logged, and the method goes on to return true
      // while the read may still be running.
      if (wait.ElapsedMilliseconds() > kReadingStartWaitMilliseconds) {
        if (const TPtr<TLog> log = TLog::Instance()) {
          log->PrintText("File Im/Export", "Timeout while waiting for the sample loading thread to start");
        }
        break;
      }
      Sleep(1);
    }
  }
  // Second half of the pair begun before the load, so observers see the values that now apply. For
  // an asynchronous load the audio itself may still be arriving.
  NotifyLoadedSampleValues(*target);
  // Done last, so that the changes made above do not leave the newly loaded preset marked as
  // modified.
  target->ClearPresetModified();
  return true;
}
