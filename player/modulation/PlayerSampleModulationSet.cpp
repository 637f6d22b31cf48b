#include "player/modulation/PlayerSampleModulationSet.h"

#include "document/DocumentListEvents.h"
#include "model/modulation/SampleAhdsrModulationDevice.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleEnvelopeModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleKeyTrackingModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/modulation/SampleStepperModulationDevice.h"
#include "model/modulation/SampleVelocityTrackingModulationDevice.h"
#include "model/phrase/SampleModulationSet.h"
#include "player/modulation/PlayerSampleModulationDevice.h"

#include <algorithm>
#include <utility>

namespace {

// The audio side of a document device, tested in the set's order of kinds; null for another
// kind.
TPlayerSampleModulationDevice* NewAudioModulationDevice(TSampleModulationDevice* device) {
  TPlayerSampleModulationDevice* made = nullptr;
  if (dynamic_cast<TSampleMixerModulationDevice*>(device)) {
    made = new TPlayerSampleMixerModulationDevice();
  } else if (dynamic_cast<TSampleCompatibilityModulationDevice*>(device)) {
    made = new TPlayerSampleCompatibilityModulationDevice();
  } else if (dynamic_cast<TSampleOperandModulationDevice*>(device)) {
    made = new TPlayerSampleOperandModulationDevice();
  } else if (dynamic_cast<TSampleKeyTrackingModulationDevice*>(device)) {
    made = new TPlayerSampleKeyTrackingModulationDevice();
  } else if (dynamic_cast<TSampleVelocityTrackingModulationDevice*>(device)) {
    made = new TPlayerSampleVelocityTrackingModulationDevice();
  } else if (dynamic_cast<TSampleAhdsrModulationDevice*>(device)) {
    made = new TPlayerSampleAhdsrModulationDevice();
  } else if (dynamic_cast<TSampleEnvelopeModulationDevice*>(device)) {
    made = new TPlayerSampleEnvelopeModulationDevice();
  } else if (dynamic_cast<TSampleStepperModulationDevice*>(device)) {
    made = new TPlayerSampleStepperModulationDevice();
  } else if (dynamic_cast<TSampleLfoModulationDevice*>(device)) {
    made = new TPlayerSampleLfoModulationDevice();
  } else if (dynamic_cast<TSampleFaderModulationDevice*>(device)) {
    made = new TPlayerSampleFaderModulationDevice();
  } else if (dynamic_cast<TSampleAutoAmpModulationDevice*>(device)) {
    made = new TPlayerSampleAutoAmpModulationDevice();
  }
  if (made) {
    // Copied once: a new target reaches the audio side by the device's re-insertion.
    made->mTarget = device->mTarget.Value();
    made->mOperator = device->mOperator.Value();
    made->mBipolar = device->mBipolar.Value();
    made->mTempoSynced = device->mTempoSynced.Value();
  }
  return made;
}

}  // namespace

TPlayerSampleModulationSet::TPlayerSampleModulationSet(TPlayerSong* song, TPlayerInstrumentSampleGenerator* generator,
                                                       TSampleModulationSet* document)
    : mpSong(song),
      mpGenerator(generator),
      mpDocument(document),
      mFilterType(this, &document->mFilterType),
      mFilterBankVersion(this, &document->mFilterBankVersion) {
  TDocumentList<TFilterDevice>& devices = document->Devices();
  mDevices.reserve(static_cast<std::size_t>(devices.Count()));
  for (int index = 0; index < devices.Count(); ++index) {
    InsertDevice(dynamic_cast<TSampleModulationDevice*>(devices.At(index)), index);
  }
  devices.AddedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDeviceInserted);
  devices.RemovedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDeviceRemoved);
  devices.SwappedObservable().AddNotifier(this, &TPlayerSampleModulationSet::OnDevicesSwapped);
}

TPlayerSampleModulationSet::~TPlayerSampleModulationSet() {
  for (const TPtr<TPlayerSampleModulationDevice>& device : mDevices) {
    device->LinkToSet(nullptr, nullptr);
  }
}

TPlayerSampleMixerModulationDevice* TPlayerSampleModulationSet::Mixer() const {
  if (mDevices.empty() || !mDevices.front()->IsMixer()) {
    return nullptr;
  }
  return static_cast<TPlayerSampleMixerModulationDevice*>(mDevices.front().Get());
}

void TPlayerSampleModulationSet::InsertDevice(TSampleModulationDevice* device, int index) {
  TPtr<TPlayerSampleModulationDevice> made(device ? NewAudioModulationDevice(device) : nullptr);
  if (!made) {
    return;
  }
  const int at = std::clamp(index, 0, DeviceCount());
  made->LinkToSet(this, device);
  mDevices.insert(mDevices.begin() + at, std::move(made));
}

void TPlayerSampleModulationSet::OnDeviceInserted(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  auto* device = event ? dynamic_cast<TSampleModulationDevice*>(event->Node()) : nullptr;
  if (code == TObservable::kDidChange && device) {
    InsertDevice(device, event->Index());
  }
}

void TPlayerSampleModulationSet::OnDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  const int index = event ? event->Index() : -1;
  if (code == TObservable::kDidChange && index >= 0 && index < DeviceCount()) {
    // Voices that still hold the device keep it alive; the last release goes to the GUI role.
    mDevices[static_cast<std::size_t>(index)]->LinkToSet(nullptr, nullptr);
    mDevices.erase(mDevices.begin() + index);
  }
}

void TPlayerSampleModulationSet::OnDevicesSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentListElementsSwappedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const int first = event->FirstIndex();
  const int second = event->SecondIndex();
  if (first >= 0 && second >= 0 && first < DeviceCount() && second < DeviceCount()) {
    std::swap(mDevices[static_cast<std::size_t>(first)], mDevices[static_cast<std::size_t>(second)]);
  }
}
