/*
 * Saves and loads single parts of the song's selected instrument or track: device chains, effect
 * presets, modulation sets and phrases. The saves share one routine that writes XML to a temporary
 * file and then moves it into place. The loads ask for confirmation, read the file into an object
 * outside the song and only then change the song, so a file that can't be parsed leaves it
 * untouched. Failures travel as TReadableException to the public function, which shows a message
 * and returns false.
 */
#include "formats/documents/PartFiles.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"
#include "document/XmlDocument.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/DocumentFileErrors.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/documents/FileKind.h"
#include "formats/documents/LoadedPresets.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "model/phrase/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <atomic>
#include <vector>

namespace {

// Read anew by each chain load, so a change counts from the next loaded chain on. Until it is set,
// loaded chains replace.
std::atomic<bool> gReplaceExistingDevices{true};

// The first text needs a "%s" for the final path. The second is shown without an argument and only
// has its product placeholders expanded.
struct TPlainXmlTexts {
  const char16_t* mProgress;
  const char16_t* mSuccess;
};

const TPlainXmlTexts kChainFileTexts = {u"Saving DSP Chain '%s' ...", u"DSP Chain was successfully saved."};
const TPlainXmlTexts kModulationSetFileTexts = {u"Saving Modulation Set '%s' ...",
                                                u"Modulation Set was successfully saved."};
const TPlainXmlTexts kPhraseFileTexts = {u"Saving Phrase '%s' ...", u"Phrase was successfully saved."};

// The plain XML save: the document goes to a temporary file beside the final one, which
// replaces the final file only once it is complete.
bool SavePlainXmlDocument(TDocumentNode& document, const TDirectory& folder, const TString& fileName, TFileKind kind,
                          const TPlainXmlTexts& texts) {
  // Checked first, so that a refused folder ends the save before any file is created.
  if (!CanSaveIntoDirectory(folder)) {
    return false;
  }
  const TString finalPath = FinalDocumentPath(folder, fileName, kind);
  // The suffix goes behind the whole final path, which keeps both files in one folder:
  // "/home/me/Lead.xkvt" is written as "/home/me/Lead.xkvt.tmp". The later move then stays within
  // that folder.
  TString writePath = finalPath;
  writePath += u".tmp";
  try {
    ShowStatusMessage(FormatWithString(TString(texts.mProgress), finalPath), 0);
    try {
      document.SaveToXmlFile(writePath, 0);
    } catch (const TReadableException&) {
      // Removes the partly written file, then passes the exception on to the outer handler, which
      // does the reporting.
      TFile(writePath).Delete();
      throw;
    }
    // A failed move gives no exception by itself. It is turned into one here, after the temporary
    // file is deleted, so that both kinds of failure end in the same message.
    if (!MoveFileOrFolder(writePath, finalPath)) {
      TFile(writePath).Delete();
      throw TReadableException(FormatWithStrings2(TString(u"Failed to move '%s' to '%s'."), writePath, finalPath));
    }
    // Set only after the move, so the document never points to a temporary path or to a file that
    // wasn't written.
    document.XmlBinding().FilePath() = finalPath;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Saving failed with the error:\n%s"), exception.Message()), 2);
    return false;
  }
  // Validation reads the finished file at its final path. A false result from here therefore means
  // that the new file is in place but didn't pass, unlike the earlier failures, which end before
  // the move.
  if (ValidateDocumentsOnSave() && !ValidateDocumentFile(finalPath)) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to validate the document '%s'.\n\n"
                                               u"It's recommended that you try saving the document again under "
                                               u"a new name."),
                                       finalPath),
                      2);
    return false;
  }
  ShowStatusMessage(ExpandProductPlaceholders(TString(texts.mSuccess)), 0);
  return true;
}

// Null stands for both "no song" and "no selected instrument". The save functions test for it and
// show their own error box.
TKorvaneInstrument* CurrentSelectedInstrument() {
  TKorvaneSong* song = TKorvaneSong::Instance();
  return song ? song->SelectedInstrument() : nullptr;
}

