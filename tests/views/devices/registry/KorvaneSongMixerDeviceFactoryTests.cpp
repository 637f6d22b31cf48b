// The song mixer factory's views in a track chain: the chain shows its mixer device with the
// pre view the factory registered and ends with the mixer's post strip (golden image of the
// panel).

#include "views/devices/registry/KorvaneSongMixerDeviceFactory.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "tests/support/GoldenImage.h"
#include "tests/views/MixerMetersTestSupport.h"
#include "views/devices/FilterDeviceViewFactory.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceChainView.h"
#include "views/devices/mixer/MixerDeviceViews.h"

#include <gtest/gtest.h>

namespace {

class KorvaneSongMixerDeviceFactoryTest : public MixerMetersTest {
protected:
  // The pre view and the post strip side by side.
  static constexpr int kPanelWidth = 520;

  void SetUp() override {
    MixerMetersTest::SetUp();
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 7, [](int x, int y) { return x >= y ? 255 : 0; });
    }
    TGraphPortPrefs::Instance()->mVisualEffects.SetValue(false);
    TFilterDeviceViewFactory::CreateInstance()->OnCreated();
    TKorvaneSongMixerDeviceFactory::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    if (mChainView) {
      mFrame->RemoveChild(mChainView.Get());
    }
    mChainView = nullptr;
    TKorvaneSongMixerDeviceFactory::DestroyInstance();
    TFilterDeviceViewFactory::DestroyInstance();
    MixerMetersTest::TearDown();
  }

  TPtr<TFilterDeviceChainView> mChainView;
};

TEST_F(KorvaneSongMixerDeviceFactoryTest, ATrackChainShowsItsMixerWithTheRegisteredPreAndPostViews) {
  // The mixer alone: the panels go.
  {
    const TManeuverScope step(mSong.Get());
    while (Chain().DeviceCount() > 1) {
      Chain().RemoveDevice(Chain().GetDevice(Chain().DeviceCount() - 1), false);
    }
  }
  mChainView = new TFilterDeviceChainView(&Chain());
  mChainView->SetPosition(0, 0);
  mChainView->SetSize(kPanelWidth, 146);
  mFrame->InsertChild(mChainView.Get(), mFrame->ChildCount());
  TFilterDeviceChainContentView& content = *mChainView->Content();
  ASSERT_EQ(content.DeviceViews().size(), 1u);
  EXPECT_NE(dynamic_cast<TTrackMixerDeviceView*>(content.DeviceViews().front().Get()), nullptr);
  ASSERT_NE(content.PostView(), nullptr);
  EXPECT_NE(dynamic_cast<TTrackMixerPostDeviceView*>(content.PostView()), nullptr);
  EXPECT_LE(content.Width(), kPanelWidth);

  const TPtr<TSurface> canvas = Canvas(kPanelWidth, 146);
  mFrame->SetSize(kPanelWidth, 146);
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/TrackMixerPanel");
}

}  // namespace
