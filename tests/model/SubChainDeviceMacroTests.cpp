/*
 * Exercises macros that steer parameters of devices inside a holder's two chains, and of the
 * holder itself. The fixture fills each chain with four spy devices; tests add mappings with
 * Map(), then move or remove devices, or save and load the holder, and read back a mapping's three
 * destination indices. A mapping finds its target by these indices, so they have to follow changes
 * in the chains. Further tests cover the mapped flag on the target, the text shown for a macro and
 * the change events.
 */
#include "dsp/converters/ValueConverter.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"
#include "tests/model/DeviceChainTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two inner chains, 16 macros and a parameter of its own ("Gain", behind the macros).
class TMacroHolderTestDevice : public TSubChainDevice {
public:
  TMacroHolderTestDevice()
      : TSubChainDevice(2, 16, TString(u"Splitter"), TString(u"Splitter"), TString()),
        mpGain(new TFilterDeviceParameter(TString(u"Gain"), TRange<float>(0.0f, 1.0f), 0.5f,
                                          TFilterDeviceParameter::kRamped, TFilterDeviceParameter::kUnipolar,
                                          TFilterDeviceParameter::kDeviceOnly)) {
    RegisterSubChainMembers(TString(u"DeviceChains"));
    AddParameterMember(mpGain.Get(), TString(u"mpGain"));
    InitTypeName();
  }
  TPtr<TFilterDeviceParameter> mpGain;
};

// Counts the code-3 bangs of a macro's mappings-changed event.
class TMacroBangCounter : public TObserver {
public:
  TMacroBangCounter() : TObserver(kThreadRoleGui) {}
  void OnBang(TObservable*, int code) { mCount += code == TObservable::kDidChange ? 1 : 0; }
  int mCount = 0;
};

std::string MacroUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class SubChainDeviceMacroTest : public DeviceChainTest {
protected:
  // The classes are registered under their names because the loading test rebuilds a holder with
  // its chains and mappings from XML. Spies are labelled by place, so device 2 of chain 1 is
  // "C1D2".
  void SetUp() override {
    DeviceChainTest::SetUp();
    RegisterDocumentClass<TMacroHolderTestDevice>(TString(u"TMacroHolderTestDevice"));
    RegisterDocumentClass<TSubChainDeviceChain>(TString(u"TSubChainDeviceChain"));
    RegisterDocumentClass<TSubChainDeviceMacroMapping>(TString(u"TSubChainDeviceMacroMapping"));
    mpHolder = new TMacroHolderTestDevice();
    for (int chain = 0; chain < 2; ++chain) {
      for (int i = 0; i < 4; ++i) {
        mpHolder->Chain(chain).InsertDevice(Spy(("C" + std::to_string(chain) + "D" + std::to_string(i)).c_str()).Get(),
                                            i, false);
      }
    }
  }
  void TearDown() override {
    mpHolder = nullptr;
    DeviceChainTest::TearDown();
  }

  // Looks the device up by its present position, so after a removal or swap the same arguments can
  // give another parameter. The cast is unchecked: the position must exist and hold a TSpyDevice.
  TFilterDeviceParameter& Time(int chain, int device) const {
    return *static_cast<TSpyDevice*>(mpHolder->Chain(chain).GetDevice(device))->mpTime;
  }
  // The local TPtr ends with this call, so the returned raw pointer relies on the reference the
  // macro holds. Once the mapping is removed, directly or along with its target device, the
  // pointer must not be dereferenced.
  static TSubChainDeviceMacroMapping* Map(TSubChainDeviceMacroParameter& macro, const TFilterDeviceParameter& parameter) {
    const TPtr<TSubChainDeviceMacroMapping> mapping(new TSubChainDeviceMacroMapping());
    mapping->SetDestination(&macro, &parameter);
    macro.AddMapping(mapping.Get());
    return mapping.Get();
  }
  // Gives "1/2/1" for Time(1, 2): chain 1, device 2, and the parameter's index 1 within its
  // device.
  static std::string Destination(const TSubChainDeviceMacroMapping& mapping) {
    return std::to_string(mapping.mDestChainIndex.Value()) + "/" + std::to_string(mapping.mDestDeviceIndex.Value()) +
           "/" + std::to_string(mapping.mDestParameterIndex.Value());
  }

  TPtr<TMacroHolderTestDevice> mpHolder;
};

