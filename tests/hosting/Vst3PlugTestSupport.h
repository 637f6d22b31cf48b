#pragma once

// The fixture of the hosted VST3 plug-in tests: the VST3 back end and the thread system up, the
// team's test plug-ins opened from the build tree, their call logs read beside the host.

#include "hosting/vst3/Vst3Host.h"
#include "hosting/vst3/Vst3Plug.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/hosting/plugins/Vst3TestPluginThrows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

// Channel buffers of one block.
struct TVst3Block {
  TVst3Block(int channels, int frames) : mData(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames))) {
    for (auto& channel : mData) {
      mPointers.push_back(channel.data());
    }
  }
  std::vector<std::vector<float>> mData;
  std::vector<float*> mPointers;
};

inline std::string Vst3TestBundle(const std::string& kind) {
  return std::string(LUMBO_VST3_TEST_PLUGIN_DIR) + "/Test" + kind + ".vst3";
}

// Holds the test plug-in's module open beside the host, so that its call log outlives the
// host's unloading, and reads the log. The module's settings and counts start afresh with each
// holder and are given back when it goes.
class TTestModule {
public:
  explicit TTestModule(const std::string& kind) {
    const std::string path = Vst3TestBundle(kind) + "/Contents/x86_64-linux/Test" + kind + ".so";
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(mHandle, nullptr) << ::dlerror();
    if (mHandle != nullptr) {
      mLog = reinterpret_cast<const char* (*)()>(::dlsym(mHandle, "LumboTestPluginCallLog"));
      mClear = reinterpret_cast<void (*)()>(::dlsym(mHandle, "LumboTestPluginClearCallLog"));
      mCrash = reinterpret_cast<void (*)(int)>(::dlsym(mHandle, "LumboTestPluginRequestCrash"));
      mThrow = reinterpret_cast<void (*)(int)>(::dlsym(mHandle, "LumboTestPluginRequestThrow"));
      mThrowAndCatch = reinterpret_cast<bool (*)()>(::dlsym(mHandle, "LumboTestPluginThrowAndCatch"));
      mMappingQueries = reinterpret_cast<int (*)()>(::dlsym(mHandle, "LumboTestPluginMappingQueries"));
      mReset = reinterpret_cast<void (*)()>(::dlsym(mHandle, "LumboTestPluginReset"));
      mReset();
    }
  }
  ~TTestModule() {
    if (mHandle != nullptr) {
      mReset();
      ::dlclose(mHandle);
    }
  }
  std::string Log() const { return mLog(); }
  void Clear() const { mClear(); }
  void RequestCrash(bool on) const { mCrash(on ? 1 : 0); }
  // The families of calls (kVst3Throw... bits) that throw from now on; 0 for none.
  void RequestThrow(int calls) const { mThrow(calls); }
  // One exception thrown and caught inside the plug-in, as its calls throw them.
  bool ThrowAndCatch() const { return mThrowAndCatch(); }
  int MappingQueries() const { return mMappingQueries(); }
  void* Handle() const { return mHandle; }

private:
  void* mHandle = nullptr;
  const char* (*mLog)() = nullptr;
  void (*mClear)() = nullptr;
  void (*mCrash)(int) = nullptr;
  void (*mThrow)(int) = nullptr;
  bool (*mThrowAndCatch)() = nullptr;
  int (*mMappingQueries)() = nullptr;
  void (*mReset)() = nullptr;
};

class Vst3PlugTest : public ThreadSystemTest {
protected:
  // Opened for scanning (0) or use (1); the caller releases.
  TVst3Plug* Open(const std::string& kind, int forUse = 0, const TString& classId = TString()) {
    auto* plug = new TVst3Plug();
    plug->AddReference();
    mOpened = plug->Open(TString(Vst3TestBundle(kind).c_str()), classId, nullptr, forUse, 44100, 256);
    return plug;
  }
  static void Drop(TVst3Plug* plug) {
    plug->Close();
    plug->TReferenceCountable::Release();
  }
  int Logged(const TLogRecorder& log, const std::u16string& category, const std::u16string& prefix) const {
    int count = 0;
    for (const auto& [entryCategory, text] : log.Recorded()) {
      count += entryCategory == category && text.rfind(prefix, 0) == 0;
    }
    return count;
  }

  TVst3Host mHost{TString("LumboTestHost")};
  bool mOpened = false;
};


// Tests that crash plug-ins: each runs in a process of its own under ctest.
using Vst3PlugDeathTest = Vst3PlugTest;
