/*
 * Exercises the VST3 class factory the way a host does: deriving class ids, counting references,
 * reading factory and class descriptions, and asking for instances. The tests take the factory
 * from CreateVst3Factory and give back each reference they gain, because the lifetime test expects
 * exact counts from release. Class ids are compared as hexadecimal text, which ties the id
 * derivation to the id the factory publishes for its class.
 */
#include "shell/instance/PluginInstanceFactory.h"
#include "shell/vst3/Vst3Factory.h"
#include "tests/shell/Vst3ShellTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string Vst3IdText(const FUID& id) {
  // Sixteen id bytes print as 32 hexadecimal digits, and the 33rd element holds the terminator.
  char text[33];
  id.toString(text);
  return text;
}

}  // namespace

TEST(Vst3FactoryTest, ClassIdsSpellVstTheUniqueIdAndTheNamesFirstNineBytes) {
  struct TCase {
    int32_t mUniqueId;
    const char* mName;
    const char* mText;
  };
  // Three bytes of "VST", four of the unique id and nine of the lowercased name fill the sixteen.
  // "Korvane Lumbo" thus ends in 6B6F7276616E65206C, "korvane l", while "Abc" leaves six zero
  // bytes. A unique id of -1 contributes FFFFFFFF.
  const TCase cases[] = {
      {0x4B4C4258, "Korvane Lumbo", "5653544B4C42586B6F7276616E65206C"},
      {0x4B4C4258, "Abc", "5653544B4C4258616263000000000000"},
      {0x4B4C4258, "ABC", "5653544B4C4258616263000000000000"},
      {0x01020304, "", "56535401020304000000000000000000"},
      {-1, "korvane lumbo!", "565354FFFFFFFF6B6F7276616E65206C"},
  };
  for (const TCase& test : cases) {
    EXPECT_EQ(Vst3IdText(MakeVst3ClassId(test.mUniqueId, test.mName)), test.mText) << test.mName;
  }
  // L and X are the ninth characters, the last position that still changes the id.
  EXPECT_NE(Vst3IdText(MakeVst3ClassId(0x4B4C4258, "Korvane Lumbo")),
            Vst3IdText(MakeVst3ClassId(0x4B4C4258, "Korvane Xumbo")));
  // Past the ninth byte the name does not count.
  EXPECT_EQ(Vst3IdText(MakeVst3ClassId(0x4B4C4258, "Korvane Lumbo")),
            Vst3IdText(MakeVst3ClassId(0x4B4C4258, "Korvane Lumba")));
  // The bytes keep the text's order.
  TUID bytes;
  MakeVst3ClassId(0x4B4C4258, "Korvane Lumbo").toTUID(bytes);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0x56);
  EXPECT_EQ(static_cast<uint8_t>(bytes[15]), 0x6C);
}

TEST(Vst3FactoryTest, OneFactoryPerProcessWhileTheHostHoldsIt) {
  IPluginFactory* factory = CreateVst3Factory();
  IPluginFactory* again = CreateVst3Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory, again);
  // Both calls returned a counted reference to one object, so this release leaves one and factory
  // stays usable.
  EXPECT_EQ(again->release(), 1u);
  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Korvane");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  EXPECT_EQ(factory->countClasses(), 1);
  void* object = nullptr;
  // A successful query adds a reference, hence 1 from factory3's release and 0 from the factory's.
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &object), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(object);
  PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(std::u16string(wide.name), u"Korvane Lumbo");
  EXPECT_EQ(std::u16string(wide.vendor), u"Korvane");
  EXPECT_EQ(std::u16string(wide.version), u"1.4.4");
  EXPECT_EQ(std::u16string(wide.sdkVersion), u"VST 3.6.13");
  EXPECT_STREQ(wide.subCategories, "Instrument|Sampler");
  EXPECT_EQ(factory3->getClassInfoUnicode(1, &wide), kInvalidArgument);
  EXPECT_EQ(factory3->release(), 1u);
  EXPECT_EQ(factory->release(), 0u);
  // Made again after the host let it go, with the same class.
  IPluginFactory* later = CreateVst3Factory();
  PClassInfo plain{};
  ASSERT_EQ(later->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(Vst3IdText(FUID::fromTUID(plain.cid)), "5653544B4C42586B6F7276616E65206C");
  EXPECT_EQ(later->release(), 0u);
}

TEST(Vst3FactoryTest, RefusedCreationsMakeNothing) {
  IPluginFactory* factory = CreateVst3Factory();
  PClassInfo info{};
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  // Instances are compared with this starting count, so the check does not depend on the count
  // being zero here.
  const int before = ApiInstanceCount();
  TUID unknown = {7};
  // A non-null start value shows that the refused call itself writes null to the output.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->createInstance(unknown, IComponent::iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  object = reinterpret_cast<void*>(1);
  // Here the class is known but the interface is not one it offers; the unchanged instance count
  // below shows that nothing stays behind.
  EXPECT_EQ(factory->createInstance(info.cid, IPluginFactory::iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->createInstance(info.cid, IComponent::iid, nullptr), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo(-1, &info), kInvalidArgument);
  EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
  EXPECT_EQ(ApiInstanceCount(), before);
  EXPECT_EQ(Vst3InstanceCount(), 0);
  factory->release();
}
