#pragma once

// What the device parameter widget tests share: a device whose parameters the test chooses
// (name, type, range, flags), placed in the song's track chain so that its edits are undo
// steps, and a probe on the parameter-edit hook.

#include "app/application/TimerDispatcher.h"
#include "app/events/ApplicationEvents.h"
#include "document/DocumentRoot.h"
#include "tests/views/DeviceViewTestSupport.h"
#include "views/common/ParameterEditHook.h"

#include <vector>

struct TParameterShape {
  const char16_t* mName;
  TFilterDeviceParameter::TParameterType mType;
  float mMin;
  float mMax;
  float mDefault;
  int mFlags = TFilterDeviceParameter::kAllFlags;
};

class TWidgetTestDevice : public TEffectDevice {
public:
  TWidgetTestDevice() : TEffectDevice(TString(u"WidgetTestDevice"), TString(u"Widget Test"), TString(u"Widget")) {
    InitTypeName();
  }
  void AddParameters(const std::vector<TParameterShape>& shapes) {
    for (const TParameterShape& shape : shapes) {
      TPtr<TFilterDeviceParameter> parameter =
          new TFilterDeviceParameter(TString(shape.mName), TRange<float>(shape.mMin, shape.mMax), shape.mDefault,
                                     shape.mType, TFilterDeviceParameter::kUnipolar, TFilterDeviceParameter::kDeviceOnly);
      parameter->SetFlags(shape.mFlags);
      AddParameterMember(parameter.Get(), TString(u"mp") + TString(shape.mName));
      mOwn.push_back(parameter);
    }
  }
  std::vector<TPtr<TFilterDeviceParameter>> mOwn;
};

struct TParameterEditRecord {
  std::vector<TFilterDeviceParameter*> mParameters;
  bool mFlag = false;
};

class DeviceParameterWidgetTest : public DeviceViewTest {
protected:
  void SetUp() override {
    DeviceViewTest::SetUp();
    for (const char* name : {"ArrowUp", "ArrowDown"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 7, [](int x, int y) { return x >= y ? 255 : 0; });
    }
    // Each mouse event is one step of the song, as in the plug-in's editor window.
    mWindow->mDocumentRoot = mSong.Get();
    mHook = {&mEdits, [](void* context, const std::vector<TFilterDeviceParameter*>& parameters, bool flag) {
               static_cast<std::vector<TParameterEditRecord>*>(context)->push_back({parameters, flag});
             }};
    InstallParameterEditHook(&mHook);
    // The dispatcher's stopwatch starts over on the test's clock.
    Tick(0);
  }
  void TearDown() override {
    InstallParameterEditHook(nullptr);
    for (const TPtr<TView>& view : mPlaced) {
      if (view->Parent()) {
        view->Parent()->RemoveChild(view.Get());
      }
    }
    mPlaced.clear();
    mDevice = nullptr;
    mWindow->mDocumentRoot = nullptr;
    DeviceViewTest::TearDown();
  }

  // A device of these parameters at the end of the track chain; its parameter i + 1 is shape i.
  TWidgetTestDevice& NewDevice(const std::vector<TParameterShape>& shapes) {
    mDevice = new TWidgetTestDevice();
    mDevice->AddParameters(shapes);
    Chain().InsertDevice(mDevice.Get(), Chain().DeviceCount(), true);
    mSong->ClearUndoHistory();
    return *mDevice;
  }
  TFilterDeviceParameter& Parameter(int index) const { return *mDevice->mOwn.at(static_cast<size_t>(index)); }

  template <class TViewClass>
  TViewClass& Put(TViewClass* view, int x, int y) {
    view->SetPosition(x, y);
    mFrame->InsertChild(view, mFrame->ChildCount());
    mPlaced.emplace_back(view);
    return *view;
  }

  // The view window makes each gesture, from the press to the plain release, one maneuver of
  // the song; the frame the tests drive directly does not, so these do it the same way.
  template <class TEvent>
  bool AsUserEvent(TEvent event) {
    const TManeuverScope maneuver(mSong.Get());
    return event();
  }
  void BeginGesture() {
    if (!mSong->IsManeuverOpen()) {
      mSong->BeginManeuver(this);
    }
  }
  void EndGesture() {
    if (mSong->IsManeuverOpen() && mSong->ManeuverOwnerToken() == this) {
      mSong->EndManeuver();
    }
  }
  void UserClick(const TView& view, bool right = false) {
    const TPointT<int> at = CentreOf(view);
    LetTimePass();
    BeginGesture();
    right ? RightPress(at.mX, at.mY) : Press(at.mX, at.mY);
    Release(at.mX, at.mY, right ? kMouseRightUp : kMouseLeftUp);
    EndGesture();
  }
  void UserPress(int x, int y) {
    LetTimePass();
    BeginGesture();
    Press(x, y);
  }
  void UserDrag(int x, int y) {
    AsUserEvent([&] { return Drag(x, y); });
  }
  void UserRelease() {
    ReleaseHere();
    EndGesture();
  }

  // One undo step brings the value back bit for bit.
  void ExpectUndoRestores(const TFilterDeviceParameter& parameter, float before) {
    ASSERT_TRUE(mSong->CanUndo());
    mSong->Undo();
    EXPECT_EQ(parameter.mValue.Value(), before);
    EXPECT_FALSE(mSong->CanUndo()) << "one step";
  }

  // The time passes, then a frame begins: the GUI timers that are due run.
  static void Tick(int milliseconds) {
    TFakeStopwatchClock::sMilliseconds += milliseconds;
    TBeginOfNewFrameEvent event;
    TTimerDispatcher::Instance()->HandleEvent(&event);
  }

  TParameterEditHook mHook;
  std::vector<TParameterEditRecord> mEdits;
  TPtr<TWidgetTestDevice> mDevice;
  std::vector<TPtr<TView>> mPlaced;
};
