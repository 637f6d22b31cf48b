// The component state as a VST3 host hands it over (IComponent::setState on a stream of the
// input's bytes), then the parameters' values the controller reports and the state again.
// The seeds are states the component wrote.

#include "fuzz/support/FuzzSupport.h"
#include "tests/shell/Vst3TestHostObjects.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstdlib>
#include <string>

extern "C" Steinberg::IPluginFactory* GetPluginFactory();

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Handed to the component by address, so it has to outlive it. It is constructed before the exit
// handler is registered, and so is destroyed only after that handler has run.
TVst3TestHostApplication gHost(u"FuzzHost");
// One component serves all inputs of the process, so each setState meets whatever the inputs
// before it left behind.
IComponent* gComponent = nullptr;
IEditController* gController = nullptr;

// Makes the factory's first class and initialises it with the host. The caller owns the returned
// reference; null means that some step failed.
IComponent* NewComponent() {
  IPluginFactory* factory = GetPluginFactory();
  PClassInfo info{};
  void* object = nullptr;
  if (!factory || factory->getClassInfo(0, &info) != kResultOk ||
      factory->createInstance(info.cid, IComponent::iid, &object) != kResultOk) {
    return nullptr;
  }
  auto* component = static_cast<IComponent*>(object);
  if (component->initialize(&gHost) != kResultOk) {
    component->release();
    return nullptr;
  }
  return component;
}

// Copies the bytes out, because the stream's memory goes away with the stream. A failed getState
// gives an empty result, which the target's last check then reports.
fuzz::TBytes StateOf(IComponent* component) {
  MemoryStream stream;
  if (component->getState(&stream) != kResultOk) {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.getData());
  return fuzz::TBytes(bytes, bytes + stream.getSize());
}

void WriteStateSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "plain-state", StateOf(gComponent));
  // Changed only after the first seed is written, so "plain-state" holds the component as it was
  // initialised.
  gController->setParamNormalized(1, 0.25);
  gController->setParamNormalized(3, 0.8);
  fuzz::WriteSeed(folder, "changed-state", StateOf(gComponent));
}

int PrepareStateTarget() {
  fuzz::PrepareProcess(false);
  ::setenv("LUMBO_RESOURCE_DIR", LUMBO_SOURCE_DIR "/resources", 1);
  gComponent = NewComponent();
  fuzz::Require(gComponent != nullptr, "the factory makes a component");
  void* controller = nullptr;
  fuzz::Require(gComponent->queryInterface(IEditController::iid, &controller) == kResultOk,
                "the component is its own controller");
  // queryInterface added a reference of its own, which is why the controller is released
  // separately from the component.
  gController = static_cast<IEditController*>(controller);
  // Given back when the process ends, as a host's exit handler would.
  std::atexit([] {
    gController->release();
    gComponent->terminate();
    gComponent->release();
  });
  // Has to follow the set-up of both globals, which the seed writer uses. When seeds are asked
  // for, this call ends the process, and the exit handler above still runs.
  fuzz::WriteSeedsIfAsked(&WriteStateSeeds);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return PrepareStateTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  {
    const fuzz::TAllocationBound bound(size);
    MemoryStream stream(const_cast<uint8_t*>(data), static_cast<TSize>(size));
    // The result is ignored on purpose: a refused state is a valid answer too, and the checks
    // below have to hold either way.
    gComponent->setState(&stream);
  }
  for (int32 index = 0; index < gController->getParameterCount(); ++index) {
    ParameterInfo info{};
    if (gController->getParameterInfo(index, info) != kResultOk) {
      continue;
    }
    const ParamValue value = gController->getParamNormalized(info.id);
    // A NaN fails both comparisons, so it is reported as well.
    fuzz::Require(value >= 0.0 && value <= 1.0, "a parameter's value lies in 0..1");
    // Zeroed first, so a call that writes nothing leaves an empty, terminated text.
    String128 text{};
    gController->getParamStringByValue(info.id, value, text);
    fuzz::Require(std::char_traits<char16_t>::find(reinterpret_cast<const char16_t*>(text), 128, u'\0') != nullptr,
                  "a parameter's text ends inside its buffer");
  }
  fuzz::Require(!StateOf(gComponent).empty(), "the component gives a state after any state");
  return 0;
}