// The throwing form for the load functions, which call it inside their try block, so a missing
// selection is reported like a read error.
TKorvaneInstrument& RequireSelectedInstrument() {
  TKorvaneInstrument* instrument = CurrentSelectedInstrument();
  if (!instrument) {
    throw TReadableException(TString(u"No instrument selected."));
  }
  return *instrument;
}

// A missing song counts as no selected track, so callers have one failure to handle.
TSequencerTrack& RequireSelectedTrack() {
  TKorvaneSong* song = TKorvaneSong::Instance();
  TSequencerTrack* track = song ? song->SelectedTrack() : nullptr;
  if (!track) {
    throw TReadableException(TString(u"No track selected."));
  }
  return *track;
}


// Devices that aren't hosted plug-ins fail the cast and are skipped. With plug-ins "A" and "B"
// lacking an instance among five devices, the box lists "A, B"; with none missing, no box appears.
void ShowMissingChainPlugins(TFilterDeviceContainer& chain) {
  TStringDeque missing;
  for (int i = 0; i < chain.DeviceCount(); ++i) {
    const TAudioPluginDevice* plugin = dynamic_cast<const TAudioPluginDevice*>(chain.GetDevice(i));
    if (plugin && !plugin->HasPluginInstance()) {
      missing.push_back(plugin->mPluginDisplayName.Value());
    }
  }
  if (!missing.empty()) {
    ShowInfoMessage(FormatWithString(TString(u"The following plugins failed to open or could not be found:\n\n%s"),
                                     TString::Join(missing, TString(u", "))),
                    TString(u"Missing plugins"));
  }
}

}  // namespace

// Relaxed order is enough: the flag stands alone and no other data is published through it.
bool ReplaceExistingDevicesOnChainLoad() { return gReplaceExistingDevices.load(std::memory_order_relaxed); }

void SetReplaceExistingDevicesOnChainLoad(bool replace) {
  gReplaceExistingDevices.store(replace, std::memory_order_relaxed);
}

// The copy gives every kind of container the same document type, the one LoadDeviceChainFile reads
// back. It also takes the file path that the save records, so the chain in the song keeps its own
// binding unchanged.
bool SaveDeviceChainFile(TFilterDeviceContainer& chain, const TDirectory& folder, const TString& fileName) {
  const TPtr<TKorvaneDeviceChain> copy(new TKorvaneDeviceChain());
  copy->CopyDevicesFrom(&chain);
  return SavePlainXmlDocument(*copy, folder, fileName, TFileHandlerHook::kFileKindEffectChain, kChainFileTexts);
}

bool SaveSelectedSampleDeviceChainFile(const TDirectory& folder, const TString& fileName) {
  TKorvaneInstrument* instrument = CurrentSelectedInstrument();
  // A missing instrument and a missing selection both become null here and share the error box
  // below.
  TFilterDeviceContainer* chain = instrument ? instrument->SampleGenerator().GetSelectedDeviceChain() : nullptr;
  if (!chain) {
    ShowErrorMessage(TString(u"No sample device chain selected. Don't know what to save."),
                     TString(u"DSP chain export failed"));
    return false;
  }
  return SaveDeviceChainFile(*chain, folder, fileName);
}

// The selected set is itself the saved document, without a copy, so a successful move records the
// file path on the set in the song.
bool SaveModulationSetFile(const TDirectory& folder, const TString& fileName) {
  TKorvaneInstrument* instrument = CurrentSelectedInstrument();
  TSampleModulationSet* set = instrument ? instrument->SampleGenerator().GetSelectedModulationSet() : nullptr;
  if (!set) {
    ShowErrorMessage(TString(u"No modulation set selected. Don't know what to save."),
                     TString(u"Modulation set export failed"));
    return false;
  }
  return SavePlainXmlDocument(*set, folder, fileName, TFileHandlerHook::kFileKindModulationSet,
                              kModulationSetFileTexts);
}

