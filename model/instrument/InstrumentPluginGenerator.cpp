#include "model/instrument/InstrumentPluginGenerator.h"

#include "document/NamingRules.h"

TInstrumentPluginGenerator::TInstrumentPluginGenerator()
    : mpPluginDevice(new TDocumentSlot<TAudioPluginDevice>()) {
  AddNodeMember(mpPluginDevice.Get(), MemberNameToElementName(TString(u"mpPluginDevice")),
                kXmlReadWrite | kUndoable);
  InitTypeName();
}

TInstrumentPluginGenerator::~TInstrumentPluginGenerator() = default;
