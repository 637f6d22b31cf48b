#pragma once

// A fixture that opens the team's VST 2.4 test plug-ins (and installed ones) as hosted
// instances with the real VST2 back end of the host, so the plug-ins' calls back reach the
// instance; the log lines of "VstPlugs" are kept.

#include "base/core/LogEntry.h"
#include "hosting/host/AudioPluginHost.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst2/VstPlug.h"
#include "model/devices/FilterDeviceFactory.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/hosting/KeptFloatingPointModes.h"
#include "tests/hosting/plugins/TestVst2Recorder.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

inline std::vector<std::string>& VstPlugTestLog() {
  static std::vector<std::string> lines;
  return lines;
}

class VstPlugHostedTest : public ModelTest {
protected:
  const TKeptFloatingPointModes mKeptModes;

  void SetUp() override {
    ModelTest::SetUp();
    VstPlugTestLog().clear();
    SetLogEntryObserver([](const TString& category, const TString& text) {
      if (category == u"VstPlugs") {
        VstPlugTestLog().push_back(text.ToStdString(TString::kEncodingUtf8));
      }
    });
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TAudioPluginHostPrefs::CreateInstance()->OnCreated();
    SetPluginHostingEnabled(true);
    TAudioPluginHost::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    for (TPtr<TVstPlug>& plug : mPlugs) {
      if (plug && plug->IsOpened()) {
        plug->Close();
      }
    }
    mPlugs.clear();
    TAudioPluginHost::DestroyInstance();
    TAudioPluginHostPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    SetLogEntryObserver(nullptr);
    ModelTest::TearDown();
  }

  // Opens a shared object (a full path) for playing; null when it does not open.
  TVstPlug* OpenFile(const std::string& path, int sampleRate = 48000, int blockSize = 64) {
    TPtr<TVstPlug> plug(new TVstPlug());
    if (!plug->Open(TString(path.c_str(), TString::kEncodingUtf8), TString(), nullptr, 1, sampleRate, blockSize)) {
      return nullptr;
    }
    mPlugs.push_back(plug);
    return plug.Get();
  }
  // One of the team's test plug-ins by kind ("recorder", "gain", ...).
  TVstPlug* OpenTestPlugin(const std::string& kind) {
    return OpenFile(std::string(LUMBO_TEST_VST2_FOLDER) + "LumboTest-" + kind + ".so");
  }
  static TTestVst2RecorderState& Recorder(TVstPlug& plug) {
    return *static_cast<TTestVst2RecorderState*>(plug.Effect()->object);
  }
  static int LogLinesContaining(const std::string& part) {
    int count = 0;
    for (const std::string& line : VstPlugTestLog()) {
      count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
  }

  const TScopedThreadRole mGuiRole{kThreadRoleGui};
  std::vector<TPtr<TVstPlug>> mPlugs;
};
