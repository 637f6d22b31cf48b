#pragma once

// TSingleComponentEffect: one VST3 object that is edit controller, component and audio
// processor at once (the SDK copy has only the separate bases). It keeps the four bus lists
// (audio and event, in and out) and the processing set-up, and answers the component and
// processor calls that need nothing else; a concrete effect adds its buses at initialise and
// implements the state, bus arrangements and processing.
//
// The component's state and the controller's state are separate calls with the same
// signature: the controller's do nothing here (all state travels through the component), the
// component's reach ReadComponentState and WriteComponentState.
//
// Threads: as the host calls it; the class keeps no lock.

#include <base/source/fobject.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/vst/vstbus.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

namespace lumbo_vst3 {

// The controller side: its own state calls answer kResultOk and do nothing.
class TStatelessController : public Steinberg::Vst::EditControllerEx1 {
public:
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream*) override { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream*) final { return Steinberg::kResultOk; }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream*) final { return Steinberg::kResultOk; }
};

// The component side: its state calls under names of their own.
class TComponentStateSide : public Steinberg::Vst::IComponent {
public:
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) final { return ReadComponentState(state); }
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) final { return WriteComponentState(state); }
  virtual Steinberg::tresult ReadComponentState(Steinberg::IBStream* state) = 0;
  virtual Steinberg::tresult WriteComponentState(Steinberg::IBStream* state) = 0;
};

}  // namespace lumbo_vst3

class TSingleComponentEffect : public lumbo_vst3::TStatelessController,
                               public lumbo_vst3::TComponentStateSide,
                               public Steinberg::Vst::IAudioProcessor {
public:
  TSingleComponentEffect();

  // ---- IPluginBase (one for both sides)
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // Removes every bus, then terminates the controller.
  Steinberg::tresult PLUGIN_API terminate() override;

  // ---- IComponent: controller class, I/O mode and routing are not implemented (the
  // component is its own controller).
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;

  // ---- IAudioProcessor
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arrangement) override;
  // 32-bit samples only.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
  // Keeps the set-up; kInvalidArgument for a sample size it cannot process.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }

  // ---- FUnknown (one for every interface)
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  OBJ_METHODS(TSingleComponentEffect, EditControllerEx1)

  // The bus list of a kind and direction; null for an unknown kind.
  Steinberg::Vst::BusList* Buses(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir);
  const Steinberg::Vst::ProcessSetup& Setup() const { return mProcessSetup; }

protected:
  Steinberg::Vst::AudioBus* AddAudioInput(const Steinberg::Vst::TChar* name,
                                          Steinberg::Vst::SpeakerArrangement arrangement);
  Steinberg::Vst::AudioBus* AddAudioOutput(const Steinberg::Vst::TChar* name,
                                           Steinberg::Vst::SpeakerArrangement arrangement);
  Steinberg::Vst::EventBus* AddEventInput(const Steinberg::Vst::TChar* name, Steinberg::int32 channels);
  Steinberg::Vst::EventBus* AddEventOutput(const Steinberg::Vst::TChar* name, Steinberg::int32 channels);
  // Keeps the first `count` buses of the list.
  static void KeepBuses(Steinberg::Vst::BusList& list, Steinberg::int32 count);

  Steinberg::Vst::BusList mAudioInputs;
  Steinberg::Vst::BusList mAudioOutputs;
  Steinberg::Vst::BusList mEventInputs;
  Steinberg::Vst::BusList mEventOutputs;
  Steinberg::Vst::ProcessSetup mProcessSetup{};
};
