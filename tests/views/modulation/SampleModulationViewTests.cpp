// The modulation page: the registered kinds in its list, the list panel's width, the target
// buttons with the set's filter controls, insertion from the list and by a drag into the chain
// (with the upgrade question of legacy sets), the initial-value sliders and the page's look.

#include "document/UndoChain.h"
#include "views/modulation/SampleModulationView.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "gui/widgets/ResizeSeparator.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/SwitchableView.h"
#include "gui/widgets/values/Sliders.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/modulation/SampleAutoAmpModulationDevice.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleFaderModulationDevice.h"
#include "model/modulation/SampleLfoModulationDevice.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/song/KorvaneSong.h"
#include "tests/views/modulation/ModulationDeviceViewTestSupport.h"
#include "views/devices/FilterBankPopUpMenu.h"
#include "views/devices/FilterDeviceDragContents.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/chain/FilterDeviceChainContentView.h"
#include "views/devices/chain/FilterDeviceListView.h"
#include "views/modulation/ParameterModulationDeviceViews.h"
#include "views/modulation/SampleCompatibilityModulationDeviceView.h"
#include "views/modulation/SampleModulationDeviceFactory.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using TNames = std::vector<std::string>;

// Drives the modulation page by simulated clicks, drags and direct calls, then reads the results
// from the set, the undo history and what the handlers recorded. SetUp registers the view factory
// and the device kinds and replaces the message box and status outputs. A test then calls
// ShowPage, acts, and calls UpdatePass where the page has to pick up a change in the model. The
// frame, the song and the set are inherited from the base fixture, while mQuestions, mAnswerOk and
// mStatus link the handlers with the test. TearDown takes the page away first, before the services
// it was built on.
class SampleModulationViewTest : public ModulationDeviceViewTest {
protected:
  void SetUp() override {
    ModulationDeviceViewTest::SetUp();
    mFrame->SetSize(1200, 300);
    // Written before a page is created, so a widget that loads one of these icons by name finds a
    // file: 9 by 9 pixels, white on the diagonal and black elsewhere.
    for (const char* name : {"Clear", "KeyAlt_Pc", "Node_Collapsed", "Node_Expanded", "Node_Star"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    // ShowPage writes the list width into this instance and ListWidth reads it back, so it has to
    // exist before the first page does.
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    RegisterFilterDeviceViewFactory();
    TSampleModulationDeviceFactory::RegisterDeviceKinds();
    // Answers in place of the user and keeps the caption. The first button stands for OK and the
    // last for Cancel; without buttons the result is left as it came in.
    SetMessageBoxHandler([this](TString& result, int, const TString&, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mQuestions.push_back(Text(caption));
      if (!buttons.empty()) {
        result = mAnswerOk ? buttons.front() : buttons.back();
      }
    });
    // The lambda captures nothing, so the fixture travels as the context pointer and is cast back
    // inside. The severity is stored with the text, which lets a test compare both at once.
    SetStatusHandler(
        [](void* context, const TString& text, int severity) {
          static_cast<SampleModulationViewTest*>(context)->mStatus.emplace_back(Text(text), severity);
        },
        this);
    mInstrument = mSet->OwningInstrument();
    SelectInstrument(*mInstrument);
  }
  void TearDown() override {
    // Null when the test showed no page, as in the filter chooser test. The frame lets go of the
    // page before the last reference here is dropped.
    if (mPage) {
      mFrame->RemoveChild(mPage.Get());
      mPage = nullptr;
    }
    // Both handlers point into this fixture, so they are detached before it goes away.
    SetStatusHandler(nullptr, nullptr);
    SetMessageBoxHandler(nullptr);
    // The instance may not exist, hence the check. Destroying it keeps its state from reaching the
    // next test.
    if (TModulationUpgradeConfirmation::Instance()) {
      TModulationUpgradeConfirmation::DestroyInstance();
    }
    mInstrument = nullptr;
    ReleaseFilterDeviceViewFactory();
    TKorvaneSongViewsPrefs::DestroyInstance();
    ModulationDeviceViewTest::TearDown();
  }

  // Finds the instrument by its position in the song, so it must already be in the song's list.
  // Set 0 is selected as well, and one test calls this for an instrument that has no set at all.
  void SelectInstrument(TKorvaneInstrument& instrument) {
    mSong->SetSelectedInstrumentIndex(mSong->Instruments().IndexOf(&instrument));
    instrument.SampleGenerator().SelectModulationSet(0);
  }
  // Stores the width before the page is built, so that the page opens with it; 0 opens it with the
  // list collapsed. The refresh at the end is the page's first update pass. mPage is overwritten,
  // so a caller that shows a second page removes the first from the frame beforehand.
  TSampleModulationView& ShowPage(int listWidth = 150) {
    TKorvaneSongViewsPrefs::Instance()->mModulationListWidth.SetValue(listWidth);
    mPage = new TSampleModulationView(mSong.Get());
    mPage->SetPosition(0, 0);
    mPage->SetSize(1200, 300);
    mFrame->InsertChild(mPage.Get(), mFrame->ChildCount());
    mPage->RefreshLinkedValues();
    return *mPage;
  }
  // The update pass the window runs before it draws.
  void UpdatePass() { mPage->RefreshLinkedValues(); }
  // Looks the kind up in the registry, so the description is the one the list itself would pass
  // on. An unregistered name fails the test but still returns an empty description, and the caller
  // runs on.
  static TDeviceDescription Kind(const char16_t* name) {
    for (const TDeviceDescription& kind : TFilterDeviceFactory::Instance()->GetDevices(TString(u"Modulation"))) {
      if (kind.mDeviceName == TString(name)) {
        return kind;
      }
    }
    ADD_FAILURE() << "no kind";
    return {};
  }
  // The device rows of the list, in order.
  static TNames ListedKinds(TFilterDeviceListView& list) {
    TNames names;
    for (int row = 0; row < list.ItemCount(); ++row) {
      // The cast gives null for rows that are not devices, and those are skipped.
      if (dynamic_cast<const TFilterDeviceListView::TDeviceInfoNode*>(list.NodeOfRow(row))) {
        names.push_back(Text(list.NodeOfRow(row)->DisplayText()));
      }
    }
    // The names come back sorted, so callers compare them with a Sorted list and the row order
    // plays no part.
    std::sort(names.begin(), names.end());
    return names;
  }
  static TNames Sorted(TNames names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The set's devices after the Mixer as "kind@target".
  TNames Devices(const TSampleModulationSet& set) const {
    TNames devices;
    // Index 0 holds the Mixer, so counting starts at 1. An LFO on the Volume target reads "LFO@0".
    for (int i = 1; i < set.DeviceCount(); ++i) {
      // A device of another class has no target to read and shows up as "@-9", which matches no
      // expected entry.
      const auto* device = dynamic_cast<const TSampleModulationDevice*>(set.GetDevice(i));
      devices.push_back(Text(set.GetDevice(i)->DeviceName()) + "@" +
                        std::to_string(device ? device->mTarget.Value() : -9));
    }
    return devices;
  }
  // A drag of the separator by dx pixels in one move, from its centre.
  void DragSeparator(int dx) {
    // Pressing at the centre and moving by dx alone makes the expected width easy to work out: an
    // open list of 150 dragged by 30 ends at 180.
    const TPointT<int> at = CentreOf(*mPage->ListSeparator());
    UserPress(at.mX, at.mY);
    UserDrag(at.mX + dx, at.mY);
    UserRelease();
  }
  static int ListWidth() { return TKorvaneSongViewsPrefs::Instance()->mModulationListWidth.Value(); }

  // Outlives the lists placed in the frame.
  TObservableBaseType<bool> mShowHidden{true};
  TPtr<TSampleModulationView> mPage;
  // Not owned: it is the instrument that mSet belongs to, and it is cleared before the base
  // fixture is torn down.
  TKorvaneInstrument* mInstrument = nullptr;
  TNames mQuestions;
  // False answers with the last button, so a test has to opt in before a question is accepted.
  bool mAnswerOk = false;
  std::vector<std::pair<std::string, int>> mStatus;
};

// The eight kinds the page lists without the hidden ones. Mixer, Modulation and Follower are the
// other three of the eleven.
const TNames kShownKinds{"Operand", "Key Tracking", "Velocity Tracking", "AHDSR", "Envelope", "Stepper", "LFO", "Fader"};

TEST_F(SampleModulationViewTest, TheListOffersTheShownKindsAndAllElevenWithHiddenOnes) {
  // A second registration replaces the first.
  TSampleModulationDeviceFactory::RegisterDeviceKinds();
  const std::vector<TDeviceDescription> kinds = TFilterDeviceFactory::Instance()->GetDevices(TString(u"Modulation"));
  // SetUp has registered the kinds once already, so appending instead of replacing would give 22
  // here.
  ASSERT_EQ(kinds.size(), 11u);
  TNames order;
  for (const TDeviceDescription& kind : kinds) {
    order.push_back(Text(kind.mDeviceName));
    EXPECT_EQ(kind.mDisplayName, kind.mDeviceName);
    EXPECT_EQ(kind.mShortDisplayName, kind.mDeviceName);
    EXPECT_EQ(kind.mFavoriteDisplayName, kind.mDeviceName);
  }
  // Compared unsorted, unlike the list rows: the registration order is part of what is checked,
  // and the next check relies on Follower being at index 2.
  EXPECT_EQ(order, (TNames{"Mixer", "Modulation", "Follower", "Operand", "Key Tracking", "Velocity Tracking", "AHDSR",
                           "Envelope", "Stepper", "LFO", "Fader"}));
  EXPECT_EQ(Text(kinds[2].mTypeName), "TSampleAutoAmpModulationDevice");

  TSampleModulationView& page = ShowPage();
  EXPECT_EQ(Text(page.DeviceList()->mMenuName), "Modulation Set List");
  EXPECT_EQ(ListedKinds(*page.DeviceList()), Sorted(kShownKinds));
  // A list of its own, outside the page, bound to mShowHidden, which is true. It has to show 8 + 3
  // = 11 kinds.
  const TPtr<TFilterDeviceListView> all(new TFilterDeviceListView(TString(u"Modulation"), nullptr, &mShowHidden));
  Put(all.Get(), 0, 0);
  all->SetSize(200, 400);
  TNames eleven = kShownKinds;
  eleven.insert(eleven.end(), {"Mixer", "Modulation", "Follower"});
  EXPECT_EQ(ListedKinds(*all), Sorted(eleven));

  // The kind named "Follower" is created as a TSampleAutoAmpModulationDevice, so the class is
  // checked by cast and not by name. The view factory must then find the matching view from the
  // device alone.
  const TPtr<TFilterDevice> follower =
      TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Modulation"), TString(u"Follower"), false);
  ASSERT_NE(dynamic_cast<TSampleAutoAmpModulationDevice*>(follower.Get()), nullptr);
  const TPtr<TFilterDeviceView> view = TFilterDeviceViewFactory::Instance()->CreateView(follower.Get());
  EXPECT_NE(dynamic_cast<TSampleAutoAmpModulationDeviceView*>(view.Get()), nullptr);
}

TEST_F(SampleModulationViewTest, TheSeparatorOpensAtFortyCollapsesBelowItAndStopsAt320) {
  struct TCase {
    int mStart;
    int mDrag;
    int mWidth;
  };
  // Start width, drag and resulting width. From collapsed, a drag of 3 and one of 200 both open
  // the list at 40. From 150, -111 would leave 39, below the minimum, so the list collapses to 0,
  // while -110 leaves exactly 40 and it stays open. 150 + 400 = 550 is cut to 320, and 150 + 30 =
  // 180 lies within the limits.
  const TCase cases[] = {{0, 3, 40}, {0, 200, 40}, {150, -111, 0}, {150, -110, 40}, {150, 400, 320}, {150, 30, 180}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.mStart) + " by " + std::to_string(test.mDrag));
    // The page of the previous case is still in the frame. ShowPage replaces mPage, and TearDown
    // would remove just the last one.
    if (mPage) {
      mFrame->RemoveChild(mPage.Get());
    }
    TSampleModulationView& page = ShowPage(test.mStart);
    EXPECT_EQ(page.ListPanel()->IsVisible(), test.mStart != 0);
    // The separator's style goes with the panel: 4 while the list is open, 2 while it is
    // collapsed. It is checked before the drag and again after it.
    EXPECT_EQ(page.ListSeparator()->Style(), test.mStart != 0 ? 4 : 2);
    DragSeparator(test.mDrag);
    EXPECT_EQ(ListWidth(), test.mWidth);
    EXPECT_EQ(page.ListPanel()->IsVisible(), test.mWidth != 0);
    EXPECT_EQ(page.ListSeparator()->Style(), test.mWidth != 0 ? 4 : 2);
    if (test.mWidth != 0) {
      EXPECT_EQ(page.ListPanel()->Width(), test.mWidth);
    }
  }
}

TEST_F(SampleModulationViewTest, TargetButtonsFollowTheFilterAndTheActiveDevices) {
  TSampleModulationView& page = ShowPage();
  EXPECT_TRUE(page.MainRow()->IsVisible());
  // Without a filter the filter targets are disabled, but the target may still be one of them.
  for (int target = 3; target < 6; ++target) {
    EXPECT_FALSE(page.TargetButton(target)->IsEnabled()) << target;
  }
  // Sets the target directly, because its button is disabled and could not be clicked. The update
  // pass must leave this value alone and light the button.
  page.CurrentTarget().SetValue(TInstrumentTypes::kModulationTargetResonance);
  UpdatePass();
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetResonance);
  EXPECT_TRUE(page.TargetButton(TInstrumentTypes::kModulationTargetResonance)->IsOn());
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetPitch));
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch);
  EXPECT_TRUE(page.TargetButton(TInstrumentTypes::kModulationTargetPitch)->IsOn());
  EXPECT_FALSE(page.TargetButton(TInstrumentTypes::kModulationTargetResonance)->IsOn());
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetPitch));
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch) << "a click always selects";

  // The filter chooser edits the set's type as one undo step and enables the filter targets.
  mSong->ClearUndoHistory();
  // With the history empty beforehand, one Undo that brings back type 0 and leaves nothing more to
  // undo shows that the choice made a single step.
  UserChoose(*page.FilterChooser(), 1);
  EXPECT_EQ(mSet->mFilterType.Value(), 1);
  // The buttons take their enabled state from the set's filter type in the update pass, so a pass
  // is needed after the choice and again after the undo.
  UpdatePass();
  EXPECT_TRUE(page.TargetButton(TInstrumentTypes::kModulationTargetCutoff)->IsEnabled());
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_EQ(mSet->mFilterType.Value(), 0);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  UpdatePass();
  EXPECT_FALSE(page.TargetButton(TInstrumentTypes::kModulationTargetCutoff)->IsEnabled());

  // Only a device whose switch is above one half lights its target.
  TSampleLfoModulationDevice& lfo = NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  // Exactly one half counts as off, which pins the comparison as strictly greater. The timer tick
  // is what makes the page look at the switches again.
  lfo.IsActiveParameter()->mValue.SetValue(0.5f);
  page.OnTimerTick();
  EXPECT_FALSE(page.IsTargetActive(TInstrumentTypes::kModulationTargetPitch));
  EXPECT_FALSE(page.TargetButton(TInstrumentTypes::kModulationTargetPitch)->OnButton()->Highlight());
  int signals = 0;
  struct TCounter : TGuiObject {
    int* mCount = nullptr;
    // Counts just the notifications with code 3; other codes add 0.
    void OnBang(TObservable*, int code) { *mCount += code == 3 ? 1 : 0; }
  };
  const TPtr<TCounter> counter(new TCounter());
  counter->mCount = &signals;
  // Direct delivery calls the counter during the tick itself, so the count is complete when
  // OnTimerTick returns.
  page.ActiveTargetsChanged().AddNotifier(counter.Get(), &TCounter::OnBang, TObservable::kDeliverDirect);
  lfo.IsActiveParameter()->mValue.SetValue(1.0f);
  page.OnTimerTick();
  // Nothing has changed since the tick before, so this one must stay silent. That is why one
  // signal is expected after two ticks.
  page.OnTimerTick();
  EXPECT_TRUE(page.IsTargetActive(TInstrumentTypes::kModulationTargetPitch));
  EXPECT_TRUE(page.TargetButton(TInstrumentTypes::kModulationTargetPitch)->OnButton()->Highlight());
  EXPECT_FALSE(page.IsTargetActive(TInstrumentTypes::kModulationTargetVolume));
  EXPECT_EQ(signals, 1);
  // The counter dies at the end of this test, while the page lives on until TearDown, so the
  // connection is cut here.
  page.ActiveTargetsChanged().RemoveNotifier(counter.Get(), &TCounter::OnBang);
}

