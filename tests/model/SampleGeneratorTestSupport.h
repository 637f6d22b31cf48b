/*
 * Gives generator tests a song that owns one instrument, and a filter device whose upkeep hooks
 * write lines of text instead of doing work. A test puts recorders into effect chains, edits the
 * generator and compares mCalls with the strings it expects, so both the order and the arguments
 * of the calls count. Setup goes from the base fixture to class registration, then the static
 * default counts, and only then the instrument, which is built under those counts. The undo
 * history is cleared last, so that tests start counting steps from zero.
 */
#pragma once

// What the sample generator tests share: an instrument inside a song, and a device that
// records the index upkeep calls the generator makes on the devices of its effect chains.

#include "model/devices/FilterDevice.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "tests/model/SongTestSupport.h"

#include <string>
#include <vector>

class TUpkeepRecordingDevice : public TFilterDevice {
public:
  TUpkeepRecordingDevice() : TFilterDevice(TString(u"Recorder"), TString(u"Recorder"), TString(u"Rec")) {
    InitTypeName();
  }
  TString PresetTypeName() const override { return TString(u"DSP Device"); }

  // None of these overrides calls the TFilterDevice version, so a recorder only logs. An insertion
  // over the range 2 to 5 with delta 1 becomes "sample {2,5} +1", and the same call for chains
  // starts with "chain".
  void OnSampleInserted(const TRange<int>& range, int delta) override {
    mCalls.push_back("sample " + Span(range, delta));
  }
  void OnSampleRemoved(int index) override { mCalls.push_back("sample removed " + std::to_string(index)); }
  void OnSamplesSwapped(int first, int second) override {
    mCalls.push_back("samples swapped " + std::to_string(first) + "," + std::to_string(second));
  }
  void OnTrackInserted(const TRange<int>& range, int delta) override {
    mCalls.push_back("chain " + Span(range, delta));
  }
  void OnTrackRemoved(int index) override { mCalls.push_back("chain removed " + std::to_string(index)); }
  void OnTracksSwapped(int first, int second) override {
    mCalls.push_back("chains swapped " + std::to_string(first) + "," + std::to_string(second));
  }

  // Grows for the whole life of the device. A test that cares about one edit only has to clear it
  // first.
  std::vector<std::string> mCalls;

private:
  // A plus sign is added by hand for positive deltas, since std::to_string writes a sign only for
  // negative ones: "{3,7} +1", "{3,7} -2", "{3,7} 0".
  static std::string Span(const TRange<int>& range, int delta) {
    return "{" + std::to_string(range.Min()) + "," + std::to_string(range.Max()) + "} " +
           (delta > 0 ? "+" : "") + std::to_string(delta);
  }
};

class SampleGeneratorTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterDocumentClass<TInstrumentParameterMapping>(TString(u"TInstrumentParameterMapping"));
    RegisterDocumentClass<TUpkeepRecordingDevice>(TString(u"TUpkeepRecordingDevice"));
    // The plug-in's start-up values: one set and one chain per new instrument.
    TInstrumentSampleGenerator::SetDefaultCounts(1, 1);
    mSong = NewSong();
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    // A plain pointer that outlives the local TPtr. It relies on the song's instrument list to
    // keep the instrument alive.
    mInstrument = instrument.Get();
    mSong->ClearUndoHistory();
  }
  // Drops the plain pointer before the song that keeps its target alive. The default counts are
  // static, so they are set to zero here rather than left at one for tests that run later in the
  // same process.
  void TearDown() override {
    mInstrument = nullptr;
    mSong = TPtr<TKorvaneSong>();
    TInstrumentSampleGenerator::SetDefaultCounts(0, 0);
    SongTest::TearDown();
  }

  TInstrumentSampleGenerator& Generator() const { return mInstrument->SampleGenerator(); }

  // Samples appended until the generator holds `count`.
  void FillSamples(int count) {
    // The count is read again on each pass, so every insertion goes to the current end. A
    // generator that already holds enough samples is left as it is; none are removed.
    while (Generator().GetSampleCount() < count) {
      Generator().InsertSample(Generator().GetSampleCount());
    }
  }
  // The recorder goes behind the devices already in the chain. The returned pointer owns nothing
  // and is good only while the chain holds the device.
  TUpkeepRecordingDevice* AppendRecorder(int chain) {
    TSampleFilterDeviceChain* deviceChain = Generator().DeviceChains().At(chain);
    const TPtr<TUpkeepRecordingDevice> device(new TUpkeepRecordingDevice());
    deviceChain->InsertDevice(device.Get(), deviceChain->DeviceCount(), false);
    return device.Get();
  }
  // All destination fields are filled before AddMapping, so the macro receives a finished mapping.
  // The destination parameter is always number 0.
  TInstrumentParameterMapping* MapMacro(int macro, int type, int chain, int device) {
    const TPtr<TInstrumentParameterMapping> mapping(new TInstrumentParameterMapping());
    mapping->mDestChainType.SetValue(type);
    mapping->mDestChainIndex = chain;
    mapping->mDestDeviceIndex = device;
    mapping->mDestParameterIndex = 0;
    mInstrument->GlobalProperties().GetMacro(macro)->AddMapping(mapping.Get());
    return mapping.Get();
  }
  // {type, chain} of the macro's mappings, in order.
  std::vector<std::pair<int, int>> MappedChains(int macro) const {
    std::vector<std::pair<int, int>> chains;
    for (const TInstrumentParameterMapping* mapping : mInstrument->GlobalProperties().GetMacro(macro)->GetMappings()) {
      chains.emplace_back(mapping->mDestChainType.Value(), mapping->mDestChainIndex.Value());
    }
    return chains;
  }
  std::vector<std::string> SetNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().GetModulationSetCount(); ++i) {
      names.push_back(SongUtf8(Generator().ModulationSets().At(i)->mName.Value()));
    }
    return names;
  }
  std::vector<std::string> ChainNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Generator().GetDeviceChainCount(); ++i) {
      names.push_back(SongUtf8(Generator().DeviceChains().At(i)->mName.Value()));
    }
    return names;
  }
  std::string UndoName() const { return SongUtf8(mSong->UndoChain().UndoName()); }

  TPtr<TKorvaneSong> mSong;
  TKorvaneInstrument* mInstrument = nullptr;
};
