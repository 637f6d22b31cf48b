#include "model/instrument/KorvaneInstrument.h"

#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/FileHandlerHook.h"

namespace {

TString InstrumentElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

}  // namespace

TKorvaneInstrument::TKorvaneInstrument()
    : mpMidiInputProperties(new TInstrumentMidiInputProperties()),
      mpPhraseGenerator(new TInstrumentPhraseGenerator()),
      mpSampleGenerator(new TInstrumentSampleGenerator()),
      mpPluginGenerator(new TInstrumentPluginGenerator()),
      mpMidiGenerator(new TInstrumentMidiGenerator()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, InstrumentElement(u"mName"), kSavedAndUndone);
  AddNodeMember(mpMidiInputProperties.Get(), InstrumentElement(u"mpMidiInputProperties"), kSavedAndUndone);
  AddNodeMember(mpPhraseGenerator.Get(), InstrumentElement(u"mpPhraseGenerator"), kSavedAndUndone);
  AddNodeMember(mpSampleGenerator.Get(), InstrumentElement(u"mpSampleGenerator"), kSavedAndUndone);
  AddNodeMember(mpPluginGenerator.Get(), InstrumentElement(u"mpPluginGenerator"), kSavedAndUndone);
  AddNodeMember(mpMidiGenerator.Get(), InstrumentElement(u"mpMidiGenerator"), kSavedAndUndone);
  AddObservableMember(mPhraseEditorVisible, InstrumentElement(u"mPhraseEditorVisible"), 0);
  AddObservableMember(mActiveGeneratorTab, InstrumentElement(u"mActiveGeneratorTab"), kXmlReadWrite);
  InitTypeName();
}

TKorvaneInstrument::~TKorvaneInstrument() = default;

void TKorvaneInstrument::UpdateActiveGeneratorTab() {
  if (mpPluginGenerator->GetEffectivePluginDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorPlugin);
  } else if (mpMidiGenerator->HasOutputDevice()) {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorExtMidi);
  } else {
    mActiveGeneratorTab.SetEnumValue(kActiveGeneratorSamples);
  }
}

std::vector<TString> TKorvaneInstrument::TakeTemporarySampleFiles() {
  std::vector<TString> paths;
  TDocumentList<TSample>& samples = mpSampleGenerator->Samples();
  for (int i = 0; i < samples.Count(); ++i) {
    TString path = samples.At(i)->TakeTempFileReference();
    if (!path.IsEmpty()) {
      paths.push_back(path);
    }
  }
  return paths;
}

void TKorvaneInstrument::RemoveMidiMappings() {
  TDocumentList<TSampleFilterDeviceChain>& chains = mpSampleGenerator->DeviceChains();
  for (int i = 0; i < chains.Count(); ++i) {
    chains.At(i)->RemoveParameterMidiMappings();
  }
}

TString TKorvaneInstrument::PresetTypeName() const { return TString(u"Instrument"); }

std::vector<TPresetFolder> TKorvaneInstrument::PresetFolderNames() const {
  TDirectory bundled = GetFactoryLibraryPath();
  bundled.Append(TString(u"Instruments"));
  return {TPresetFolder{bundled, GetFactoryContentLibraryName()}};
}

TDirectory TKorvaneInstrument::PresetFolderName() const {
  TDirectory folder = GetUserLibraryPath();
  folder.Append(TString(u"Instruments"));
  return folder;
}

TString TKorvaneInstrument::PresetFileFilter() const { return TString(u"*.xkvi"); }

TStringDeque TKorvaneInstrument::PresetFileExtensions() const {
  // The instrument file kind's number among the file kinds of the document files.
  constexpr int kInstrumentFileKind = 2;
  if (TFileHandlerHook* fileHandler = TFileHandlerHook::Instance()) {
    return fileHandler->FileExtensions(kInstrumentFileKind);
  }
  return {TString(u"*.xkvi")};
}
