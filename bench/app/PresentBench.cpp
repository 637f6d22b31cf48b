// A full-window present of a 1280 × 800 back buffer through the graph port (shared-memory put
// and plain put, each with its one round trip) against a memcpy of the same bytes into a second
// buffer. Runs against an Xvfb of its own; without one the present benchmarks are skipped.

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "app/platform/x11/X11Display.h"
#include "app/windows/PresentableWindow.h"
#include "app/windows/Window.h"
#include "base/globals/GlobalStorage.h"

#include "tests/app/XvfbSupport.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kPresentWidth = 1280;
constexpr int kPresentHeight = 800;
// 1280 × 800 × 4 = 4,096,000 bytes, the amount that the presents and the memcpy each report per
// iteration, which makes their rates comparable.
constexpr size_t kPresentBytes = size_t(kPresentWidth) * size_t(kPresentHeight) * 4;

// Gives the port a real, mapped X window and a back buffer of the same size. The scale is fixed at
// 1:1 and the window always reports itself as shown.
class TPresentBenchWindow : public TWindow, public TPresentableWindow {
public:
  explicit TPresentBenchWindow(TGraphPort& port) : TWindow(nullptr, kMainWindow) {
    // Held to the end of the constructor, across the raw Xlib calls. The mutex is recursive, so
    // code called from here may take it again on this thread.
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    Display* display = TX11Display::Current()->Handle();
    mWindow = XCreateSimpleWindow(display, Window(TX11Display::Current()->RootWindowId()), 0, 0, kPresentWidth,
                                  kPresentHeight, 0, 0, 0);
    XMapWindow(display, mWindow);
    // Xlib buffers requests; this sends them and waits until the server has handled them, so
    // creating and mapping the window does not spill into the timed presents.
    XSync(display, False);
    mBackBuffer = port.CreateSurface({kPresentWidth, kPresentHeight});
  }
  unsigned long PresentationWindowId() const override { return mWindow; }
  // Lends the surface without passing ownership: mBackBuffer keeps it.
  TSurface* BackBufferSurface() const override { return mBackBuffer.Get(); }
  TRatio PresentationScaleRatio() const override { return {1, 1}; }
  bool IsPresentationShown() const override { return true; }
  bool IsPresentationResizable() const override { return true; }

  TPtr<TSurface> mBackBuffer;

private:
  Window mWindow = 0;
};

// One server, storage, port and window for the whole run (never torn down: the process ends).
struct TPresentBenchSetUp {
  TPresentBenchSetUp() {
    server = std::make_unique<TXvfbServer>(kPresentWidth, kPresentHeight, 24);
    // Leaves port null, which is how PresentFullWindow learns that there is no server to present
    // to.
    if (!server->IsRunning()) {
      return;
    }
    if (!HasGlobalStorage()) {
      CreateGlobalStorage();
    }
    TSingleton<TGraphPortPrefs>::CreateInstance();
    RegisterGraphPort();
    // An unchecked cast: it relies on the registered port being the X11 implementation.
    port = static_cast<TGraphPortImpl*>(TGraphPort::Instance());
    window = new TPresentBenchWindow(*port);
  }
  std::unique_ptr<TXvfbServer> server;
  TGraphPortImpl* port = nullptr;
  TPtr<TPresentBenchWindow> window;
};

TPresentBenchSetUp* gPresentSetUp = nullptr;

// Builds the set-up on first use, so a run that selects only the memcpy benchmark starts no
// server. Later calls, from either present benchmark, share the same one.
TPresentBenchSetUp& PresentSetUp() {
  if (!gPresentSetUp) {
    gPresentSetUp = new TPresentBenchSetUp();
    // The server goes with the process; nothing uses the connection after the benchmarks.
    std::atexit([] { gPresentSetUp->server.reset(); });
  }
  return *gPresentSetUp;
}

void PresentFullWindow(benchmark::State& state, bool compatibility) {
  TPresentBenchSetUp& setUp = PresentSetUp();
  if (!setUp.port) {
    state.SkipWithError("no Xvfb");
    return;
  }
  // Set on each call, because the preference outlives the benchmark and would otherwise keep the
  // value the previous one chose.
  TGraphPortPrefs::Instance()->mCompatibilityBlitMode.SetValue(compatibility);
  const std::vector<TRectT<int>> whole = {{0, 0, kPresentWidth, kPresentHeight}};
  for (auto _ : state) {
    setUp.port->BlitDirtyRects(*setUp.window, whole);
  }
  // If the port took a path other than the requested one, the run is reported as an error, so its
  // time cannot appear under the wrong name. Only the last present is looked at.
  if (setUp.port->LastPresentPath() != (compatibility ? TGraphPortImpl::kPlainPut : TGraphPortImpl::kSharedMemoryPut)) {
    state.SkipWithError("the present took another path");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPresentBytes));
}

void BM_PresentSharedMemoryPut1280x800(benchmark::State& state) { PresentFullWindow(state, false); }
BENCHMARK(BM_PresentSharedMemoryPut1280x800)->Unit(benchmark::kMicrosecond);

void BM_PresentPlainPut1280x800(benchmark::State& state) { PresentFullWindow(state, true); }
BENCHMARK(BM_PresentPlainPut1280x800)->Unit(benchmark::kMicrosecond);

void BM_Memcpy1280x800(benchmark::State& state) {
  // Filling both vectors here writes their memory before the loop, so the first copy is not
  // charged for first-touch page faults.
  std::vector<uint8_t> source(kPresentBytes, 0x21);
  std::vector<uint8_t> destination(kPresentBytes);
  for (auto _ : state) {
    uint8_t* target = destination.data();
    benchmark::DoNotOptimize(target);
    std::memcpy(target, source.data(), kPresentBytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPresentBytes));
}
BENCHMARK(BM_Memcpy1280x800)->Unit(benchmark::kMicrosecond);

}  // namespace
