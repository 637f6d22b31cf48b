#pragma once

// What the parameter and mapping tests share: a document root holding one parameter as its
// member "Delay", with the mapping class registered so that documents and clones can make
// mappings, and a way to act in another thread role on the test thread.

#include "base/text/ConstantStrings.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "tests/model/PresetTestSupport.h"

class TParameterTestRoot : public TDocumentRoot {
public:
  explicit TParameterTestRoot(TFilterDeviceParameter* parameter) : mpDelay(parameter) {
    AddNodeMember(mpDelay.Get(), MemberNameToElementName(TString(u"mpDelay")), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TPtr<TFilterDeviceParameter> mpDelay;
};

class DeviceParameterTest : public PresetTest {
protected:
  void SetUp() override {
    PresetTest::SetUp();
    // As the API start-up does: numbers are then written in the program's own forms ("0.0").
    InitConstantStrings();
    RegisterDocumentClass<TMidiMapping>(TString(u"TMidiMapping"));
  }
  void TearDown() override {
    PresetTest::TearDown();
    ReleaseConstantStrings();
  }

  static TPtr<TFilterDeviceParameter> MakeParameter(float min, float max, float defaultValue,
                                                    TFilterDeviceParameter::TParameterType type,
                                                    TFilterDeviceParameter::TParameterPolarity polarity =
                                                        TFilterDeviceParameter::kUnipolar) {
    return TPtr<TFilterDeviceParameter>(new TFilterDeviceParameter(TString(u"Delay"), TRange<float>(min, max),
                                                                   defaultValue, type, polarity,
                                                                   TFilterDeviceParameter::kMixerAndDevice));
  }
};