bool SavePhraseFile(const TDirectory& folder, const TString& fileName) {
  TKorvaneInstrument* instrument = CurrentSelectedInstrument();
  TInstrumentPhrase* phrase = instrument ? instrument->PhraseGenerator().SelectedPhrase() : nullptr;
  if (!phrase) {
    ShowErrorMessage(TString(u"No phrase selected. Don't know what to save."), TString(u"Phrase export failed"));
    return false;
  }
  // As with modulation sets, the live phrase is written and takes on the file path.
  return SavePlainXmlDocument(*phrase, folder, fileName, TFileHandlerHook::kFileKindPhrase, kPhraseFileTexts);
}

void ApplyLoadedChainToChain(TKorvaneDeviceChain& loaded, TFilterDeviceContainer& target, const TDirectory& folder,
                             const TString& fileName) {
  // Done before the devices are handed over, so that none of the file's mappings reach the song.
  // This changes the loaded chain, which callers should treat as used up.
  loaded.RemoveParameterMidiMappings();
  if (ReplaceExistingDevicesOnChainLoad()) {
    target.ReplaceDevicesWith(&loaded);
    // Only a replaced chain matches the file. After appending, the chain mixes old and new
    // devices, so no preset is remembered for it.
    RememberLoadedPreset(target, folder, fileName);
  } else {
    target.AppendDevicesFrom(&loaded);
  }
  // Looks at the whole target, so after appending, plug-ins that were already there without an
  // instance are named too.
  ShowMissingChainPlugins(target);
}

void ApplyLoadedChainToTrack(TKorvaneDeviceChain& loaded, TSequencerTrack& track, const TDirectory& folder,
                             const TString& fileName) {
  ApplyLoadedChainToChain(loaded, track.FilterDevices(), folder, fileName);
}

namespace {

// The selected sample effect chain of the instrument; a new one at the end, selected, when it
// has none or none is selected.
TFilterDeviceContainer& SelectedOrNewSampleDeviceChain(TKorvaneInstrument& instrument) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  if (!generator.GetSelectedDeviceChain()) {
    // With two chains and none selected, the new one goes in at index 2, the count becomes 3 and
    // index 3 - 1 = 2 is selected. The return below relies on that selection, as it dereferences
    // the selected chain without a further test.
    generator.InsertDeviceChain(generator.DeviceChains().Count());
    generator.mSelectedDeviceChainIndex = generator.DeviceChains().Count() - 1;
  }
  return *generator.GetSelectedDeviceChain();
}

}  // namespace

void ApplyLoadedChainToInstrument(TKorvaneDeviceChain& loaded, TKorvaneInstrument& instrument,
                                  const TDirectory& folder, const TString& fileName) {
  ApplyLoadedChainToChain(loaded, SelectedOrNewSampleDeviceChain(instrument), folder, fileName);
}