TEST_F(SampleModulationViewTest, AnOldFilterBankOffersTheUpgradeAsOneUndoStep) {
  // The old bank and type 20 are set before the history is cleared, so the upgrade is the first
  // step that can be undone.
  mSet->mFilterBankVersion.SetValue(2);
  mSet->mFilterType.SetValue(20);
  mSong->ClearUndoHistory();
  TSampleModulationView& page = ShowPage();
  EXPECT_TRUE(page.UpgradeFiltersButton()->IsVisible());
  EXPECT_FALSE(page.TargetButton(TInstrumentTypes::kModulationTargetDrive)->IsVisible());
  EXPECT_EQ(page.FilterChooser()->Generation(), 2);
  // The name of an index depends on the generation: entry 20 is "RingMod" here in the second one,
  // while the first calls it "AMod".
  EXPECT_EQ(Text(page.FilterChooser()->ItemTexts().at(20)), "RingMod");
  EXPECT_EQ(Text(page.UpgradeFiltersButton()->Tooltip()),
            "The modulation set is using old, deprecated filters. Click to enable the most recent ones.");

  UserClick(*page.UpgradeFiltersButton());
  EXPECT_EQ(mSet->mFilterBankVersion.Value(), 3);
  UpdatePass();
  EXPECT_FALSE(page.UpgradeFiltersButton()->IsVisible());
  EXPECT_TRUE(page.TargetButton(TInstrumentTypes::kModulationTargetDrive)->IsVisible());
  EXPECT_EQ(page.FilterChooser()->Generation(), 3);
  ASSERT_TRUE(mSong->CanUndo());
  EXPECT_EQ(Text(mSong->UndoChain().UndoName()), "Upgrade modulation filters");
  // One Undo has to bring back both the bank version and the filter type, so both belong to the
  // same step.
  mSong->Undo();
  EXPECT_EQ(mSet->mFilterBankVersion.Value(), 2);
  EXPECT_EQ(mSet->mFilterType.Value(), 20);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
  UpdatePass();
  EXPECT_TRUE(page.UpgradeFiltersButton()->IsVisible());

  // Without a selected set the page shows the current bank, no filter, and no main row.
  mInstrument->SampleGenerator().ModulationSets().Clear();
  UpdatePass();
  EXPECT_FALSE(page.MainRow()->IsVisible());
  EXPECT_EQ(page.FilterChooser()->Value()->Value(), 0);
  EXPECT_EQ(page.FilterChooser()->Generation(), 3);
  EXPECT_TRUE(page.GetFocusViews().empty());
}

