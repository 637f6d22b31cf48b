#pragma once

// The device kinds the tests of the old devices read into, filed with the device factory as
// the product's registries file theirs, and the loader cases of the old DSP chain files and of
// the songs' envelope sections.
//
//   RegisterLegacyDeviceTestKinds();   // before a plain chain is made
//   const TPtr<TKorvaneDeviceChain> chain = ReadLegacyDspChainFile(file);

#include "base/core/Ptr.h"
#include "document/DocumentClassRegistry.h"
#include "formats/documents/legacy/LegacyDspChainFile.h"
#include "formats/documents/legacy/LegacyEnvelopes.h"
#include "formats/legacy/LegacyReading.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/devices/NativeDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "tests/formats/documents/legacy/LegacyDeviceWriter.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"

#include <vector>

// An effect with a ramped "Gain" (position 1), "Wet Mix" (2) and a stepped "Step" (3), filed
// as "Reverb" so that the renames of that name apply. Its own old chunk is the gain as an i32.
class TLegacyTestEffect : public TEffectDevice {
public:
  TLegacyTestEffect()
      : TEffectDevice(TString(u"Reverb"), TString(u"Reverb"), TString()),
        mpGain(MakeDeviceParameter(TString(u"Gain"), 0.0f, 4.0f, 1.0f, TFilterDeviceParameter::kRamped,
                                   TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
        mpWetMix(MakeDeviceParameter(TString(u"Wet Mix"), 0.0f, 1.0f, 0.5f, TFilterDeviceParameter::kRamped,
                                     TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly)),
        mpStep(new TNonContinuesDeviceParameter(TString(u"Step"))) {
    AddParameterMember(mpGain.Get(), TString(u"mpGain"));
    AddParameterMember(mpWetMix.Get(), TString(u"mpWetMix"));
    AddParameterMember(mpStep.Get(), TString(u"mpStep"));
    InitTypeName();
  }
  void ReadLegacyChunk(TFile& file) override {
    int32_t gain = 0;
    file.ReadInt32(gain);
    mpGain->AudioValue().SetValue(static_cast<float>(gain));
  }
  TFilterDeviceParameter& Gain() const { return *mpGain; }
  TFilterDeviceParameter& WetMix() const { return *mpWetMix; }
  TFilterDeviceParameter& Step() const { return *mpStep; }

private:
  TPtr<TFilterDeviceParameter> mpGain;
  TPtr<TFilterDeviceParameter> mpWetMix;
  TPtr<TFilterDeviceParameter> mpStep;
};

template <class TKind>
TDeviceDescription LegacyTestKind(const char16_t* path, const char16_t* name, const char16_t* className) {
  TDeviceDescription description;
  description.mDevicePath = TString(path);
  description.mDeviceName = TString(name);
  description.mDisplayName = TString(name);
  description.mTypeName = TString(className);
  description.mCreator = [] { return TPtr<TFilterDevice>(new TKind()); };
  return description;
}

// "Reverb" and "*LFO" as native effects, "Synth" as a hosted effect and generator (without an
// instance), and the "Modulation" and "Mixer" kinds of the modulation sets.
inline void RegisterLegacyDeviceTestKinds() {
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  TDeviceDescription last;
  last.mTypeName = TString(u"TSampleMixerModulationDevice");
  if (factory->HasDevice(last, TString(u"Modulation"))) {
    // Each load of a loader case asks; the kinds stay filed while the factory lives.
    return;
  }
  RegisterDocumentClass<TLegacyTestEffect>(TString(u"TLegacyTestEffect"));
  RegisterDocumentClass<TLfoDevice>(TString(u"TLfoDevice"));
  factory->RegisterDevices({LegacyTestKind<TLegacyTestEffect>(u"Audio/Effects/Native", u"Reverb", u"TLegacyTestEffect"),
                            LegacyTestKind<TLfoDevice>(u"Audio/Effects/Native", u"*LFO", u"TLfoDevice")},
                           TString(u"Audio/Effects/Native"));
  factory->RegisterDevices({LegacyTestKind<TAudioPluginDevice>(u"Audio/Effects/VST", u"Synth", u"TAudioPluginDevice")},
                           TString(u"Audio/Effects/VST"));
  factory->RegisterDevices(
      {LegacyTestKind<TAudioPluginDevice>(u"Audio/Generators/VST", u"Synth", u"TAudioPluginDevice")},
      TString(u"Audio/Generators/VST"));
  factory->RegisterDevices(
      {LegacyTestKind<TSampleCompatibilityModulationDevice>(u"Modulation", u"Modulation",
                                                            u"TSampleCompatibilityModulationDevice"),
       LegacyTestKind<TSampleMixerModulationDevice>(u"Modulation", u"Mixer", u"TSampleMixerModulationDevice")},
      TString(u"Modulation"));
}

// A chain of every kind of record: the mixer, the test effect with renamed, reordered, lost and
// mapped parameters, an LFO linked into the effect, a plug-in, and a device nobody can make.
inline std::vector<TLegacyStoredDevice> LegacyLoaderChainDevices() {
  const TLegacyStoredMapping mapping{4, 7, 2, 0.25f, 0.75f, true};
  TLegacyStoredDevice effect{"Reverb",
                             LegacyDeviceRecord(false, {LegacyValueParameter("Send", 0.25f, mapping),
                                                        LegacyValueParameter("Gain", 2.0f),
                                                        {"Step", TLegacyStoredParameter::kStepped, 0.0f, mapping},
                                                        LegacyValueParameter("Gone", 0.5f, mapping)})};
  TLegacyStoredDevice lfo{"*LfoDevice", LegacyDeviceRecord(true, {LegacyValueParameter("DestEffect", 1.0f),
                                                                  LegacyValueParameter("Parameter", 3.0f)})};
  TLegacyStoredDevice plugin{"vst: Synth",
                             LegacyDeviceRecord(false, {{"Cutoff", TLegacyStoredParameter::kPluginV0, 0.0f, mapping},
                                                        {"Drive", TLegacyStoredParameter::kPluginV1}},
                                                LegacyPluginChunkVst0x(true, true, 7, {0.5f}, 0))};
  TLegacyWriter chunk;
  chunk.Int32(3);
  TLegacyStoredDevice unknown{"Nothing", chunk};
  TLegacyWriter ownChunk;
  ownChunk.Int32(2).Fill(3, 0);
  TLegacyStoredDevice ownChunkEffect{"Reverb", ownChunk};
  return {LegacyMixerDevice(), effect, lfo, plugin, unknown, ownChunkEffect};
}

inline const TLegacyLoaderCase kLegacyDspChainFileLoader{
    "LegacyDspChainFile",
    [] {
      return std::vector<TLegacySeed>{{"chain.jqt", LegacyDspChainFileBytes(LegacyLoaderChainDevices()).Data()},
                                      {"mixer-only.jqt", LegacyDspChainFileBytes({LegacyMixerDevice()}).Data()}};
    },
    [](TFile& file) {
      RegisterLegacyDeviceTestKinds();
      ReadLegacyDspChainFile(file);
    }};

// The five envelopes of an instrument that uses volume and cutoff.
inline std::vector<TLegacyStoredEnvelope> LegacyLoaderEnvelopes(bool pointLists) {
  std::vector<TLegacyStoredEnvelope> five(5);
  five[0].mActive = true;
  five[0].mBytes = {0, 255, 100, 150};
  five[0].mPointList = pointLists;
  five[0].mPoints = {{0, 0.0f}, {4, 1.0f}};
  five[1].mLfo1Mode = 2;
  five[3].mFollower = true;
  five[3].mPointList = pointLists;
  five[3].mPointListMode = 7;
  five[3].mPoints = {{2, 0.5f}};
  return five;
}

// A version byte (taken modulo 3), then the song section of that version, read into a song of
// two instruments, of which one stores envelopes. (Every load makes five devices: two seeds
// keep the seed test's thousand loads short.)
inline std::vector<uint8_t> LegacyEnvelopesLoaderSeed(int version, int instrument) {
  TLegacyWriter writer;
  writer.Byte(static_cast<uint8_t>(version));
  for (int i = 0; i < 128; ++i) {
    writer.UInt32(i == instrument ? 1 : 0);
  }
  const bool marked = version >= 1;
  writer.Append(LegacyInstrumentEnvelopesBytes(LegacyLoaderEnvelopes(marked), 3, marked));
  return writer.Data();
}

inline const TLegacyLoaderCase kLegacyEnvelopesLoader{
    "LegacyEnvelopes",
    [] {
      return std::vector<TLegacySeed>{{"v00.bin", LegacyEnvelopesLoaderSeed(0, 0)},
                                      {"v02.bin", LegacyEnvelopesLoaderSeed(2, 1)}};
    },
    [](TFile& file) {
      RegisterLegacyDeviceTestKinds();
      const TPtr<TKorvaneSong> song = LegacyLoaderSong();
      if (song->Instruments().Count() < 2) {
        song->SetNumberOfInstruments(2);
      }
      uint8_t version = 0;
      file.ReadByte(version);
      ReadLegacyEnvelopesSection(file, *song, version % 3);
    },
    &BeginLegacySongRun, &EndLegacySongRun};
