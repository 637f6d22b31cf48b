// The device view factory: registration order, the fallback creators, the default view, the
// native registry's hook and one factory per plug-in instance.

#include "views/devices/FilterDeviceViewFactory.h"

#include "base/globals/GlobalStorage.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDeviceTable.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"
#include "gui/core/GuiInputState.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/dynamics/ShaperDevice.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/views/DeviceViewTestSupport.h"
#include "views/devices/DefaultFilterDeviceView.h"
#include "views/devices/registry/NativeDeviceViewBindings.h"

// A second kind of test device, derived from the first.
class TDerivedPanelTestDevice : public TPanelTestDevice {
public:
  // Creators are looked up by class name, so the derived class sets its name again once the base
  // constructor has run.
  TDerivedPanelTestDevice() { InitTypeName(); }
};

namespace {

// Views that tell which creator made them.
class TTaggedView : public TPanelTestView {
public:
  TTaggedView(TFilterDevice* device, const char* tag) : TPanelTestView(device), mTag(tag) {}
  std::string mTag;
};

// Gives the creator's tag, "default" for the generic view and "none" for the rest. An empty
// pointer also ends as "none", because both casts of a null pointer yield null.
std::string TagOf(const TPtr<TFilterDeviceView>& view) {
  if (const auto* tagged = dynamic_cast<const TTaggedView*>(view.Get())) {
    return tagged->mTag;
  }
  return dynamic_cast<const TDefaultFilterDeviceView*>(view.Get()) ? "default" : "none";
}

// The lambda keeps the bare pointer, so the tag must outlive the creator; string literals do. The
// view copies it into a string of its own.
TFilterDeviceViewFactory::TViewCreator Tagged(const char* tag) {
  return [tag](TFilterDevice* device) { return TPtr<TFilterDeviceView>(new TTaggedView(device, tag)); };
}

class FilterDeviceViewFactoryTest : public DeviceViewTest {
protected:
  void SetUp() override {
    DeviceViewTest::SetUp();
    // Registered after the base set-up and released before the base tear-down, so the factory
    // exists just while the base fixture is up.
    RegisterFilterDeviceViewFactory();
  }
  void TearDown() override {
    ReleaseFilterDeviceViewFactory();
    DeviceViewTest::TearDown();
  }
  // Looks the instance up on every call, because it depends on the global storage that is current
  // at that moment.
  static TFilterDeviceViewFactory& Factory() { return *TFilterDeviceViewFactory::Instance(); }
};

TEST_F(FilterDeviceViewFactoryTest, TheFirstRegistrationOfAClassNameWinsByExactName) {
  Factory().RegisterViewCreators({{TString(u"TPanelTestDevice"), Tagged("first")}});
  // The later registration neither replaces the first nor fails; it simply has no effect.
  Factory().RegisterViewCreators({{TString(u"TPanelTestDevice"), Tagged("second")}});
  EXPECT_EQ(TagOf(Factory().CreateView(&Device(1))), "first");

  const TPtr<TDerivedPanelTestDevice> derived(new TDerivedPanelTestDevice());
  EXPECT_EQ(TagOf(Factory().CreateView(derived.Get())), "default") << "a derived class has no view of its base";

  // A creator that answers none decides all the same.
  Factory().RegisterViewCreators(
      {{TString(u"TDerivedPanelTestDevice"), [](TFilterDevice*) { return TPtr<TFilterDeviceView>(); }}});
  Factory().RegisterFallbackViewCreator(Tagged("fallback"));
  EXPECT_EQ(TagOf(Factory().CreateView(derived.Get())), "none");
}

TEST_F(FilterDeviceViewFactoryTest, UnregisteredClassesGoThroughTheFallbacksInOrderThenGetTheDefaultView) {
  const TPtr<TFilterDeviceView> plain = Factory().CreateView(&Device(1));
  ASSERT_EQ(TagOf(plain), "default");
  // The tag check above has already proved the type, so a static cast is enough.
  auto& fallbackView = static_cast<TDefaultFilterDeviceView&>(*plain);
  EXPECT_EQ(fallbackView.Height(), 124);
  ASSERT_EQ(fallbackView.Widgets().size(), 1u) << "the panel's one parameter";

  // The hosted plug-in kind takes only its own devices.
  Factory().RegisterFallbackViewCreator([](TFilterDevice* device) {
    return dynamic_cast<TAudioPluginDevice*>(device) ? Tagged("plug-in")(device) : TPtr<TFilterDeviceView>();
  });
  Factory().RegisterFallbackViewCreator(Tagged("last"));
  const TPtr<TAudioPluginDevice> plugin(new TAudioPluginDevice());
  EXPECT_EQ(TagOf(Factory().CreateView(plugin.Get())), "plug-in");
  EXPECT_EQ(TagOf(Factory().CreateView(&Device(1))), "last");
}

TEST_F(FilterDeviceViewFactoryTest, TheNativeRegistryHandsItsCreatorsToTheCurrentInstancesFactory) {
  const TNativeDeviceViewCreatorsHook hook = NativeDeviceViewCreatorsHook();
  ASSERT_NE(hook, nullptr);
  // This creator type returns a bare pointer to a reference-counted object, where the factory's
  // own creators return a TPtr.
  const TNativeDeviceViewCreator creator = [](TFilterDevice* device) -> TReferenceCountable* {
    return new TTaggedView(device, "native");
  };
  // Calls the hook as the native registry would, without binding any native device.
  hook({{TString(u"TPanelTestDevice"), creator}});
  EXPECT_EQ(TagOf(Factory().CreateView(&Device(1))), "native");

  // Another instance has a factory of its own, empty until its registry runs.
  const TFilterDeviceViewFactory* own = &Factory();
  const int other = CreateGlobalStorage();
  {
    // Makes the other storage current until the closing brace, so Instance() answers with that
    // storage's factory in between.
    const TGlobalStorageScope scope(other);
    ASSERT_NE(TFilterDeviceViewFactory::Instance(), nullptr);
    EXPECT_NE(TFilterDeviceViewFactory::Instance(), own);
    // The native creator registered above must not show up here; the same device therefore gets
    // the default view.
    EXPECT_TRUE(TFilterDeviceViewFactory::Instance()->NamedCreators().empty());
    EXPECT_EQ(TagOf(TFilterDeviceViewFactory::Instance()->CreateView(&Device(1))), "default");
    TFilterDeviceViewFactory::Instance()->RegisterViewCreators({{TString(u"TPanelTestDevice"), Tagged("other")}});
    ForgetGuiInputState();
  }
  // Back in the first storage, the tag "other" must have left no trace: one named creator, and
  // still the native one.
  EXPECT_EQ(Factory().NamedCreators().size(), 1u) << "the other instance's registration stays there";
  EXPECT_EQ(TagOf(Factory().CreateView(&Device(1))), "native");
  // Destroyed after the scope has ended, when it is no longer the current storage.
  DestroyGlobalStorage(other);

  ReleaseFilterDeviceViewFactory();
  EXPECT_EQ(NativeDeviceViewCreatorsHook(), nullptr);
  // Registers again because the fixture's tear-down releases the factory once more.
  RegisterFilterDeviceViewFactory();
}

TEST_F(FilterDeviceViewFactoryTest, TheShaperAndTheKindsSharingItsViewGetTheGenericView) {
  ASSERT_TRUE(BindNativeDeviceKinds());
  // Runs after the kinds are bound; the shaper's row must then hold a view creator.
  BindGenericNativeDeviceViews();
  const TNativeDeviceCreators* shaper = NativeDeviceBinding(ShaperNativeDeviceRowIndex());
  ASSERT_NE(shaper, nullptr);
  ASSERT_NE(shaper->mCreateView, nullptr);
  const TPtr<TShaperDevice> device(new TShaperDevice());
  // The creator returns a bare pointer, and the TPtr takes hold of it so that the view is released
  // at the end of the test.
  const TPtr<TReferenceCountable> view(shaper->mCreateView(device.Get()));
  EXPECT_NE(dynamic_cast<TDefaultFilterDeviceView*>(view.Get()), nullptr);
  // The bindings were made by this test and not by the fixture, so the test removes them itself.
  UnbindNativeDevices();
}

TEST_F(FilterDeviceViewFactoryTest, ThePostViewCreatorIsEmptyUntilTheMixerKindsSetIt) {
  // An unset creator is an empty function, which tests as false and must not be called.
  EXPECT_FALSE(Factory().PostDeviceViewCreator());
  Factory().SetPostDeviceViewCreator([](TFilterDevice* device) {
    return dynamic_cast<TTrackMixerDevice*>(device) ? TPtr<TView>(new TView()) : TPtr<TView>();
  });
  // Device 0 is the mixer device and gets a view. Device 1 is not, so the creator's empty answer
  // has to come through unchanged.
  EXPECT_TRUE(Factory().PostDeviceViewCreator()(&Device(0)));
  EXPECT_FALSE(Factory().PostDeviceViewCreator()(&Device(1)));
}

}  // namespace