TEST_F(SubChainDeviceMacroTest, TheHoldersOwnParameterStaysAddressedWhateverMovesInTheChains) {
  TSubChainDeviceMacroParameter& macro = mpHolder->Macro(0);
  TSubChainDeviceMacroMapping* own = Map(macro, *mpHolder->mpGain);
  EXPECT_EQ(Destination(*own), "-2/-2/" + std::to_string(mpHolder->mpGain->IndexInDevice()));
  EXPECT_EQ(own->GetDestinationDevice(), mpHolder.Get());
  // A removal, an insertion and a swap each renumber ordinary mappings to the positions they
  // touch; the -2 markers must stay out of that arithmetic.
  mpHolder->Chain(0).RemoveDevice(mpHolder->Chain(0).GetDevice(0), false);
  mpHolder->Chain(1).InsertDevice(Spy("N").Get(), 0, false);
  mpHolder->Chain(1).SwapDevices(mpHolder->Chain(1).GetDevice(0), mpHolder->Chain(1).GetDevice(2));
  EXPECT_EQ(Destination(*own), "-2/-2/" + std::to_string(mpHolder->mpGain->IndexInDevice()));
  EXPECT_EQ(own->GetDestinationParameter(), mpHolder->mpGain.Get());

  // Device index -2 addresses the holder whatever the chain says; chain -2 with another device
  // addresses nothing.
  own->mDestChainIndex = 1;
  EXPECT_EQ(own->GetDestinationDevice(), mpHolder.Get());
  own->mDestChainIndex = -2;
  own->mDestDeviceIndex = 1;
  EXPECT_EQ(own->GetDestinationDevice(), nullptr);
  EXPECT_EQ(own->GetDestinationParameter(), nullptr);
}

TEST_F(SubChainDeviceMacroTest, RemovingADeviceOfOneSubChainDropsItsMappingsAndMovesTheLaterOnes) {
  TSubChainDeviceMacroParameter& macro = mpHolder->Macro(0);
  const TSubChainDeviceMacroMapping* toRemoved = Map(macro, Time(1, 2));
  const TSubChainDeviceMacroMapping* toLater = Map(macro, Time(1, 3));
  const TSubChainDeviceMacroMapping* toChain0 = Map(macro, Time(0, 2));
  const TSubChainDeviceMacroMapping* toChain0Later = Map(macro, Time(0, 3));
  // Taken before the removal, since position 3 of chain 1 no longer exists afterwards.
  const TFilterDeviceParameter* laterTime = &Time(1, 3);
  ASSERT_EQ(Destination(*toRemoved), "1/2/1");
  mpHolder->Chain(1).RemoveDevice(mpHolder->Chain(1).GetDevice(2), false);
  // Four mappings less one. The later one goes from 1/3/1 to 1/2/1 and still reaches the same
  // parameter, while those of chain 0 keep their numbers although their device indices are the
  // same.
  ASSERT_EQ(macro.MappingCount(), 3);
  EXPECT_EQ(macro.GetMappings()[0].Get(), toLater);
  EXPECT_EQ(Destination(*toLater), "1/2/1");
  EXPECT_EQ(toLater->GetDestinationParameter(), laterTime);
  EXPECT_EQ(Destination(*toChain0), "0/2/1");
  EXPECT_EQ(Destination(*toChain0Later), "0/3/1");
}

TEST_F(SubChainDeviceMacroTest, TheMappedFlagStaysUntilTheLastMappingToTheParameterGoes) {
  TFilterDeviceParameter& time = Time(0, 1);
  TSubChainDeviceMacroMapping* first = Map(mpHolder->Macro(2), time);
  EXPECT_TRUE(time.IsMacroMapped());
  EXPECT_EQ(time.MacroIndex(), 2);
  TSubChainDeviceMacroMapping* second = Map(mpHolder->Macro(5), time);
  // The newest mapping sets the index, so 5 replaces 2 although both mappings exist.
  EXPECT_EQ(time.MacroIndex(), 5);
  mpHolder->Macro(2).RemoveMapping(first);
  EXPECT_TRUE(time.IsMacroMapped());
  // A mapping of another macro is not this macro's to remove.
  mpHolder->Macro(2).RemoveMapping(second);
  EXPECT_EQ(mpHolder->Macro(5).MappingCount(), 1);
  mpHolder->Macro(5).RemoveMapping(second);
  EXPECT_FALSE(time.IsMacroMapped());
  EXPECT_EQ(time.MacroIndex(), -1);
}

