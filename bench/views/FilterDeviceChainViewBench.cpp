// A full redraw of a device chain row of ten devices (the generic view, each device with four
// sliders and a switch) on the shipped skin, every part invalidated and painted into a 32-bit
// surface, against a memset of the same pixel buffer. The frame buttons' icons are not part of
// the shipped skin yet: a copy of it gets stand-ins of the same size class.

#include "bench/views/RedrawBenchSupport.h"
#include "gui/core/MainFrameView.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/app/SurfaceTestSupport.h"
#include "views/devices/DefaultFilterDeviceView.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRowDevices = 10;
constexpr int kRowHeight = 130;

class TRowBenchDevice : public TEffectDevice {
public:
  TRowBenchDevice() : TEffectDevice(TString(u"RowBenchDevice"), TString(u"Row Bench"), TString(u"Row")) {
    for (const char16_t* name : {u"Drive", u"Tone", u"Mix", u"Level"}) {
      AddParameter(new TFilterDeviceParameter(TString(name), TRange<float>(0.0f, 1.0f), 0.5f,
                                              TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                              TFilterDeviceParameter::kDeviceOnly));
    }
    AddParameter(new TFilterDeviceParameter(TString(u"Lock"), TRange<float>(0.0f, 1.0f), 0.0f,
                                            TFilterDeviceParameter::kSwitch, TFilterDeviceParameter::kUnipolar,
                                            TFilterDeviceParameter::kDeviceOnly));
  }
};

// The shipped resources with the missing frame icons, for the program's run.
struct TRowBenchResources {
  TRowBenchResources() {
    namespace fs = std::filesystem;
    const char* temporary = std::getenv("TMPDIR");
    mPath = std::string(temporary && *temporary ? temporary : "/tmp") + "/lumbo-chain-row-bench-" +
            std::to_string(::getpid());
    fs::copy(LUMBO_SOURCE_DIR "/resources", mPath, fs::copy_options::recursive);
    for (const char* icon : {"ExitSmall", "MinimizeSmall", "MaximizeSmall"}) {
      fs::copy_file(mPath + "/Skin/Icons/SwitchOff.bmp", mPath + "/Skin/Icons/" + icon + ".bmp",
                    fs::copy_options::skip_existing);
    }
  }
  ~TRowBenchResources() { std::filesystem::remove_all(mPath); }
  std::string mPath;
};

void BM_DeviceChainRowFullRedraw(benchmark::State& state) {
  const TRowBenchResources resources;
  const TRedrawBenchSkinScope skin(resources.mPath.c_str());
  TPlayerPrefs::CreateInstance()->OnCreated();
  RegisterMidiMappingFrameStatics();
  {
    std::vector<TPtr<TFilterDevice>> devices;
    TPtr<TMainFrameView> frame = new TMainFrameView();
    TPtr<TFilterDeviceChainContentView> row = new TFilterDeviceChainContentView();
    frame->InsertChild(row.Get(), 0);
    for (int i = 0; i < kRowDevices; ++i) {
      devices.emplace_back(new TRowBenchDevice());
      const TPtr<TFilterDeviceView> view = new TDefaultFilterDeviceView(devices.back().Get());
      row->InsertDeviceView(view.Get(), i);
    }
    frame->SetSize(row->Width(), kRowHeight);
    state.counters["width"] = row->Width();
    frame->RefreshLinkedValues();
    auto surface = TMemoryTestSurface::Make(row->Width(), kRowHeight);
    for (auto _ : state) {
      InvalidateViewTree(*row);
      benchmark::DoNotOptimize(frame->PaintDirtyRects(*surface));
      benchmark::ClobberMemory();
    }
    frame->RemoveChild(row.Get());
  }
  ReleaseMidiMappingFrameStatics();
  TPlayerPrefs::DestroyInstance();
}
BENCHMARK(BM_DeviceChainRowFullRedraw);

// The row's width (the redraw's "width" counter): ten generic views of this device, 308 wide,
// 8 apart between margins of 4.
constexpr int kRowBenchWidth = 4 + kRowDevices * (308 + 8) - 8 + 4;

void BM_DeviceChainRowMemsetBuffer(benchmark::State& state) { RunMemsetBaseline(state, kRowBenchWidth, kRowHeight); }
BENCHMARK(BM_DeviceChainRowMemsetBuffer);

}  // namespace
