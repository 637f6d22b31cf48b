// The side-chain indicator: its size around the icon, its tooltip and colours following the
// device's side-chain query as the view's update pass asks it.

#include "views/devices/SideChainIndicatorView.h"

#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "model/devices/dynamics/CompressorDevice.h"
#include "tests/views/devices/effects/EffectDeviceViewTestSupport.h"

#include <string>

namespace {

class SideChainIndicatorViewTest : public EffectDeviceViewTest {
protected:
  // The icon is written after the base class's SetUp() and before a view is made. Its 12 x 10
  // pixels are the size the view is built around.
  void SetUp() override {
    EffectDeviceViewTest::SetUp();
    WriteGreyBmp("Skin/Icons/SideChain.bmp", 12, 10, [](int x, int y) { return x == y ? 255 : 0; });
  }
  // The answer is read through the context on every call, so a test changes it by writing its own
  // bool.
  static bool Answer(const void* context) { return *static_cast<const bool*>(context); }
};

TEST_F(SideChainIndicatorViewTest, ItLightsWhileTheSideChainIsFed) {
  TCompressorDevice& device = NewEffect<TCompressorDevice>();
  const TPtr<TSideChainIndicatorView> indicator(new TSideChainIndicatorView(&device));
  Put(indicator.Get(), 0, 0);
  // A margin of 4 on each side of the icon: 12 + 8 = 20 by 10 + 8 = 18.
  EXPECT_EQ(indicator->Size(), TPointT<int>(12 + 8, 10 + 8));
  ASSERT_NE(indicator->Icon(), nullptr);
  EXPECT_EQ(indicator->Icon()->Position(), TPointT<int>(4, 4));
  const std::string free = "This device's side-chain can be feed from other tracks with a #Sidechain device.";
  EXPECT_FALSE(indicator->IsConnected()) << "no query installed";
  EXPECT_EQ(Text(indicator->Tooltip()), free);
  const TSkinColors& colours = *TSkinColors::Instance();
  EXPECT_EQ(indicator->Icon()->FirstColor(), colours.mMain_Font.Value());

  bool fed = true;
  device.SideChainInputConnectedQuery().Install(&SideChainIndicatorViewTest::Answer, &fed);
  EXPECT_FALSE(indicator->IsConnected()) << "until the update pass asks";
  indicator->RefreshLinkedValues();
  EXPECT_TRUE(indicator->IsConnected());
  EXPECT_EQ(Text(indicator->Tooltip()),
            "This device's side-chain input currently is connected.\n"
            "Open the mixer view and select this device, to see what feeds the side-chain.");
  EXPECT_EQ(Text(indicator->Icon()->Tooltip()), Text(indicator->Tooltip()));
  EXPECT_EQ(indicator->Icon()->FirstColor(), colours.mSelected_Button_Font.Value());
  EXPECT_EQ(indicator->Icon()->SecondColor(), colours.mSelected_Button_Back.Value());

  // Writing the bool changes nothing by itself; the next pass asks the query again and takes the
  // free text back.
  fed = false;
  indicator->RefreshLinkedValues();
  EXPECT_EQ(Text(indicator->Tooltip()), free);
  // The context's address names the query to remove. It has to go before the test returns, as fed
  // is a local that the query would still read.
  device.SideChainInputConnectedQuery().Remove(&fed);
}

}  // namespace
