#include "player/instrument/PlayerInstrumentGlobalProperties.h"

#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"

#include "player/MtsEspClient.h"
#include "player/instrument/TuningClient.h"

TPlayerInstrumentGlobalProperties::TPlayerInstrumentGlobalProperties(TPlayerSong* song, TPlayerInstrument* instrument,
                                                                     TInstrumentGlobalProperties* document)
    : mpDocument(document), mpSong(song), mpInstrument(instrument) {
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    mMacros[static_cast<std::size_t>(index + kControllerMacroCount)] =
        new TPlayerInstrumentMacroParameter(song, this, document->GetMacro(index));
  }
  UpdateMacrosMapped();
}

TPlayerInstrumentGlobalProperties::~TPlayerInstrumentGlobalProperties() = default;

TPlayerInstrumentMacroParameter* TPlayerInstrumentGlobalProperties::MacroAt(int index) const {
  const int slot = index + kControllerMacroCount;
  return slot >= 0 && slot < static_cast<int>(mMacros.size()) ? mMacros[static_cast<std::size_t>(slot)].Get() : nullptr;
}

void TPlayerInstrumentGlobalProperties::UpdateMacrosMapped() {
  mMacrosMapped = std::any_of(mMacros.begin(), mMacros.end(), [](const TPtr<TPlayerInstrumentMacroParameter>& macro) {
    return macro->MappingCount() > 0;
  });
}

void TPlayerInstrumentGlobalProperties::ApplyChangedMappings() {
  for (const TPtr<TPlayerInstrumentMacroParameter>& macro : mMacros) {
    macro->ApplyChangedMappings();
  }
}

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

void TPlayerInstrumentGlobalProperties::HandleControlChange(int track, int phraseColumn, int controller, int value,
                                                            int delay, bool compensate) {
  if (phraseColumn != -1 || (mpInstrument && (mpInstrument->PluginGenerator().HoldsPluginDevice() ||
                                         mpInstrument->MidiGenerator().IsActive()))) {
    return;
  }
  const float normalised = static_cast<float>(std::clamp(value, 0, 127)) / 127.0f;
  switch (controller) {
    case 1:
      MacroAt(-2)->SetValueWithDelay(normalised, delay);
      break;
    case 5:
      mMonophonicGlide = std::clamp(value, 0, 127) * 255 / 127;
      break;
    case 7:
      mVolume = normalised;
      break;
    case 9:
      if (value >= 0 && value <= 3) {
        mQuantize = value;
      }
      break;
    case 14:
      if (value >= 0 && value <= 11) {
        mScaleKey = value;
      }
      break;
    case 15:
      if (value >= 0 && value <= 35) {
        mScale = value;
      }
      break;
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
      MacroAt(controller - 70)->SetValueWithDelay(normalised, delay);
      break;
    case 121:
      ResetControllers();
      break;
    case 123:
      if (mpSong) {
        mpSong->StopTrack(track, delay, compensate);
      }
      break;
    case 126:
      mMonophonic = true;
      break;
    case 127:
      mMonophonic = false;
      break;
    default:
      break;
  }
}