TEST_F(SampleModulationViewTest, AddingToALegacySetAsksOnceThenUpgradesAndInserts) {
  NewModulation<TSampleCompatibilityModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  // A second instrument with a legacy set of its own.
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  other->SampleGenerator().InsertSample(0);
  // The instrument joins the song's list here because SelectInstrument later finds it by its index
  // there.
  mSong->Instruments().AppendNode(other.Get());
  other->SampleGenerator().ModulationSets().Clear();
  const TPtr<TSampleModulationSet> otherSet(new TSampleModulationSet());
  other->SampleGenerator().ModulationSets().AppendNode(otherSet.Get());
  // The Mixer goes in first, at index 0, because Devices skips that place and a set is expected to
  // start with it.
  otherSet->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
  otherSet->InsertDeviceAtTarget(new TSampleCompatibilityModulationDevice(), TInstrumentTypes::kModulationTargetVolume);
  mSong->ClearUndoHistory();
  TSampleModulationView& page = ShowPage();
  const TNames before = Devices(*mSet);

  // Cancel must leave no trace: the devices are as before and the undo history is still empty.
  mAnswerOk = false;
  page.InsertDeviceFromList(Kind(u"LFO"));
  EXPECT_EQ(mQuestions, (TNames{"Modulation upgrade"}));
  EXPECT_EQ(Devices(*mSet), before);
  EXPECT_FALSE(mSong->CanUndo());

  mAnswerOk = true;
  page.InsertDeviceFromList(Kind(u"LFO"));
  EXPECT_EQ(mQuestions.size(), 2u) << "asked again after Cancel";
  EXPECT_FALSE(mSet->HasCompatibilityDevices());
  // The upgrade replaces the legacy devices and the LFO is added behind them, so it is the last
  // entry, at target 0.
  const TNames after = Devices(*mSet);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), "LFO@0");
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  // Accepting makes two steps. The first Undo takes away just the LFO and leaves the upgraded
  // devices; the second brings the legacy ones back.
  EXPECT_EQ(Devices(*mSet), TNames(after.begin(), after.end() - 1)) << "the insertion, then";
  ASSERT_TRUE(mSong->CanUndo());
  EXPECT_EQ(Text(mSong->UndoChain().UndoName()), "Upgrade modulation devices");
  mSong->Undo();
  EXPECT_EQ(Devices(*mSet), before) << "the upgrade";

  // The other instrument's legacy set upgrades without a question.
  SelectInstrument(*other);
  UpdatePass();
  page.InsertDeviceFromList(Kind(u"Fader"));
  EXPECT_EQ(mQuestions.size(), 2u);
  EXPECT_FALSE(otherSet->HasCompatibilityDevices());
  EXPECT_EQ(Devices(*otherSet).back(), "Fader@0");
}