bool LoadEffectPresetFile(const TDirectory& folder, const TString& fileName, bool toTrack) {
  if (!ConfirmDocumentFileForLoading(folder, fileName)) {
    return false;
  }
  const TString path = JoinedDocumentPath(folder, fileName);
  try {
    const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
    preset->LoadFromXmlFile(path);
    // Holds the device independently of the preset, so that it survives the emptying of the
    // preset's slot below. Null means that the file gave no device.
    TPtr<TFilterDevice> device(preset->Device());
    if (!device) {
      throw TReadableException(FormatWithString(TString(u"Failed to load the file '%s'."), path));
    }
    // The target is looked up only after the preset has loaded, so an unreadable file never
    // creates a chain. The cast gives both branches of the conditional one common type.
    TFilterDeviceContainer& chain = toTrack ? static_cast<TFilterDeviceContainer&>(RequireSelectedTrack().FilterDevices())
                                            : SelectedOrNewSampleDeviceChain(RequireSelectedInstrument());
    // Asked while the device still belongs to the preset. A refusal leaves through the handler
    // before the insertion.
    if (!chain.AcceptsDevice(device.Get())) {
      throw TReadableException(FormatWithString(
          TString(u"The selected DSP chain does not accept a device of type: '%s'"), device->DeviceName()));
    }
    // The device must leave the preset before it enters the chain, so that it never has two
    // parents.
    preset->DeviceSlot().SetNode(nullptr);
    if (dynamic_cast<TAudioPluginDevice*>(device.Get())) {
      // A hosted plug-in starts from a copy of its own.
      device = TPtr<TFilterDevice>(static_cast<TFilterDevice*>(device->Clone().Get()));
      // A plug-in that can't be cloned ends with the same message as a preset without a device.
      if (!device) {
        throw TReadableException(FormatWithString(TString(u"Failed to load the file '%s'."), path));
      }
    }
    // Done while the device is still outside the chain, which then receives it with its preset
    // already noted.
    RememberLoadedPreset(*device, folder, fileName);
    // Named ahead of the insertion it describes. A chain outside a document has no root, and the
    // insertion then goes on without a name.
    if (TDocumentRoot* root = chain.GetDocumentRoot()) {
      root->SetManeuverName(TString(u"Insert Device"), 0.0f);
    }
    // The count is the index one past the last device: with three devices the new one goes in at
    // index 3. It can be selected only once it is in the chain.
    chain.InsertDevice(device.Get(), chain.DeviceCount(), true);
    chain.SelectDevice(device.Get());
  } catch (const TReadableException& exception) {
    ShowDocumentFileFailure(u"Loading failed with the error:\n%s.", exception.Message(), path);
    return false;
  }
  return true;
}

bool LoadDeviceChainFile(const TDirectory& folder, const TString& fileName, bool toTrack) {
  const TString path = JoinedDocumentPath(folder, fileName);
  try {
    // Inside the try block, so a readable exception from this check is shown like any other load
    // error.
    if (!ConfirmDocumentFileForLoading(folder, fileName)) {
      return false;
    }
    const TString memberName(u"DeviceChain.xml");
    // Decided once and used twice: for reading the member here and for choosing the parser's
    // source below.
    const bool inArchive = IsZipFile(path);
    std::vector<uint8_t> document;
    if (inArchive) {
      static const TDocumentMemberTexts kChainMemberTexts = {
          u"Failed to open the zip archive '%s'.", u"The specified archive does not contain a document!", nullptr};
      TZipArchive archive(path);
      document = ReadDocumentMember(archive, path, fileName, memberName, kChainMemberTexts);
      // The member's bytes are already in the vector, so the archive can be closed before parsing
      // starts.
      archive.Close(true);
    }
    ShowStatusMessage(FormatWithString(TString(u"Loading DSP chain '%s'..."), fileName), 0);
    const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
    if (inArchive) {
      chain->LoadFromXmlMemory(document.data(), document.size(), DocumentMemberNameInMessages(path, memberName));
    } else {
      chain->LoadFromXmlFile(path);
    }
    // The selection is required only after parsing. If it is missing, the exception goes to the
    // handler below and the song stays as it was.
    if (toTrack) {
      ApplyLoadedChainToTrack(*chain, RequireSelectedTrack(), folder, fileName);
    } else {
      ApplyLoadedChainToInstrument(*chain, RequireSelectedInstrument(), folder, fileName);
    }
  } catch (const TReadableException& exception) {
    ShowDocumentFileFailure(u"Loading failed with the error:\n%s.", exception.Message(), path);
    return false;
  }
  // Plug-ins that didn't open don't make the load fail: they are named in a box during the apply
  // step, and this message still follows.
  ShowStatusMessage(TString(u"DSP chain was successfully loaded."), 0);
  return true;
}

