/*
 * Checks how devices move between chains: through the two clipboards, directly from chain to
 * chain, and through chain and preset files. The first fixture puts memory clipboards in place of
 * the real ones and keeps the target chain under a document root, so that edits can be grouped
 * into undo steps. The second adds the device factory, which decides what a plain chain accepts.
 * Tests typically fill a chain, run one transfer, then compare device kinds, parameter values or
 * the whole chain XML, and finally take the status messages or question boxes. Taking these also
 * clears them for the next check.
 */
#include "document/UndoChain.h"
#include "model/devices/FilterDeviceClipboard.h"
#include "model/devices/FilterDeviceContainerClipboard.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "tests/document/XmllintSupport.h"
#include "tests/model/ClipboardTestSupport.h"
#include "tests/model/DeviceChainTestSupport.h"
#include "tests/support/RoleAssertionChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A device whose class the registry does not know: every copy of it fails.
class TUncopyableSpyDevice : public TSpyDevice {
public:
  TUncopyableSpyDevice() { InitTypeName(); }
};

// Any kind other than "Chorus" or "Mixer" gives a plain "Delay" spy. The time value is what tests
// use to recognise a device after copying, so devices within a test get different ones.
TPtr<TSpyDevice> TransferSpy(const char* label, float time, const char16_t* kind = u"Delay") {
  TPtr<TSpyDevice> device;
  if (TString(kind) == u"Chorus") {
    device = new TChorusSpyDevice();
  } else if (TString(kind) == u"Mixer") {
    device = new TMixerSpyDevice();
  } else {
    device = new TSpyDevice();
  }
  device->mLabel = label;
  device->mpTime->mValue = time;
  return device;
}

// Accepts any document node, so it also produces clipboard content from clipboard nodes. Equal
// text means equal saved state; it says nothing about whether the objects are the same.
std::string ChainXml(TDocumentNode& chain) {
  std::vector<uint8_t> bytes;
  chain.SaveToXmlMemory(bytes, 0);
  return std::string(bytes.begin(), bytes.end());
}

class DeviceChainTransferTest : public DeviceChainTest {
protected:
  void SetUp() override {
    DeviceChainTest::SetUp();
    // Only the name is declared, without RegisterDocumentClass. Copying therefore fails, yet the
    // error message can still name the class.
    DeclareClassName(typeid(TUncopyableSpyDevice), TString(u"TUncopyableSpyDevice"));
    RegisterDocumentClass<TFilterDeviceClipboard>(TString(u"TFilterDeviceClipboard"));
    RegisterDocumentClass<TFilterDeviceContainerClipboard>(TString(u"TFilterDeviceContainerClipboard"));
    RegisterDocumentClass<TKorvaneDeviceChain>(TString(u"TKorvaneDeviceChain"));
    // The two names registered here must match those that DeviceClipboard and ChainClipboard look
    // up, because both helpers dereference the result of Find directly.
    mClipboards.emplace();
    mClipboards->RegisterClipboardType(TString(u"FilterDeviceClipboard"));
    mClipboards->RegisterClipboardType(TString(u"FilterDeviceContainerClipboard"));
    mRoot = new TChainTestRoot();
  }
  // The document goes first, then the clipboards, then the base fixture, the reverse of SetUp.
  // Clearing mRoot by hand matters because GoogleTest destroys the fixture's members only after
  // TearDown.
  void TearDown() override {
    mRoot = nullptr;
    mClipboards.reset();
    DeviceChainTest::TearDown();
  }

