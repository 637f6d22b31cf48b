/*
 * Turns the engine's play positions for one device into markers for an envelope view. The result
 * is built afresh on each call, and it is empty unless the device is switched on and belongs to
 * the set currently selected in the song.
 */
#include "views/modulation/ModulationPlayCursors.h"

#include "base/threads/ThreadManager.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleModulationDevice.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>

namespace {

// A device's on/off parameter counts as on above this.
constexpr float kPlayCursorActiveThreshold = 0.5f;

}  // namespace

std::vector<TEnvelopePlayMarker> ModulationDevicePlayCursors(const TDoor<TEnginePlayPositions>& playPositions,
                                                             const TSampleModulationDevice& device,
                                                             int envelopeLength) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TEnvelopePlayMarker> markers;
  const TEnginePlayPositions* engine = playPositions.Open();
  const TSampleModulationSet* set = device.OwningModulationSet();
  const TKorvaneInstrument* instrument = set ? set->OwningInstrument() : nullptr;
  // Null when the device's document root is not a song, which also ends in no markers.
  const auto* song = dynamic_cast<const TKorvaneSong*>(device.GetDocumentRoot());
  // The song is tested before its selected instrument is asked for. The on/off comparison is
  // strict, so a value of exactly 0.5 counts as off.
  if (!engine || device.IsActiveParameter()->mValue.Value() <= kPlayCursorActiveThreshold || !song ||
      song->SelectedInstrument() != instrument || instrument->SampleGenerator().GetSelectedModulationSet() != set) {
    return markers;
  }
  std::vector<float> positions;
  engine->EnvelopePlayPositions(&device, positions);
  // The last valid position is one below the length: 64 gives 63. A length of 0 gives 0 and not
  // -1, because std::clamp needs an upper bound that is not below the lower one.
  const float last = float(std::max(0, envelopeLength - 1));
  markers.reserve(positions.size());
  for (const float position : positions) {
    // With a length of 64, a position of 70.5 is drawn at 63.
    markers.push_back({0, std::clamp(position, 0.0f, last)});
  }
  return markers;
}
