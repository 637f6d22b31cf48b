#include "model/instrument/LegacyLinkIndices.h"

#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"

void ShiftLegacyInstrumentLinkIndices(TKorvaneInstrument& instrument) {
  for (int i = 0; i < TInstrumentGlobalProperties::kMacroCount; ++i) {
    TInstrumentMacroParameter* macro = instrument.GlobalProperties().GetMacro(i);
    if (!macro) {
      continue;
    }
    for (TInstrumentParameterMapping* mapping : macro->GetMappings()) {
      mapping->mDestParameterIndex = mapping->mDestParameterIndex.Value() + 1;
    }
  }
}
