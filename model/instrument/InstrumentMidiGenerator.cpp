#include "model/instrument/InstrumentMidiGenerator.h"

#include "document/NamingRules.h"

namespace {

TString MidiGeneratorElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

}  // namespace

TInstrumentMidiGenerator::TInstrumentMidiGenerator() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mChannel, MidiGeneratorElement(u"mChannel"), kSavedAndUndone);
  AddObservableMember(mDeviceName, MidiGeneratorElement(u"mDeviceName"), kSavedAndUndone);
  AddObservableMember(mInstrumentType, MidiGeneratorElement(u"mInstrumentType"), kSavedAndUndone);
  AddObservableMember(mDelay, MidiGeneratorElement(u"mDelay"), kSavedAndUndone);
  AddObservableMember(mProgram, MidiGeneratorElement(u"mProgram"), kSavedAndUndone);
  AddObservableMember(mBank, MidiGeneratorElement(u"mBank"), kSavedAndUndone);
  AddObservableMember(mBankOrder, MidiGeneratorElement(u"mBankOrder"), kSavedAndUndone);
  AddObservableMember(mTranspose, MidiGeneratorElement(u"mTranspose"), kSavedAndUndone);
  AddObservableMember(mLength, MidiGeneratorElement(u"mLength"), kSavedAndUndone);
  InitTypeName();
}

TInstrumentMidiGenerator::~TInstrumentMidiGenerator() = default;