  TSpyChain& Chain() { return *mRoot->mpChain; }
  TFilterDevice* Device(int index) { return Chain().GetDevice(index); }
  // The unchecked cast requires a spy device at the index.
  float Time(int index) { return static_cast<TSpyDevice*>(Device(index))->mpTime->mValue.Value(); }
  // Appends in order, since the index is the current count on each pass. A mixer must therefore
  // come first in the list to land at index 0.
  void Fill(TFilterDeviceContainer& chain, const std::vector<TPtr<TSpyDevice>>& devices) {
    for (const TPtr<TSpyDevice>& device : devices) {
      chain.InsertDevice(device.Get(), chain.DeviceCount(), false);
    }
  }
  TMemoryClipboard& DeviceClipboard() { return *mClipboards->Find("FilterDeviceClipboard"); }
  TMemoryClipboard& ChainClipboard() { return *mClipboards->Find("FilterDeviceContainerClipboard"); }
  // Reads device names rather than labels, so the result also works for copies and for chains that
  // are not spies.
  std::vector<std::string> Kinds(TFilterDeviceContainer& chain) {
    std::vector<std::string> kinds;
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      kinds.push_back(PresetUtf8(chain.GetDevice(i)->DeviceName()));
    }
    return kinds;
  }

  std::optional<TMemoryClipboardHook> mClipboards;
  TPtr<TChainTestRoot> mRoot;
};