TEST_F(SampleModulationViewTest, RefusedInsertionsWarnAndInsertNothing) {
  TSampleModulationView& page = ShowPage();
  // A Follower is refused at the current target, Volume, so the count stays at 1, which is the
  // Mixer.
  page.InsertDeviceFromList(Kind(u"Follower"));
  EXPECT_EQ(mSet->DeviceCount(), 1);
  // Fills the target up to its limit of 12. With the Mixer that makes 13 devices, and the refused
  // LFO must leave it at 13.
  for (int i = 0; i < TSampleModulationSet::kMaxDevicesPerTarget; ++i) {
    NewModulation<TSampleFaderModulationDevice>();
  }
  page.InsertDeviceFromList(Kind(u"LFO"));
  EXPECT_EQ(mSet->DeviceCount(), 13);
  // Starts from a valid description and changes just the device name, so the failure comes from
  // creating the device.
  TDeviceDescription unknown = Kind(u"LFO");
  unknown.mDeviceName = TString(u"No Such Kind");
  page.InsertDeviceFromList(unknown);
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{
                         {"Inserting device failed: Follower devices can only be assigned to filter cutoff or resonance.", 1},
                         {"Inserting device failed: Can only have 12 devices per target.", 1},
                         {"Inserting device failed: Failed to create device.", 1}}));
}

