/*
 * Checks the splitter device's fixed parameter layout, the names it derives from its type, its
 * short name and its reset. Each test builds its own splitter and compares text through a UTF-8
 * helper. Names are read straight after the property is set, with no message pumping in between.
 */
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SplitterDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string SplitterUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

using SplitterDeviceTest = DeviceChainTest;

TEST_F(SplitterDeviceTest, TheParametersFollowTheMacrosAndTheNamesFollowTheType) {
  const TPtr<TSplitterDevice> splitter(new TSplitterDevice());
  ASSERT_EQ(splitter->MacroCount(), 16);
  ASSERT_EQ(splitter->ChainCount(), 2);
  // Macros come before these, yet the first of them is at 17 rather than 16, since index 0 belongs
  // to the on/off parameter. Macro mappings address parameters by index, so a changed order would
  // point them at other parameters.
  EXPECT_EQ(splitter->ParameterAt(17), &splitter->VolumeChain1());
  EXPECT_EQ(splitter->ParameterAt(18), &splitter->VolumeChain2());
  EXPECT_EQ(splitter->ParameterAt(19), &splitter->SplitFrequency());
  EXPECT_FLOAT_EQ(splitter->VolumeChain1().ValueRange().Max(), 1.4125376f);
  EXPECT_FLOAT_EQ(splitter->SplitFrequency().DefaultValue(), 0.33099312f);
  struct TNamesCase {
    TSplitterDevice::TType mType;
    const char* mGain1;
    const char* mGain2;
    const char* mChain1;
    const char* mChain2;
  };
  const TNamesCase cases[] = {
      {TSplitterDevice::kFrequency, "Low Gain", "High Gain", "Low", "High"},
      {TSplitterDevice::kMidSide, "Mid Gain", "Side Gain", "Mid", "Side"},
      {TSplitterDevice::kParallel, "L1 Gain", "L2 Gain", "Layer 1", "Layer 2"},
  };
  for (const TNamesCase& namesCase : cases) {
    SCOPED_TRACE(namesCase.mChain1);
    // All cases run on one splitter; with parallel last, its names are seen to return after two
    // other types.
    splitter->mType.SetEnumValue(namesCase.mType);
    EXPECT_EQ(SplitterUtf8(splitter->VolumeChain1().DisplayName().Value()), namesCase.mGain1);
    EXPECT_EQ(SplitterUtf8(splitter->VolumeChain2().DisplayName().Value()), namesCase.mGain2);
    EXPECT_EQ(SplitterUtf8(splitter->Chain(0).mChainName.Value()), namesCase.mChain1);
    EXPECT_EQ(SplitterUtf8(splitter->Chain(1).mChainName.Value()), namesCase.mChain2);
  }
}

TEST_F(SplitterDeviceTest, ASelectedPresetShowsItsNameAfterSAndAResetGoesBackToParallel) {
  const TPtr<TSplitterDevice> splitter(new TSplitterDevice());
  const std::string plain = SplitterUtf8(splitter->ShortName());
  splitter->SetSelectedPreset(TString(u"Wide"), TString(u"User"));
  EXPECT_EQ(SplitterUtf8(splitter->ShortName()), "S:Wide");
  splitter->SetSelectedPreset(TString(), TString());
  EXPECT_EQ(SplitterUtf8(splitter->ShortName()), plain);

  // Both values are moved off their defaults first, otherwise a reset that did nothing would still
  // pass.
  splitter->mType.SetEnumValue(TSplitterDevice::kFrequency);
  splitter->mMonitorVisibleChain = 1;
  splitter->ResetPropertiesToDefaults();
  EXPECT_EQ(splitter->mType.Value(), TSplitterDevice::kParallel);
  EXPECT_EQ(splitter->mMonitorVisibleChain.Value(), -1);
}

}  // namespace
