/*
 * Turns MIDI controller numbers into writes on the instrument's document, and passes the
 * document's changes on to the song's voices and the tuning map. Construction fills the macro
 * slots and then subscribes to volume, transpose and tuning. Most controllers write the document
 * and let the mirrored value follow, while the macro controllers go through SetValueWithDelay so
 * that their mappings can be timed within the line. A tuning query is answered either by the
 * MTS-ESP client or by the local map, never by both.
 */
#include "player/instrument/PlayerInstrumentGlobalProperties.h"

#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentTuningChangedObservable.h"
#include "player/MtsEspClient.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSongContext.h"
#include "player/instrument/TuningClient.h"

#include <algorithm>
#include <vector>

namespace {

// Controllers 70 … 77 set the eight macros.
constexpr int kFirstMacroController = 70;

}  // namespace

TPlayerInstrumentGlobalProperties::TPlayerInstrumentGlobalProperties(TPlayerInstrumentSongContext* song,
                                                                     TPlayerInstrumentParts* instrument,
                                                                     TInstrumentGlobalProperties* document)
    : mVolume(this, &document->mVolume),
      mTranspose(this, &document->mTranspose),
      mMtsEspTuning(this, &document->mMtsEspTuning),
      mScale(this, &document->mScale),
      mScaleKey(this, &document->mScaleKey),
      mQuantize(this, &document->mQuantize),
      mMonophonic(this, &document->mMonophonic),
      mMonophonicGlide(this, &document->mMonophonicGlide),
      mpDocument(document),
      mpSong(song),
      mpInstrument(instrument) {
  for (const int index : TInstrumentGlobalProperties::kMacroIndicesInOrder) {
    // The offset of 3 makes the negative indices usable: -3 lands in slot 0, -1 in slot 2 and
    // macro 7 in slot 10.
    mMacros[static_cast<std::size_t>(index + kControllerMacroCount)] =
        new TPlayerInstrumentMacroParameter(song, this, document->GetMacro(index));
  }
  // Has to follow the loop, because the check dereferences each slot without a null test.
  UpdateMacrosMapped();
  document->mVolume.AddNotifier(this, &TPlayerInstrumentGlobalProperties::OnVolumeChanged);
  document->mTranspose.AddNotifier(this, &TPlayerInstrumentGlobalProperties::OnTransposeChanged);
  document->TuningChangedObservable().AddNotifier(this, &TPlayerInstrumentGlobalProperties::OnTuningChanged);
  // Later changes arrive through the event; this call picks up the ratios the document already
  // holds.
  RebuildTuningMap();
}

TPlayerInstrumentMacroParameter* TPlayerInstrumentGlobalProperties::MacroAt(int index) const {
  const int slot = index + kControllerMacroCount;
  // Index -4 gives slot -1 and index 8 gives slot 11, so both fall outside the array and return
  // null.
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
      // A changed value also runs the macro's ApplyEveryMapping, so mapped parameters follow the
      // reset.
      macro->AudioValue().SetValue(macro->DefaultValue());
    }
  }
}

// ---- the documents' changes (Audio role)

void TPlayerInstrumentGlobalProperties::OnVolumeChanged(TObservable* /*sender*/, int code) {
  // Without a song or an instrument there are no voices to refresh; the mirror still follows the
  // document.
  if (code == TObservable::kDidChange && mpSong && mpInstrument) {
    mpSong->RefreshInstrumentVoices(mpInstrument->Index(), false);
  }
}

void TPlayerInstrumentGlobalProperties::OnTransposeChanged(TObservable* /*sender*/, int code) {
  if (code == TObservable::kDidChange && mpSong && mpInstrument) {
    mpSong->RefreshInstrumentVoices(mpInstrument->Index(), true);
  }
}

void TPlayerInstrumentGlobalProperties::OnTuningChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The event carries the list as it was announced; the document may have moved on since.
  if (const auto* event = dynamic_cast<const TInstrumentTuningChangedObservable*>(sender)) {
    if (event->Ratios().empty()) {
      mTuningMap.SetDefault();
    } else {
      mTuningMap.SetScale(event->Ratios());
    }
  }
}

// Reads the live document instead of an event's list, which is why only the constructor uses it.
void TPlayerInstrumentGlobalProperties::RebuildTuningMap() {
  const TInstrumentGlobalProperties& document = *mpDocument;
  if (document.mTuning.Count() == 0) {
    mTuningMap.SetDefault();
    return;
  }
  TScaleRatios ratios;
  ratios.reserve(static_cast<std::size_t>(document.mTuning.Count()));
  for (int index = 0; index < document.mTuning.Count(); ++index) {
    ratios.push_back(document.mTuning.At(index)->Value());
  }
  mTuningMap.SetScale(ratios);
}

// ---- tuning

double TPlayerInstrumentGlobalProperties::FractionalRetuning(int note, double steps) const {
  if (mMtsEspTuning) {
    const TMTSTuningClient client(MtsEspLibrary());
    // With no master the answer is 0; the local tuning map is not used as a fallback while MTS-ESP
    // tuning is on.
    return client.HasMaster() ? client.FractionalRetuning(note, steps) : 0.0;
  }
  // Both halves must be default: a default scale under a custom key mapping can still need a
  // correction.
  if (mTuningMap.IsDefaultScale() && mTuningMap.IsDefaultMapping()) {
    return 0.0;
  }
  return TTuningMapClient(&mTuningMap).FractionalRetuning(note, steps);
}

// ---- MIDI control changes

void TPlayerInstrumentGlobalProperties::HandleControlChange(int track, int phraseColumn, int controller, int value,
                                                            int delay, bool compensate) {
  if (phraseColumn != -1 || (mpInstrument && (mpInstrument->PluginGenerator().PlaysHostedPlugin() ||
                                              mpInstrument->MidiGenerator().IsActive()))) {
    return;
  }
  // Keeps the normalised value within 0 to 1 and the integer results below in range.
  value = std::clamp(value, 0, 127);
  const float normalised = static_cast<float>(value) / 127.0f;
  TInstrumentGlobalProperties& document = *mpDocument;
  switch (controller) {
    case 1:
      MacroAt(-2)->SetValueWithDelay(normalised, delay);
      break;
    case 5:
      // Integer arithmetic: 64 becomes 16320 / 127 = 128, and 127 reaches exactly 255.
      document.mMonophonicGlide.SetValue(value * 255 / 127);
      break;
    case 7:
      document.mVolume.SetValue(normalised);
      break;
    case 9:
      // Larger values saturate instead of being ignored, so 100 selects mode 3.
      document.mQuantize.SetValue(std::min(value, 3));
      break;
    case 14:
      document.mScaleKey.SetValue(std::min(value, 11));
      break;
    case 15:
      document.mScale.SetValue(std::min(value, 35));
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
      // The controller number alone decides, so 126 switches monophony on even with value 0.
      document.mMonophonic.SetValue(true);
      break;
    case 127:
      document.mMonophonic.SetValue(false);
      break;
    default:
      // The upper bound is exclusive: 74 sets macro 4, 77 sets macro 7, and 78 is ignored.
      if (controller >= kFirstMacroController && controller < kFirstMacroController + kMacroCount) {
        MacroAt(controller - kFirstMacroController)->SetValueWithDelay(normalised, delay);
      }
      break;
  }
}