TEST_F(SampleModulationViewTest, TheListInsertsForTheCurrentTargetAndSelectsTheNewDevice) {
  TSampleModulationView& page = ShowPage();
  // Panning is target 1, so the insertion below has to read "Operand@1" although no target is
  // passed to it.
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetPanning));
  mSong->ClearUndoHistory();
  page.InsertDeviceFromList(Kind(u"Operand"));
  EXPECT_EQ(Devices(*mSet), (TNames{"Operand@1"}));
  // Index 1 is the place right after the Mixer. Insertion from the list moves the selection to the
  // new device, whereas a drop into the chain keeps it.
  EXPECT_EQ(mSet->SelectedDeviceIndex(), 1);
  mSong->Undo();
  EXPECT_EQ(Devices(*mSet), TNames{});
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

TEST_F(SampleModulationViewTest, ADraggedKindJoinsTheCurrentTargetAndTheChainShowsOnlyThatTarget) {
  TSampleLfoModulationDevice& lfo = NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  TSampleModulationView& page = ShowPage();
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetPitch));
  // Selects the LFO beforehand, so that the check after the drop can tell a kept selection from
  // one moved to the new device.
  mSet->SelectDevice(&lfo);
  mSong->ClearUndoHistory();
  TSampleModulationSetView& setView = *page.SelectedSetView();
  ASSERT_NE(setView.ChainView(), nullptr);
  EXPECT_EQ(page.GetFocusViews(), (std::vector<TFocusRootView*>{page.DeviceList(), setView.ChainView()}));
  EXPECT_EQ(Text(setView.ChainView()->Content()->Title()), "Modulation Set");
  EXPECT_EQ(mSet->mCurrentTarget, TInstrumentTypes::kModulationTargetPitch);

  TFilterDeviceListView& list = *page.DeviceList();
  // The row is searched by its text, since rows that are not devices also count. It stays at -1
  // when the kind is missing, and the assertion then stops the test.
  int row = -1;
  for (int i = 0; i < list.ItemCount(); ++i) {
    if (Text(list.NodeOfRow(i)->DisplayText()) == "Envelope") {
      row = i;
    }
  }
  ASSERT_GE(row, 0);
  const TPtr<TDragContent> drag = list.CreateDragContent({row});
  ASSERT_NE(drag, nullptr);
  TFilterDeviceChainContentView& content = *setView.ChainView()->Content();
  const TPointT<int> at = CentreOf(content);
  ASSERT_TRUE(content.AcceptsDrop(at.mX, at.mY, drag.Get(), 0));
  {
    // Puts the drop in a gesture of its own. The inner block ends it before Undo is called further
    // down.
    const TManeuverScope gesture(mSong.Get());
    content.OnDrop(at.mX, at.mY, drag.Get(), 0);
  }
  EXPECT_EQ(Sorted(Devices(*mSet)), (TNames{"Envelope@2", "LFO@0"}));
  EXPECT_EQ(mSet->GetDevice(mSet->SelectedDeviceIndex()), &lfo) << "the selection stays";
  // The drop decides on which side of the LFO the new device lands, so both places after the Mixer
  // are considered. The comparison above is sorted for the same reason.
  TFilterDevice* envelope = mSet->GetDevice(1) == &lfo ? mSet->GetDevice(2) : mSet->GetDevice(1);
  // Only the Pitch device has a visible view.
  const TFilterDeviceView* lfoView = content.FindDeviceView(&lfo);
  const TFilterDeviceView* envelopeView = content.FindDeviceView(envelope);
  ASSERT_NE(lfoView, nullptr);
  ASSERT_NE(envelopeView, nullptr);
  EXPECT_FALSE(lfoView->IsVisible());
  EXPECT_TRUE(envelopeView->IsVisible());
  mSong->Undo();
  EXPECT_EQ(Devices(*mSet), (TNames{"LFO@0"}));
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  // Back at Volume the LFO shows again and the Volume slider is the one shown.
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetVolume));
  EXPECT_TRUE(content.FindDeviceView(&lfo)->IsVisible());
  EXPECT_EQ(content.Margin(), 0);
  EXPECT_EQ(content.FindDeviceView(&lfo)->Position().mX, 0)
      << "the first shown device starts at the chain's edge";
  for (int target = 0; target < 6; ++target) {
    EXPECT_EQ(setView.Slider(target)->IsVisible(), target == 0) << target;
  }
}

