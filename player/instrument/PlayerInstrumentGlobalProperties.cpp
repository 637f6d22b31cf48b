#include "player/instrument/PlayerInstrumentGlobalProperties.h"

#include "player/MtsEspClient.h"
#include "player/instrument/TuningClient.h"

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
