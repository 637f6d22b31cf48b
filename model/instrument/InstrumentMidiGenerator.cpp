#include "model/instrument/InstrumentMidiGenerator.h"

#include "document/NamingRules.h"

TInstrumentMidiGenerator::TInstrumentMidiGenerator() {
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentMidiGenerator::~TInstrumentMidiGenerator() = default;