TEST_F(SampleModulationViewTest, TheInitialValueSliderEditsTheMixerAsOneUndoStep) {
  TSampleModulationView& page = ShowPage();
  UserClick(*page.TargetButton(TInstrumentTypes::kModulationTargetPanning));
  TSampleModulationSetView& setView = *page.SelectedSetView();
  TFilterDeviceSlider& slider = *setView.Slider(TInstrumentTypes::kModulationTargetPanning);
  EXPECT_TRUE(slider.IsVisible());
  EXPECT_EQ(Text(slider.Tooltip()), "Set the initial value for the panning modulation chain.");
  EXPECT_EQ(slider.Size(), TPointT<int>(34, 136));
  TFilterDeviceParameter& panning = mSet->GetMixerDevice()->Panning();
  // The slider works on the Mixer's own parameter, not on a copy, so a drag changes the model
  // directly.
  EXPECT_EQ(slider.Parameter(), &panning);
  const float before = panning.mValue.Value();
  mSong->ClearUndoHistory();
  ASSERT_NE(slider.Slider(), nullptr);
  // Drags from the middle of the bar to 4 pixels below its top, far enough for the value to differ
  // from the one before.
  const TRectT<int> bar = slider.Slider()->AbsoluteRect();
  UserPress(bar.mX + bar.mWidth / 2, bar.mY + bar.mHeight / 2);
  UserDrag(bar.mX + bar.mWidth / 2, bar.mY + 4);
  UserRelease();
  EXPECT_NE(panning.mValue.Value(), before);
  ExpectUndoRestores(panning, before);
}