TEST_F(DeviceChainTransferTest, AChainCopiedAndPastedBackIsTheSameDocument) {
  Fill(Chain(), {TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus"), TransferSpy("C", 0.3f)});
  Chain().SelectDevice(Device(1));
  // Taken after the selection, so both snapshots describe a chain with B selected.
  const std::string before = ChainXml(Chain());
  // Held, so that a pasted device cannot be made at its address.
  const TPtr<TFilterDevice> firstBefore(Device(0));

  Chain().CopyChainToClipboard();
  ASSERT_EQ(ChainClipboard().mWrites, 1);
  EXPECT_NE(ChainClipboard().Text().find("<FilterDeviceContainerClipboard"), std::string::npos);
  Chain().PasteChainFromClipboard();

  EXPECT_EQ(ChainXml(Chain()), before);
  // Equal XML alone would also result from a paste that did nothing; the changed address shows
  // that the device was really replaced.
  EXPECT_NE(Device(0), firstBefore.Get());
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 1);
  EXPECT_TRUE(TakeStatusMessages().empty());

  // Appending adds one more copy of each, and pasting twice gives independent devices.
  Chain().AppendChainFromClipboard();
  // Three devices plus three copies make six. Index 5 is then the copy of C and has to show its
  // time of 0.3.
  EXPECT_EQ(Kinds(Chain()),
            (std::vector<std::string>{"Delay", "Chorus", "Delay", "Delay", "Chorus", "Delay"}));
  EXPECT_NE(Device(0), Device(3));
  EXPECT_FLOAT_EQ(Time(5), 0.3f);
}

// The target holds M and A, the source X and Y. Pasting drops A and keeps M, which gives Mixer,
// Chorus, Delay. The final label check shows that index 0 is still the original object and not
// another device of the same kind.
TEST_F(DeviceChainTransferTest, PastingReplacesEveryDeviceButTheMixer) {
  Chain().mHasMixer = true;
  Fill(Chain(), {TransferSpy("M", 0.5f, u"Mixer"), TransferSpy("A", 0.1f)});
  const TPtr<TSpyChain> source(new TSpyChain());
  Fill(*source, {TransferSpy("X", 0.7f, u"Chorus"), TransferSpy("Y", 0.8f)});
  source->CopyChainToClipboard();
  Chain().PasteChainFromClipboard();
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Mixer", "Chorus", "Delay"}));
  EXPECT_EQ(static_cast<TSpyDevice*>(Device(0))->mLabel, "M");
}

TEST_F(DeviceChainTransferTest, ClipboardContentThatDoesNotLoadChangesNothing) {
  Fill(Chain(), {TransferSpy("A", 0.1f)});
  const std::string before = ChainXml(Chain());
  // These two nodes give well-formed clipboard XML with nothing inside, a different failure from
  // text that does not parse.
  const TPtr<TFilterDeviceClipboard> emptyDeviceNode(new TFilterDeviceClipboard());
  const TPtr<TFilterDeviceContainerClipboard> emptyChainNode(new TFilterDeviceContainerClipboard());
  const std::string emptyDevice = ChainXml(*emptyDeviceNode);
  const std::string emptyChain = ChainXml(*emptyChainNode);
  const std::string noClipboardText = "Failed to create a new device from the clipboard!";

  struct TBadContentCase {
    const char* mWhat;
    std::string mContent;
    // A member pointer fits here because pasting and appending a chain share one signature without
    // arguments. The device pastes need an argument, so the lambdas below wrap them.
    void (TFilterDeviceContainer::*mPaste)();
    std::string mExpectedStart;  // of the one error status
  };
  const auto pasteNew = [](TFilterDeviceContainer& chain) { chain.PasteNewDevice(0); };
  const auto pasteSettings = [this](TFilterDeviceContainer& chain) { chain.PasteDeviceSettings(Device(0)); };
  const std::vector<TBadContentCase> chainCases{
      {"chain garbage", "not xml <", &TFilterDeviceContainer::PasteChainFromClipboard,
       "Paste failed with the error: '"},
      {"chain garbage appended", "not xml <", &TFilterDeviceContainer::AppendChainFromClipboard,
       "Appending failed with the error: '"},
      {"no chain", emptyChain, &TFilterDeviceContainer::PasteChainFromClipboard,
       "Paste failed with the error: '" + noClipboardText + "'."},
      {"no chain appended", emptyChain, &TFilterDeviceContainer::AppendChainFromClipboard,
       "Appending failed with the error: '" + noClipboardText + "'."},
      {"a device node on the chain clipboard", emptyDevice, &TFilterDeviceContainer::PasteChainFromClipboard,
       "Paste failed with the error: '"},
  };
  // Each attempt must give exactly one status and leave the chain XML as it was, so the cases can
  // share one chain and run in any order.
  for (const TBadContentCase& testCase : chainCases) {
    ChainClipboard().SetText(testCase.mContent);
    (Chain().*testCase.mPaste)();
    const std::vector<TRecordedStatus> status = TakeStatusMessages();
    ASSERT_EQ(status.size(), 1u) << testCase.mWhat;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". Only the start is compared, because some cases leave the rest of the message
    // open.
    EXPECT_EQ(status[0].mText.rfind(testCase.mExpectedStart, 0), 0u)
        << testCase.mWhat << ": " << status[0].mText;
    EXPECT_EQ(status[0].mSeverity, 2) << testCase.mWhat;
    EXPECT_EQ(ChainXml(Chain()), before) << testCase.mWhat;
  }

  struct TBadDeviceCase {
    const char* mWhat;
    std::string mContent;
    bool mNewDevice;
    std::string mExpected;  // empty: any text
  };
  const std::vector<TBadDeviceCase> deviceCases{
      {"garbage", "<unclosed", true, ""},
      {"garbage into settings", "<unclosed", false, ""},
      {"no device", emptyDevice, true, noClipboardText},
      {"no device into settings", emptyDevice, false, noClipboardText}};
  for (const TBadDeviceCase& testCase : deviceCases) {
    DeviceClipboard().SetText(testCase.mContent);
    // The same broken content goes through both device pastes, since inserting a new device and
    // overwriting an existing one have to fail alike.
    if (testCase.mNewDevice) {
      pasteNew(Chain());
    } else {
      pasteSettings(Chain());
    }
    const std::vector<TRecordedStatus> status = TakeStatusMessages();
    ASSERT_EQ(status.size(), 1u) << testCase.mWhat;
    if (!testCase.mExpected.empty()) {
      EXPECT_EQ(status[0].mText, testCase.mExpected) << testCase.mWhat;
    }
    EXPECT_EQ(status[0].mSeverity, 2) << testCase.mWhat;
    EXPECT_EQ(ChainXml(Chain()), before) << testCase.mWhat;
  }
}

TEST_F(DeviceChainTransferTest, PastingANewDeviceInsertsACopyUnlessItIsAMixerOrRefused) {
  Chain().mHasMixer = true;
  Fill(Chain(),
       {TransferSpy("M", 0.5f, u"Mixer"), TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus")});
  // Forgets the steps made by filling the chain, so that CanUndo and Count below speak only about
  // the pastes.
  mRoot->ClearUndoHistory();

  // An empty clipboard: nothing, not even a step name.
  {
    // The scope closes before the check, so CanUndo sees the finished step. A step in which
    // nothing happened must leave no entry behind.
    const TManeuverScope step(mRoot.Get());
    Chain().PasteNewDevice(1);
  }
  EXPECT_FALSE(mRoot->CanUndo());

  Chain().CopyDeviceToClipboard(Device(2));
  {
    const TManeuverScope step(mRoot.Get());
    Chain().PasteNewDevice(1);
  }
  // B, the chorus with time 0.2, was copied from index 2 and goes in at index 1. The old A and B
  // move to 2 and 3.
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Mixer", "Chorus", "Delay", "Chorus"}));
  EXPECT_FLOAT_EQ(Time(1), 0.2f);
  EXPECT_EQ(PresetUtf8(mRoot->UndoChain().UndoName()), "Paste New Device");
  EXPECT_EQ(mRoot->UndoChain().Count(), 1);
  mRoot->Undo();
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Mixer", "Delay", "Chorus"}));
  TakeStatusMessages();  // the undo's own report

  // The clipboard still holds the chorus, so the next paste meets the refusal: one message, and
  // the count stays at 3.
  Chain().mRefusedDeviceName = TString(u"Chorus");
  Chain().PasteNewDevice(1);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"Can not add this device into this type of device chain.", 1}}));
  EXPECT_EQ(Chain().DeviceCount(), 3);

  // The refused kind is still "Chorus", so the refusal cannot be what stops the mixer. A mixer on
  // the clipboard is passed over without any message, unlike a refused device.
  Chain().CopyDeviceToClipboard(Device(0));
  Chain().PasteNewDevice(1);
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Mixer", "Delay", "Chorus"}));
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(DeviceChainTransferTest, SettingsArePastedOnlyBetweenDevicesOfOneKind) {
  Fill(Chain(), {TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus"), TransferSpy("C", 0.9f)});
  mRoot->ClearUndoHistory();
  // B is a chorus and A a delay, so the paste must give a message and leave A's time at 0.1.
  Chain().CopyDeviceToClipboard(Device(1));
  Chain().PasteDeviceSettings(Device(0));
  EXPECT_EQ(
      TakeStatusMessages(),
      (std::vector<TRecordedStatus>{{"Can not copy device settings from a 'Chorus' to a 'Delay'.", 1}}));
  EXPECT_FLOAT_EQ(Time(0), 0.1f);

  struct TSelectionCase {
    int mSelected;  // before copying C and pasting into A
    int mSelectedAfterwards;
  };
  // Covers the target selected, the source selected and an uninvolved device selected. In each
  // case the selection has to stay where it was.
  for (const TSelectionCase testCase : {TSelectionCase{0, 0}, TSelectionCase{2, 2}, TSelectionCase{1, 1}}) {
    // The previous round left 0.9 here. Without the reset, later rounds would pass even if the
    // paste did nothing.
    static_cast<TSpyDevice*>(Device(0))->mpTime->mValue = 0.1f;
    Chain().SelectDevice(Device(testCase.mSelected));
    Chain().CopyDeviceToClipboard(Device(2));
    TFilterDevice* target = Device(0);
    {
      const TManeuverScope step(mRoot.Get());
      Chain().PasteDeviceSettings(target);
    }
    EXPECT_EQ(PresetUtf8(mRoot->UndoChain().UndoName()), "Paste Device Settings");
    // Settings are written into the existing device, so pointers to it stay valid; a replacement
    // would show up here.
    EXPECT_EQ(Device(0), target);
    EXPECT_FLOAT_EQ(Time(0), 0.9f);
    // Counts the flags as well as asking for the index. If C is selected and its flag came along
    // with the settings, A and C would both be selected and the count would be 2.
    int selectedCount = 0;
    for (int i = 0; i < Chain().DeviceCount(); ++i) {
      selectedCount += Device(i)->mIsSelected.Value() ? 1 : 0;
    }
    EXPECT_EQ(selectedCount, 1) << testCase.mSelected;
    EXPECT_EQ(Chain().SelectedDeviceIndex(), testCase.mSelectedAfterwards) << testCase.mSelected;
  }
}

TEST_F(DeviceChainTransferTest, CopiesBetweenChainsSkipTheMixerAndStopAtTheFirstFailure) {
  const TPtr<TSpyChain> source(new TSpyChain());
  source->mHasMixer = true;
  Fill(*source,
       {TransferSpy("M", 0.5f, u"Mixer"), TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus")});
  Fill(Chain(), {TransferSpy("X", 0.7f)});
  mRoot->ClearUndoHistory();
  {
    const TManeuverScope step(mRoot.Get());
    // CopyDevicesFrom replaces the contents: X goes, A and B come in, and the source's mixer is
    // left out. Removal and insertions together form one undo step, and undoing it brings X back
    // with 0.7.
    Chain().CopyDevicesFrom(source.Get());
  }
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Delay", "Chorus"}));
  EXPECT_FLOAT_EQ(Time(0), 0.1f);
  EXPECT_EQ(mRoot->UndoChain().Count(), 1);
  EXPECT_EQ(PresetUtf8(mRoot->UndoChain().UndoName()), "Copy Devices");
  mRoot->Undo();
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Delay"}));
  EXPECT_FLOAT_EQ(Time(0), 0.7f);
  TakeStatusMessages();  // the undo's own report

  const TPtr<TSpyDevice> uncopyable(new TUncopyableSpyDevice());
  const TPtr<TSpyChain> broken(new TSpyChain());
  // The failing device sits between two good ones. P must arrive, and Q must not, which shows that
  // copying stops at the failure instead of skipping it.
  Fill(*broken, {TransferSpy("P", 0.3f), uncopyable, TransferSpy("Q", 0.4f)});
  Chain().mRefusedDeviceName = TString(u"Chorus");
  Chain().AppendDevicesFrom(source.Get());  // the mixer copy is taken, the chorus refused
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Delay", "Mixer", "Delay"}));
  Chain().AppendDevicesFrom(broken.Get());
  EXPECT_EQ(Kinds(Chain()), (std::vector<std::string>{"Delay", "Mixer", "Delay", "Delay"}));
  EXPECT_FLOAT_EQ(Time(3), 0.3f);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  // One message for both appends: it belongs to the failed clone, so the chorus refused in the
  // first append was passed over silently.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mText.rfind("Failed to clone an object of type 'TUncopyableSpyDevice'", 0), 0u);
}

TEST_F(DeviceChainTransferTest, WithoutClipboardsNothingIsCopiedOrPasted) {
  Fill(Chain(), {TransferSpy("A", 0.1f)});
  Chain().CopyDeviceToClipboard(Device(0));
  Chain().CopyChainToClipboard();
  // Removed after both copies, so content had been available and the pastes below fail only for
  // want of a clipboard. From here on the fixture's own clipboard helpers must not be called,
  // because they dereference mClipboards.
  mClipboards.reset();
  // This asks the chain itself for its clipboard, not the fixture helper of the same name.
  EXPECT_EQ(Chain().DeviceClipboard(), nullptr);
  Chain().PasteNewDevice(0);
  Chain().PasteChainFromClipboard();
  Chain().AppendChainFromClipboard();
  Chain().PasteDeviceSettings(Device(0));
  Chain().CopyChainToClipboard();
  EXPECT_EQ(Chain().DeviceCount(), 1);
  EXPECT_TRUE(TakeStatusMessages().empty());
}

TEST_F(DeviceChainTransferTest, TransfersRunOnTheGuiThreadOnly) {
  Fill(Chain(), {TransferSpy("A", 0.1f)});
  // Fetched beforehand, so the lambdas that need a device do not call GetDevice while in the wrong
  // role.
  TFilterDevice* device = Device(0);
  ExpectEachStopsOutsideItsRole({{"CopyChainToClipboard", [&] { Chain().CopyChainToClipboard(); }},
                                 {"PasteChainFromClipboard", [&] { Chain().PasteChainFromClipboard(); }},
                                 {"CopyDeviceToClipboard", [&] { Chain().CopyDeviceToClipboard(device); }},
                                 {"PasteNewDevice", [&] { Chain().PasteNewDevice(0); }},
                                 {"PasteDeviceSettings", [&] { Chain().PasteDeviceSettings(device); }},
                                 {"CopyDevicesFrom", [&] { Chain().CopyDevicesFrom(&Chain()); }}},
                                kThreadRoleGui, kThreadRoleAudio);
}

class PlainDeviceChainTest : public DeviceChainTransferTest {
protected:
  void SetUp() override {
    DeviceChainTransferTest::SetUp();
    // The factory must exist before a test registers kinds or builds a plain chain, and TearDown
    // destroys it before the base fixture is taken down.
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    AnswerQuestions(1);
  }
  void TearDown() override {
    TFilterDeviceFactory::DestroyInstance();
    DeviceChainTransferTest::TearDown();
  }
  static void RegisterKind(const char* path, const char* name, const char* typeName) {
    TDeviceDescription description;
    description.mDevicePath = PresetText(path);
    description.mDeviceName = PresetText(name);
    description.mTypeName = PresetText(typeName);
    // Fetches the kinds already known for the path and hands back the extended list, so that
    // earlier ones stay in it: after "Reverb", registering "Echo" passes both.
    std::vector<TDeviceDescription> kinds = TFilterDeviceFactory::Instance()->GetDevices(PresetText(path));
    kinds.push_back(description);
    TFilterDeviceFactory::Instance()->RegisterDevices(kinds, PresetText(path));
  }
  static std::vector<std::string> Accepted(TFilterDeviceContainer& chain) {
    std::vector<std::string> names;
    for (const TString& name : chain.Devices().AllowedClasses()) {
      names.push_back(PresetUtf8(name));
    }
    return names;
  }
};

TEST_F(PlainDeviceChainTest, ThePlainChainAcceptsTheEffectTypesKnownWhenItWasBuilt) {
  // Built while the factory knows no kinds, so it accepts the general "TFilterDevice". The second
  // check on it below shows that later registrations do not change an existing chain.
  const TPtr<TKorvaneDeviceChain> early(new TKorvaneDeviceChain());
  EXPECT_EQ(Accepted(*early), (std::vector<std::string>{"TFilterDevice"}));
  RegisterKind("Audio/Effects/VST", "Reverb", "TAudioPluginDevice");
  RegisterKind("Audio/Effects/Native", "Delay", "TSpyDevice");
  RegisterKind("Audio/Effects/Native", "Chorus", "TChorusSpyDevice");
  RegisterKind("Audio/Effects/VST", "Echo", "TAudioPluginDevice");
  RegisterKind("Audio/Generators/VST", "Synth", "TGeneratorDevice");
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  // Four effects give three names, because "Reverb" and "Echo" share a type and it is listed once.
  // The generator's type is absent, and the names come in alphabetical rather than registration
  // order.
  EXPECT_EQ(Accepted(*chain),
            (std::vector<std::string>{"TAudioPluginDevice", "TChorusSpyDevice", "TSpyDevice"}));
  EXPECT_EQ(Accepted(*early), (std::vector<std::string>{"TFilterDevice"}));
  EXPECT_EQ(PresetUtf8(chain->DocumentTypeName()), "KorvaneDeviceChain");
  EXPECT_FALSE(chain->HasMixerDevice());
}

TEST_F(PlainDeviceChainTest, ChainFilesAreExportedAndImported) {
  // Both kinds must be registered before the chains are built, because a chain takes its accepted
  // types at construction.
  RegisterKind("Audio/Effects/Native", "Delay", "TSpyDevice");
  RegisterKind("Audio/Effects/Native", "Chorus", "TChorusSpyDevice");
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  Fill(*chain, {TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus")});
  const std::string path = SandboxPath("Two Devices.xkvt");
  ASSERT_TRUE(chain->SavePreset(PresetText(path)));
  EXPECT_EQ(XmllintExitStatus({"--noout", path}), 0);
  // xmllint exits with a non-zero status when an XPath expression matches nothing, so 0 proves
  // that the path exists in the file. The next check uses this the other way round: the root must
  // not carry the base class's name.
  EXPECT_EQ(XmllintExitStatus({"--noout", "--xpath", "/KorvaneDeviceChain/Devices/SpyDevice", path}), 0);
  EXPECT_NE(XmllintExitStatus({"--noout", "--xpath", "/FilterDeviceContainer", path}), 0);

  const TPtr<TKorvaneDeviceChain> imported(new TKorvaneDeviceChain());
  ASSERT_TRUE(imported->LoadPreset(PresetText(path)));
  EXPECT_EQ(Kinds(*imported), (std::vector<std::string>{"Delay", "Chorus"}));
  EXPECT_EQ(ChainXml(*imported), ChainXml(*chain));
  EXPECT_TRUE(TakeQuestions().empty());

  // A plain chain can copy the devices of a chain with a mixer, which stays behind.
  const TPtr<TSpyChain> track(new TSpyChain());
  track->mHasMixer = true;
  Fill(*track, {TransferSpy("M", 0.5f, u"Mixer"), TransferSpy("C", 0.3f)});
  // The imported chain held two devices. Copying replaces both with C alone, so the single "Delay"
  // left is the track's device.
  imported->CopyDevicesFrom(track.Get());
  EXPECT_EQ(Kinds(*imported), (std::vector<std::string>{"Delay"}));
}

// A chain file without devices empties the chain it is imported into, as one undo step.
TEST_F(PlainDeviceChainTest, ImportingAnEmptyChainFileEmptiesTheChainInOneUndoStep) {
  const TPtr<TSpyChain> empty(new TSpyChain());
  const std::string path = SandboxPath("Empty.xkvt");
  ASSERT_TRUE(empty->SavePreset(PresetText(path)));
  Fill(Chain(), {TransferSpy("A", 0.1f), TransferSpy("B", 0.2f, u"Chorus")});
  const std::string before = ChainXml(Chain());
  // Leaves the import as the only step, so the single undo below has to bring back both devices at
  // once.
  mRoot->ClearUndoHistory();
  {
    const TManeuverScope step(mRoot.Get());
    ASSERT_TRUE(Chain().LoadPreset(PresetText(path)));
  }
  EXPECT_EQ(Chain().DeviceCount(), 0);
  EXPECT_TRUE(TakeQuestions().empty());
  EXPECT_EQ(mRoot->UndoChain().Count(), 1);
  mRoot->Undo();
  EXPECT_EQ(ChainXml(Chain()), before);
  TakeStatusMessages();  // the undo's own report
}

TEST_F(PlainDeviceChainTest, FilesThatAreNoChainAreRefusedWithABox) {
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  Fill(*chain, {TransferSpy("A", 0.1f)});
  // A well-formed file with the wrong root element, followed by a file cut off inside its first
  // tag; the third case is a name for which no file is written.
  WriteFileQuietly("Device.xkvt", "<?xml version=\"1.0\"?>\n<FilterDevicePreset doc_version=\"0\"/>\n");
  WriteFileQuietly("Broken.xkvt", "<KorvaneDeviceChain");
  struct TImportCase {
    const char* mFile;
  };
  for (const TImportCase testCase :
       {TImportCase{"Device.xkvt"}, TImportCase{"Broken.xkvt"}, TImportCase{"Missing.xkvt"}}) {
    EXPECT_FALSE(chain->LoadPreset(SandboxText(testCase.mFile))) << testCase.mFile;
    const std::vector<TAskedQuestion> boxes = TakeQuestions();
    ASSERT_EQ(boxes.size(), 1u) << testCase.mFile;
    const std::string start = "Failed to import '" + SandboxPath(testCase.mFile) + "':\n";
    EXPECT_EQ(boxes[0].mText.rfind(start, 0), 0u) << boxes[0].mText;
    // The text must go on after the colon and line break, so the box gives a reason; its wording
    // is left open.
    EXPECT_GT(boxes[0].mText.size(), start.size()) << testCase.mFile;
    EXPECT_EQ(boxes[0].mCaption, "Import Failed");
    EXPECT_EQ(Kinds(*chain), (std::vector<std::string>{"Delay"})) << testCase.mFile;
  }

  // The folder does not exist, which makes the export fail. The box has to name the full path that
  // was asked for.
  const std::string unwritable = SandboxPath("no folder/Chain.xkvt");
  EXPECT_FALSE(chain->SavePreset(PresetText(unwritable)));
  const std::vector<TAskedQuestion> boxes = TakeQuestions();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].mText.rfind("Failed to export '" + unwritable + "':\n", 0), 0u) << boxes[0].mText;
  EXPECT_EQ(boxes[0].mCaption, "Export Failed");
}

TEST_F(PlainDeviceChainTest, ADroppedPresetFileIsInsertedSelectedAndNamedAfterTheFile) {
  Fill(Chain(), {TransferSpy("A", 0.1f), TransferSpy("B", 0.2f)});
  Chain().SelectDevice(Device(0));
  const TPtr<TSpyDevice> source = TransferSpy("S", 0.6f, u"Chorus");
  // Gives the source a different preset name and library, so that the checks below can tell a name
  // taken from the file from one stored with the device.
  source->SetSelectedPreset(TString(u"Something"), TString(u"User Library"));
  const std::string path = SandboxPath("Warm Chorus.xkdp");
  ASSERT_TRUE(source->SavePresetFile(PresetText(path)));

  Chain().InsertDeviceFromPresetFile(PresetText(path), 1);
  ASSERT_EQ(Kinds(Chain()), (std::vector<std::string>{"Delay", "Chorus", "Delay"}));
  EXPECT_FLOAT_EQ(Time(1), 0.6f);
  // The selection was on index 0 and has to move to the inserted device.
  EXPECT_EQ(Chain().SelectedDeviceIndex(), 1);
  EXPECT_EQ(PresetUtf8(Device(1)->GetSelectedPresetName()), "Warm Chorus");
  EXPECT_EQ(PresetUtf8(Device(1)->GetSelectedPresetLibrary()), "");
  EXPECT_FALSE(Device(1)->IsPresetModified());
  // The device was read from a preset, but once inserted it must no longer count as part of one.
  EXPECT_FALSE(Device(1)->IsInsidePreset());
  EXPECT_TRUE(TakeStatusMessages().empty());

  // This path has its own message, which names the kind and has severity 2, whereas PasteNewDevice
  // reports a refusal with severity 1.
  Chain().mRefusedDeviceName = TString(u"Chorus");
  Chain().InsertDeviceFromPresetFile(PresetText(path), 0);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"The DSP chain does not accept a device of type: 'Chorus'", 2}}));

  // A valid preset file with an empty slot, so reading succeeds and only the missing device is
  // reported.
  const TPtr<TFilterDevicePreset> empty(new TFilterDevicePreset());
  empty->SaveToXmlFile(SandboxText("Empty.xkdp"), 0);
  Chain().InsertDeviceFromPresetFile(SandboxText("Empty.xkdp"), 0);
  EXPECT_EQ(TakeStatusMessages(),
            (std::vector<TRecordedStatus>{{"the preset's \"DeviceSlot\" holds no device", 2}}));
  Chain().InsertDeviceFromPresetFile(SandboxText("Missing.xkdp"), 0);
  const std::vector<TRecordedStatus> missing = TakeStatusMessages();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].mSeverity, 2);
  // Still the three devices from the first insertion, so none of the three failed ones changed the
  // chain.
  EXPECT_EQ(Chain().DeviceCount(), 3);
}

}  // namespace