TEST_F(SubChainDeviceMacroTest, RemoveMappingsToRemovesEveryMappingOfTheMacroToTheParameter) {
  TSubChainDeviceMacroParameter& macro = mpHolder->Macro(0);
  Map(macro, Time(0, 0));
  // Three mappings lead to this parameter, two of them adjacent, and one to the same device index
  // in the other chain lies between. A loop that erased an entry and then stepped on would leave
  // one of the adjacent pair behind.
  Map(macro, Time(0, 1));
  Map(macro, Time(0, 1));
  Map(macro, Time(1, 1));
  Map(macro, Time(0, 1));
  EXPECT_TRUE(macro.IsMappedTo(&Time(0, 1)));
  macro.RemoveMappingsTo(&Time(0, 1));
  std::vector<std::string> left;
  for (const TPtr<TSubChainDeviceMacroMapping>& mapping : macro.GetMappings()) {
    left.push_back(Destination(*mapping));
  }
  EXPECT_EQ(left, (std::vector<std::string>{"0/0/1", "1/1/1"}));
  EXPECT_FALSE(macro.IsMappedTo(&Time(0, 1)));
  EXPECT_FALSE(Time(0, 1).IsMacroMapped());
}

TEST_F(SubChainDeviceMacroTest, TheMacroConverterShowsTheSingleDestinationsText) {
  TFilterDeviceParameter& time = Time(0, 0);
  time.SetValueConverter(TPtr<TValueConverter<float>>(
      new TValueConverter<float>(TRange<float>(0.0f, 1000.0f), TString(u"ms"), TString(), TString(u"%.1f"),
                                 TString(u"%g"))));
  TSubChainDeviceMacroParameter& macro = mpHolder->Macro(0);
  const TSubChainDeviceMacroParameter::TMacroValueConverter& converter = *macro.MacroConverter();
  const TRange<float> macroRange(0.0f, 100.0f);
  EXPECT_EQ(MacroUtf8(converter.ValueToString(50.0f, macroRange)), "50.0");

  TSubChainDeviceMacroMapping* mapping = Map(macro, time);
  mapping->mMin = 0.2f;
  mapping->mMax = 0.6f;
  // Half of the macro range is half of the mapping's span: 0.2 + 0.5 * 0.4 = 0.4, which the
  // destination's converter shows as 400 of 1000 ms.
  EXPECT_EQ(MacroUtf8(converter.ValueToString(50.0f, macroRange)), "400.0 ms");
  mapping->mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpFast);
  // The curve bends the macro's position before the span is applied: half becomes about 0.067, and
  // 0.2 + 0.067 * 0.4 is about 0.2267.
  EXPECT_EQ(MacroUtf8(converter.ValueToString(50.0f, macroRange)), "226.7 ms");
  mapping->mScaling.SetEnumValue(TAudioTypes::kSignalScalingLinear);

  // Typed texts read back to the macro value that shows them, also on a mapping running
  // backwards; only equal ends leave the minimum's value.
  struct TMacroTextCase {
    float mMin;
    float mMax;
    const char* mText;
    float mMacro;
  };
  // The macro value is the linear inverse: "250" on 1..0 is 0.25, and (0.25 - 1) / (0 - 1) = 0.75
  // gives 75. "900" on 0.2..0.6 lies beyond the upper end and is held at 100. With both ends at
  // 0.5 that divisor would be zero, so the result is 0.5 of the macro range, 50.
  const TMacroTextCase cases[] = {
      {0.2f, 0.6f, "400", 50.0f}, {0.2f, 0.6f, "900", 100.0f}, {1.0f, 0.0f, "250", 75.0f},
      {1.0f, 0.0f, "1000", 0.0f}, {0.6f, 0.2f, "300", 75.0f},  {0.5f, 0.5f, "900", 50.0f},
  };
  for (const TMacroTextCase& textCase : cases) {
    SCOPED_TRACE(std::string(textCase.mText) + " on " + std::to_string(textCase.mMin) + ".." +
                 std::to_string(textCase.mMax));
    mapping->mMin = textCase.mMin;
    mapping->mMax = textCase.mMax;
    float value = -1.0f;
    ASSERT_TRUE(converter.StringToValue(value, TString(textCase.mText), macroRange));
    EXPECT_NEAR(value, textCase.mMacro, 1e-3f);
    // Cases at the ends are left out: a clamped "900" would come back as 600 ms, and equal ends
    // show the same text whatever the macro value is.
    if (textCase.mMin != textCase.mMax && textCase.mMacro > 0.0f && textCase.mMacro < 100.0f) {
      float shown = 0.0f;
      ASSERT_TRUE(time.ValueConverter()->StringToValue(shown, converter.ValueToString(value, macroRange),
                                                       time.ValueRange()));
      float typed = 0.0f;
      ASSERT_TRUE(time.ValueConverter()->StringToValue(typed, TString(textCase.mText), time.ValueRange()));
      EXPECT_NEAR(shown, typed, 0.05f);
    }
  }
  // Text that holds no number fails and must leave the output argument as it was.
  float untouched = 7.0f;
  EXPECT_FALSE(converter.StringToValue(untouched, TString(u"fast"), macroRange));
  EXPECT_EQ(untouched, 7.0f);

  // A second mapping: plain one-decimal numbers again.
  Map(macro, Time(1, 0));
  EXPECT_EQ(MacroUtf8(converter.ValueToString(50.0f, macroRange)), "50.0");
}

