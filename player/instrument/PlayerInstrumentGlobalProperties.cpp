#include "player/instrument/PlayerInstrumentGlobalProperties.h"

#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "player/MtsEspClient.h"
#include "player/instrument/TuningClient.h"

TPlayerInstrumentGlobalProperties::TPlayerInstrumentGlobalProperties(TPlayerSong* song, TPlayerInstrument* instrument,
                                                                     TInstrumentGlobalProperties* document)
    : mpDocument(document), mpSong(song), mpInstrument(instrument) {}

TPlayerInstrumentGlobalProperties::~TPlayerInstrumentGlobalProperties() = default;

void TPlayerInstrumentGlobalProperties::ResetControllers() {
  // -1 pitch bend, -2 modulation wheel, -3 channel pressure.
  for (int index = -1; index >= -3; --index) {
    if (TInstrumentMacroParameter* macro = mpDocument->GetMacro(index)) {
      macro->AudioValue().SetValue(macro->DefaultValue());
    }
  }
}

double TPlayerInstrumentGlobalProperties::FractionalRetuning(int note, double steps) const {
  if (mMtsEspTuning) {
    const TMTSTuningClient client(MtsEspLibrary());
    return client.HasMaster() ? client.FractionalRetuning(note, steps) : 0.0;
  }
  if (mTuningMap.IsDefaultScale() && mTuningMap.IsDefaultMapping()) {
    return 0.0;
  }
  return TTuningMapClient(&mTuningMap).FractionalRetuning(note, steps);
}