TEST_F(SampleModulationViewTest, ShowDeviceSelectsItsTargetAndAMixerParameterItsIndex) {
  TSampleLfoModulationDevice& lfo = NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetPitch);
  TSampleModulationView& page = ShowPage();
  page.ShowDevice(&lfo);
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch);
  // Belongs to no set, so it has no target to show and the page keeps the one it has.
  const TPtr<TSampleLfoModulationDevice> loose(new TSampleLfoModulationDevice());
  page.ShowDevice(loose.Get());
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch) << "no target, no change";
  // The Mixer has no single target, so the target follows from which of its parameters is shown. A
  // parameter of another device leads to that device's target and also selects the device, here
  // index 1.
  page.ShowParameterInEditor(&mSet->GetMixerDevice()->Cutoff());
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetCutoff);
  page.ShowParameterInEditor(lfo.ParameterAt(0));
  EXPECT_EQ(page.CurrentTarget().Value(), TInstrumentTypes::kModulationTargetPitch);
  EXPECT_EQ(mSet->SelectedDeviceIndex(), 1);
}

TEST_F(SampleModulationViewTest, ThePageWithAVolumeChainOfThreeDevicesLooksAsBefore) {
  NewModulation<TSampleLfoModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  NewModulation<TSampleOperandModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  NewModulation<TSampleFaderModulationDevice>(TInstrumentTypes::kModulationTargetVolume);
  TSampleModulationView& page = ShowPage();
  UpdatePass();
  // The canvas has the size of the page, and the whole frame is drawn into it, so the stored image
  // covers the list, the buttons and the chain together.
  const TPtr<TSurface> canvas = Canvas(page.Width(), page.Height());
  mFrame->DrawTree(*canvas);
  ExpectSurfaceMatchesGoldenImage(*canvas, "views/modulation/modulation_page_volume_chain");
}

