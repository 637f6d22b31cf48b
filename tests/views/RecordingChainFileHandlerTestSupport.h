#pragma once

// Loading a chain file goes through the file handler: this double notes what it was asked
// ("<file name>#<kind>") and knows only the effect chain extension.

#include "model/hooks/FileHandlerHook.h"
#include "tests/views/DeviceViewTestSupport.h"

#include <string>
#include <vector>

class TRecordingChainFileHandler : public TFileHandlerHook {
public:
  TRecordingChainFileHandler() { Register(this); }
  ~TRecordingChainFileHandler() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString& fileName, int kind, int, bool, bool) override {
    mLoaded.push_back(DeviceViewUtf8(fileName) + "#" + std::to_string(kind));
    return true;
  }
  TStringDeque FileExtensions(int kind) const override {
    return kind == kFileKindEffectChain ? TStringDeque{TString(u"*.xkvt")} : TStringDeque{};
  }
  std::vector<std::string> mLoaded;
};