bool LoadModulationSetFile(const TDirectory& folder, const TString& fileName) {
  if (!ConfirmDocumentFileForLoading(folder, fileName)) {
    return false;
  }
  try {
    // Ends with the try block, also when an exception leaves it, so the busy state is over before
    // the handler shows its message.
    const TBusyCursorScope busy;
    ShowStatusMessage(FormatWithString(TString(u"Loading Modulation Set '%s'..."), fileName), 0);
    const TPtr<TSampleModulationSet> loaded(new TSampleModulationSet());
    loaded->LoadFromXmlFile(JoinedDocumentPath(folder, fileName));
    ApplyLoadedModulationSet(*loaded, RequireSelectedInstrument(), folder, fileName);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    return false;
  }
  ShowStatusMessage(TString(u"Modulation Set was successfully loaded."), 0);
  return true;
}

bool LoadPhraseFile(const TDirectory& folder, const TString& fileName) {
  if (!ConfirmDocumentFileForLoading(folder, fileName)) {
    return false;
  }
  try {
    ShowStatusMessage(FormatWithString(TString(u"Loading Phrase '%s'..."), fileName), 0);
    const TPtr<TInstrumentPhrase> loaded(new TInstrumentPhrase());
    loaded->LoadFromXmlFile(JoinedDocumentPath(folder, fileName));
    // Parsing is finished by now, so a broken file can neither create a phrase nor overwrite one.
    ApplyLoadedPhrase(*loaded, RequireSelectedInstrument(), folder, fileName);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    return false;
  }
  ShowStatusMessage(TString(u"Phrase was successfully loaded."), 0);
  return true;
}

void ApplyLoadedModulationSet(TSampleModulationSet& loaded, TKorvaneInstrument& instrument, const TDirectory& folder,
                              const TString& fileName) {
  TInstrumentSampleGenerator& generator = instrument.SampleGenerator();
  // An existing selection is reused. Otherwise a set is added at the end: with one set present it
  // gets index 1, and 2 - 1 = 1 is selected.
  if (!generator.GetSelectedModulationSet()) {
    generator.InsertModulationSet(generator.ModulationSets().Count());
    generator.mSelectedModulationSetIndex = generator.ModulationSets().Count() - 1;
  }
  TSampleModulationSet& target = *generator.GetSelectedModulationSet();
  // Must come before the devices are handed over, or the file's mappings would go into the song
  // with them.
  loaded.RemoveParameterMidiMappings();
  target.ReplaceDevicesWith(&loaded);
  RememberLoadedPreset(target, folder, fileName);
}

void ApplyLoadedPhrase(TInstrumentPhrase& loaded, TKorvaneInstrument& instrument, const TDirectory& folder,
                       const TString& fileName) {
  TInstrumentPhraseGenerator& generator = instrument.PhraseGenerator();
  // Three cases: a selected phrase is overwritten; with phrases but no selection, phrase 0 is
  // selected and overwritten; with no phrases, one is first inserted at 0.
  if (!generator.SelectedPhrase()) {
    if (generator.Phrases().Count() == 0) {
      generator.InsertPhrase(0);
    }
    generator.SelectPhrase(0);
  }
  TInstrumentPhrase& target = *generator.SelectedPhrase();
  // Cleared on the loaded phrase before the copy, so the target's script device doesn't take over
  // mappings from the file.
  loaded.ScriptDevice().RemoveAllMidiMappings();
  target.CopyFrom(loaded);
  // A mapping has trigger options of its own, which the phrase copy doesn't set. Only the loop
  // switch and its start and end are carried over; the mapping's other options stay, and without a
  // selected mapping nothing is done.
  if (TInstrumentPhraseMapping* mapping = generator.PhraseMap().GetSelectedMapping()) {
    const TInstrumentPhraseTriggerOptions& options = loaded.TriggerOptions();
    mapping->TriggerOptions().mLoop = options.mLoop.Value();
    mapping->TriggerOptions().mLoopStart = options.mLoopStart.Value();
    mapping->TriggerOptions().mLoopEnd = options.mLoopEnd.Value();
  }
  // Comes after the copy, so that nothing the copy brings along replaces the remembered file.
  RememberLoadedPreset(target, folder, fileName);
}
