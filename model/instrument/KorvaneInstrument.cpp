#include "model/instrument/KorvaneInstrument.h"

#include "document/NamingRules.h"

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
  AddObservableMember(mTriggerTrack, InstrumentElement(u"mTriggerTrack"), 0);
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