TEST_F(SubChainDeviceMacroTest, LoadingNotifiesEveryMacrosMappingsChangedOnce) {
  Map(mpHolder->Macro(1), Time(0, 1));
  std::vector<uint8_t> bytes;
  mpHolder->SaveToXmlMemory(bytes, 0);

  const TPtr<TMacroHolderTestDevice> loaded(new TMacroHolderTestDevice());
  std::vector<TPtr<TMacroBangCounter>> counters;
  for (int i = 0; i < loaded->MacroCount(); ++i) {
    counters.emplace_back(new TMacroBangCounter());
    loaded->Macro(i).MappingsChangedObservable().AddNotifier(counters.back().Get(), &TMacroBangCounter::OnBang);
  }
  loaded->LoadFromXmlMemory(bytes.data(), bytes.size());
  // Counts are read only after pending messages have been handled, so a surplus notice still
  // waiting in the queue would be seen too.
  PumpUntilIdle();
  for (int i = 0; i < loaded->MacroCount(); ++i) {
    // Macro 1 also heard its mapping arrive.
    EXPECT_EQ(counters[static_cast<std::size_t>(i)]->mCount, i == 1 ? 2 : 1) << "macro " << i;
    // Locals are destroyed in reverse order, the counters before the loaded device, so the macros
    // must not keep notifiers to them.
    loaded->Macro(i).MappingsChangedObservable().RemoveNotifier(counters[static_cast<std::size_t>(i)].Get(),
                                                                 &TMacroBangCounter::OnBang);
  }
  ASSERT_EQ(loaded->Macro(1).MappingCount(), 1);
  EXPECT_EQ(Destination(*loaded->Macro(1).GetMappings()[0]), "0/1/1");
}

TEST_F(SubChainDeviceMacroTest, RangeAndCurveChangesOfAMappingAreTold) {
  TSubChainDeviceMacroMapping* mapping = Map(mpHolder->Macro(0), Time(0, 0));
  const TPtr<TMacroBangCounter> counter(new TMacroBangCounter());
  mpHolder->Macro(0).MappingsChangedObservable().AddNotifier(counter.Get(), &TMacroBangCounter::OnBang);
  mapping->mMin = 0.3f;
  mapping->mMax = 0.4f;
  mapping->mScaling.SetEnumValue(TAudioTypes::kSignalScalingLogFast);
  // This fourth change is not counted: the three bangs come from minimum, maximum and scaling.
  // Removing the mapping then adds the fourth.
  mapping->mDestDeviceIndex = 2;
  EXPECT_EQ(counter->mCount, 3);
  mpHolder->Macro(0).RemoveMapping(mapping);
  EXPECT_EQ(counter->mCount, 4);
  mpHolder->Macro(0).MappingsChangedObservable().RemoveNotifier(counter.Get(), &TMacroBangCounter::OnBang);
}

}  // namespace