TEST_F(SampleModulationViewTest, SetViewsFollowTheSongsInstrumentsAndTheSelection) {
  TSampleModulationView& page = ShowPage();
  // Turns the page's set views into the instruments they belong to, in view order. Comparing this
  // with the song's own list checks number, identity and order at once.
  const auto instrumentsOfViews = [&page] {
    std::vector<TKorvaneInstrument*> instruments;
    for (const TPtr<TSampleModulationSetView>& view : page.SetViews()) {
      instruments.push_back(view->Instrument());
    }
    return instruments;
  };
  const auto songInstruments = [this] {
    std::vector<TKorvaneInstrument*> instruments;
    for (int i = 0; i < mSong->Instruments().Count(); ++i) {
      instruments.push_back(mSong->Instruments().At(i));
    }
    return instruments;
  };
  EXPECT_EQ(instrumentsOfViews(), songInstruments());
  EXPECT_EQ(page.SetSwitcher()->CurrentView(), page.SetViewOf(mInstrument));

  const TPtr<TKorvaneInstrument> added(new TKorvaneInstrument());
  // No update pass runs between the change and the check: the views have to follow an insertion, a
  // swap and a removal immediately.
  mSong->Instruments().InsertNode(added.Get(), 0);
  EXPECT_EQ(instrumentsOfViews(), songInstruments());
  EXPECT_EQ(page.SetSwitcher()->ViewAt(0), page.SetViewOf(added.Get()));
  mSong->Instruments().SwapElements(0, mSong->Instruments().Count() - 1);
  EXPECT_EQ(instrumentsOfViews(), songInstruments());
  EXPECT_EQ(page.SetSwitcher()->IndexOf(page.SetViewOf(added.Get())), mSong->Instruments().Count() - 1);

  // Selecting the new instrument shows its set view; it has no set, so the main row hides.
  added->SampleGenerator().ModulationSets().Clear();
  SelectInstrument(*added);
  UpdatePass();
  EXPECT_EQ(page.SetSwitcher()->CurrentView(), page.SetViewOf(added.Get()));
  EXPECT_EQ(page.SetViewOf(added.Get())->ChainView(), nullptr);
  EXPECT_FALSE(page.MainRow()->IsVisible());
  // A set of its own gives it sliders and a chain that the list inserts into.
  const TPtr<TSampleModulationSet> set(new TSampleModulationSet());
  set->InsertDevice(new TSampleMixerModulationDevice(), 0, true);
  added->SampleGenerator().ModulationSets().AppendNode(set.Get());
  // Selected after it was appended, because the selection goes by index and index 0 was empty
  // until then.
  added->SampleGenerator().SelectModulationSet(0);
  UpdatePass();
  EXPECT_TRUE(page.MainRow()->IsVisible());
  ASSERT_NE(page.SetViewOf(added.Get())->ChainView(), nullptr);
  page.InsertDeviceFromList(Kind(u"Stepper"));
  EXPECT_EQ(Devices(*set), (TNames{"Stepper@0"}));

  const int index = mSong->Instruments().IndexOf(added.Get());
  // `added` still holds a reference, so the instrument outlives its removal and the page can be
  // asked for its view, which must be gone.
  mSong->Instruments().RemoveAt(index);
  EXPECT_EQ(instrumentsOfViews(), songInstruments());
  EXPECT_EQ(page.SetViewOf(added.Get()), nullptr);
}

// An index beyond the list throws and fails the test instead of reading past the end.
std::string FilterBankItem(const TFilterBankPopUpMenu& menu, int index) {
  return menu.ItemTexts().at(static_cast<size_t>(index)).ToStdString(TString::kEncodingUtf8);
}

TEST_F(SampleModulationViewTest, TheFilterChooserShowsEachGenerationsListAndTheFirstItemText) {
  // Declared before the menu, which keeps its address, so it is destroyed after it.
  TObservableBaseType<int> type{20};
  const TPtr<TFilterBankPopUpMenu> menu(new TFilterBankPopUpMenu(&type));
  // A new menu shows the 22 entries of the third generation before a generation is set.
  ASSERT_EQ(menu->ItemTexts().size(), 22u);
  EXPECT_EQ(FilterBankItem(*menu, 21), "AM Pulse");
  menu->SetGeneration(1);
  ASSERT_EQ(menu->ItemTexts().size(), 21u) << "no AM Pulse";
  EXPECT_EQ(FilterBankItem(*menu, 20), "AMod");
  menu->SetGeneration(2);
  EXPECT_EQ(FilterBankItem(*menu, 20), "RingMod");
  EXPECT_EQ(FilterBankItem(*menu, 0), "None");
  menu->SetFirstItemText(TString(u"No Filter"));
  EXPECT_EQ(FilterBankItem(*menu, 0), "No Filter");
  // An unknown number falls back to the longest list, and the custom text of the first item
  // survives the change of generation.
  menu->SetGeneration(7);
  EXPECT_EQ(menu->ItemTexts().size(), 22u) << "any other generation is the third";
  EXPECT_EQ(FilterBankItem(*menu, 0), "No Filter");

  menu->Choose(5, 0);
  EXPECT_EQ(type.Value(), 5);
}

}  // namespace
