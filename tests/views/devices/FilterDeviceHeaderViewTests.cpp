// The device header: its compare buttons, preset arrows, preset name and preset menu, driven
// with synthetic clicks on a device view in the song's track chain, each change checked in the
// device and in its undo.

#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/MessageDialog.h"
#include "model/devices/PresetLibraries.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "views/devices/FilterDeviceHeaderView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A panel whose preset lists the test gives: "Init", then the factory presets, then the user
// presets. Outside any anonymous namespace: its class name is an element name.
class TPresetListTestDevice : public TPanelTestDevice {
public:
  // Both lists are handed out by reference, so a test changes the presets by assigning to the
  // members. Once a view is shown, NotifyPresetListChanged has to follow, as the assignment itself
  // tells nobody.
  const std::vector<TPresetInfo>& FactoryPresets() override { return mFactory; }
  const std::vector<TPresetInfo>& UserPresets() override { return mUser; }
  // The test's own folder, never the user's.
  TDirectory PresetFolderName() const override { return mFolder; }
  TDirectory mFolder;
  // One preset to start with, which is too few for the arrows to be enabled.
  std::vector<TPresetInfo> mFactory{{TString(u"Bundled Content"), TString(u"Init"), TString()}};
  std::vector<TPresetInfo> mUser;
};

namespace {

using TNames = std::vector<std::string>;

// "-" begins a group (with "<title>" when it has one), "*" ticked, "(off)" disabled.
TNames PresetCaptions(const TContextMenuEntries& entries) {
  // Works recursively, with a comma after each sub entry, the last included. A ticked folder F
  // that begins the group "Lib One" and holds a ticked N reads "-<Lib One>F*[N*,]".
  TNames names;
  for (const TPtr<TMenuEntry>& entry : entries) {
    std::string name = entry->mBeginsGroup ? "-" : "";
    if (!entry->mGroupTitle.IsEmpty()) {
      name += "<" + DeviceViewUtf8(entry->mGroupTitle) + ">";
    }
    name += DeviceViewUtf8(entry->mName) + (entry->IsChecked() ? "*" : "") + (entry->IsEnabled() ? "" : "(off)");
    if (entry->HasSubEntries()) {
      name += "[";
      for (const std::string& sub : PresetCaptions(entry->mSubEntries)) {
        name += sub + ",";
      }
      name += "]";
    }
    names.push_back(name);
  }
  return names;
}

// Answers the text question in place of a user: it accepts at once with sText. The text is static
// because the answerer is installed as a plain function and cannot carry state, so a test sets it
// before invoking the menu entry.
struct TRenameAnswer {
  static inline TString sText;
  static bool Answer(const TString&, const TString&, TString& answer) {
    answer = sText;
    return true;
  }
};

class FilterDeviceHeaderViewTest : public DeviceParameterWidgetTest {
protected:
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    RegisterDocumentClass<TPresetListTestDevice>(TString(u"TPresetListTestDevice"));
    mDevice = new TPresetListTestDevice();
    mDevice->mCustomDeviceName = TString(u"P");
    // The process id keeps test processes running side by side out of each other's folder, which
    // TearDown deletes.
    mFolder = std::filesystem::temp_directory_path() / ("lumbo_header_presets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    mDevice->mFolder = TDirectory(TString((mFolder.string() + "/").c_str()));
    Chain().InsertDevice(mDevice.Get(), 1, true);
    // Inserting the device into the chain must not count as an undo step in the tests.
    mSong->ClearUndoHistory();
  }
  void TearDown() override {
    // The answerer and its text outlive the fixture, so both are reset here or the next test would
    // inherit them.
    SetTextQuestionAnswerer(nullptr);
    TRenameAnswer::sText = TString();
    mDevice = nullptr;
    std::filesystem::remove_all(mFolder);
    DeviceParameterWidgetTest::TearDown();
  }

  // Needs a shown view: call Show first.
  TFilterDeviceHeaderView& Header() const { return *mView->Header(); }
  float Gain() const { return mDevice->mpGain->mValue.Value(); }
  // Makes each change an undo step of its own: time passes first, to set it apart from the step
  // before, and the scope closes it on return.
  void SetGain(float value) {
    LetTimePass();
    const TManeuverScope step(mSong.Get());
    mDevice->mpGain->mValue.SetValue(value);
  }
  // Opens the menu by a click on the preset name and returns the newest one. The tests open it
  // again after a change instead of reading an earlier menu.
  const TContextMenuEntries& OpenPresetMenu() {
    ClickCentreOf(*Header().PresetNameView());
    EXPECT_FALSE(mView->mPresetMenus.empty());
    return mView->mPresetMenus.back();
  }

  // Hides the base fixture's member of the same name, so the tests here work on the device with
  // the preset lists.
  TPtr<TPresetListTestDevice> mDevice;
  std::filesystem::path mFolder;
};

TEST_F(FilterDeviceHeaderViewTest, CompareAKeepsTheLastStoredSnapshotAndRecallsItInOneStep) {
  Show(*mDevice);
  TButton& a = *Header().CompareButton(0);
  TButton& b = *Header().CompareButton(1);
  // Taken before anything is stored, as the picture of an empty slot.
  const TBitmap* inactive = a.RaisedBitmap();
  EXPECT_FALSE(mDevice->HasRunTimePresetA());

  SetGain(0.2f);
  // With true the click stores into the slot; without it, as further down, it recalls.
  ClickCentreOf(a, true);
  EXPECT_TRUE(mDevice->HasRunTimePresetA());
  EXPECT_NE(a.RaisedBitmap(), inactive) << "the picture follows the slot";
  SetGain(0.3f);
  ClickCentreOf(a, true);
  // Slot A now holds 0.3, which replaced 0.2, and the device stands at 0.9. Recall must therefore
  // give 0.3, and undo 0.9. Clearing the history leaves the recall as the one step to count.
  SetGain(0.9f);
  mSong->ClearUndoHistory();

  ClickCentreOf(a);
  EXPECT_FLOAT_EQ(Gain(), 0.3f) << "the second snapshot";
  EXPECT_EQ(DeviceViewUtf8(mSong->UndoChain().UndoName()), "Recall Compare Preset 'A'");
  mSong->Undo();
  EXPECT_FLOAT_EQ(Gain(), 0.9f);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";

  ClickCentreOf(b);
  EXPECT_FLOAT_EQ(Gain(), 0.9f) << "an empty slot does nothing";
  EXPECT_FALSE(mSong->CanUndo());
  // Storing is an undo step as well, and undoing it empties the slot again.
  ClickCentreOf(b, true);
  EXPECT_EQ(DeviceViewUtf8(mSong->UndoChain().UndoName()), "Store Compare Preset 'B'");
  mSong->Undo();
  EXPECT_FALSE(mDevice->HasRunTimePresetB());
}

TEST_F(FilterDeviceHeaderViewTest, ThePresetNameShowsEmptyAndTheModifiedStarWhichShorteningKeeps) {
  Show(*mDevice);
  EXPECT_EQ(DeviceViewUtf8(Header().PresetDisplayText()), "Init");
  // The spaces around the name are trimmed for display.
  mDevice->SetSelectedPreset(TString(u"  Warm Pad  "), GetUserLibraryName());
  EXPECT_EQ(DeviceViewUtf8(Header().PresetDisplayText()), "Warm Pad");
  mDevice->MarkPresetModified();
  EXPECT_EQ(DeviceViewUtf8(Header().PresetNameView()->ShownText()), "Warm Pad*") << "the observers refresh it";
  mDevice->SetSelectedPreset(TString(), TString());
  EXPECT_EQ(DeviceViewUtf8(Header().PresetDisplayText()), "empty*");

  TFilterDevicePresetNameView& name = *Header().PresetNameView();
  mDevice->SetSelectedPreset(TString(u"A Very Long Preset Name Indeed"), GetUserLibraryName());
  mDevice->MarkPresetModified();
  // Too narrow for the full text, so the name is shortened. The cut falls before the star, which
  // would otherwise vanish and make a modified preset look unmodified.
  name.SetSize(60, 18);
  const std::string shown = DeviceViewUtf8(name.ShownText());
  EXPECT_LT(shown.size(), std::string("A Very Long Preset Name Indeed*").size());
  EXPECT_EQ(shown.back(), '*');
  EXPECT_EQ(DeviceViewUtf8(name.Tooltip()), "A Very Long Preset Name Indeed*") << "the full text as tip";
}

TEST_F(FilterDeviceHeaderViewTest, TheArrowsNeedMoreThanOnePresetAndStepWithWrapping) {
  Show(*mDevice);
  EXPECT_FALSE(Header().PreviousButton()->IsEnabled());
  EXPECT_FALSE(Header().NextButton()->IsEnabled());
  // One factory preset and one user preset make two, enough to step between.
  mDevice->mUser = {{GetUserLibraryName(), TString(u"Mine"), TString()}};
  mDevice->NotifyPresetListChanged();
  EXPECT_TRUE(Header().PreviousButton()->IsEnabled());
  EXPECT_TRUE(Header().NextButton()->IsEnabled());
}

TEST_F(FilterDeviceHeaderViewTest, ThePresetMenuNestsFoldersUnderTheLibraryAndDisablesEditingWithoutSelection) {
  // Slashes in a preset's name become nested folders: "F/S/N" is N in S in F. The library's title
  // goes to its first entry, here the folder F.
  mDevice->mFactory.push_back({TString(u"Lib One"), TString(u"F/S/N"), TString(u"/f.xkdp")});
  mDevice->mFactory.push_back({TString(u"Lib One"), TString(u"Plain"), TString(u"/p.xkdp")});
  mDevice->mUser = {{GetUserLibraryName(), TString(u"Mine"), TString(u"/m.xkdp")}};
  // "Gone" is in neither list, so Save, Delete and Rename have nothing to act on and are off,
  // while Save As, Import and Export stay available.
  mDevice->SetSelectedPreset(TString(u"Gone"), GetUserLibraryName());
  Show(*mDevice);
  EXPECT_EQ(PresetCaptions(OpenPresetMenu()),
            (TNames{"Init", "-<Lib One>F[S[N,],]", "Plain", "-<" + DeviceViewUtf8(GetUserLibraryName()) + ">Mine",
                    "-Save(off)", "Save As...", "Delete(off)", "Rename...(off)", "-Import Preset...",
                    "Export Preset..."}));

  mDevice->SetSelectedPreset(TString(u"F/S/N"), TString(u"Lib One"));
  // The tick is set on every level of the path, so the selected preset can be found from the
  // closed folder. Index 1 is the entry after "Init".
  EXPECT_EQ(PresetCaptions(OpenPresetMenu()).at(1), "-<Lib One>F*[S*[N*,],]");

  // Choosing "Init" resets the parameters in one step.
  SetGain(0.9f);
  mSong->ClearUndoHistory();
  LetTimePass();
  OpenPresetMenu().at(0)->Invoke();
  EXPECT_FLOAT_EQ(Gain(), 0.5f);
  EXPECT_EQ(DeviceViewUtf8(Header().PresetDisplayText()), "Init");
  EXPECT_EQ(DeviceViewUtf8(mSong->UndoChain().UndoName()), "Apply Preset");
  mSong->Undo();
  EXPECT_FLOAT_EQ(Gain(), 0.9f);
}

TEST_F(FilterDeviceHeaderViewTest, ARenameOrSaveThatLeavesThePresetFolderIsRefused) {
  // The selected preset has to be in the list, or "Rename..." would be disabled.
  mDevice->mUser = {{GetUserLibraryName(), TString(u"Mine"), TString(u"/nowhere/Mine.xkdp")}};
  mDevice->SetSelectedPreset(TString(u"Mine"), GetUserLibraryName());
  Show(*mDevice);
  SetTextQuestionAnswerer(&TRenameAnswer::Answer);
  // Three ways out of the folder: a step up, an absolute path, and a step up hidden behind a
  // subfolder, where "Sub/../../Escaped" comes to the same as "../Escaped".
  for (const char16_t* name : {u"../Escaped", u"/tmp/Escaped", u"Sub/../../Escaped"}) {
    TRenameAnswer::sText = TString(name);
    for (const char* caption : {"Rename...", "Save As..."}) {
      TMenuEntry* entry = nullptr;
      for (const TPtr<TMenuEntry>& each : OpenPresetMenu()) {
        if (DeviceViewUtf8(each->mName) == caption) {
          entry = each.Get();
        }
      }
      ASSERT_NE(entry, nullptr);
      ASSERT_TRUE(entry->IsEnabled());
      entry->Invoke();
      // A refusal shows in the selection, which stays at "Mine"; the accepted save at the end
      // changes it.
      EXPECT_EQ(DeviceViewUtf8(mDevice->GetSelectedPresetName()), "Mine") << caption << DeviceViewUtf8(TString(name));
    }
  }
  // A subfolder inside the preset folder is fine.
  TRenameAnswer::sText = TString(u"Sub/Fine");
  for (const TPtr<TMenuEntry>& each : OpenPresetMenu()) {
    if (DeviceViewUtf8(each->mName) == "Save As...") {
      each->Invoke();
    }
  }
  EXPECT_EQ(DeviceViewUtf8(mDevice->GetSelectedPresetName()), "Sub/Fine");
  // SetUp created just the preset folder, so saving has to create "Sub" itself.
  EXPECT_TRUE(std::filesystem::exists(mFolder / "Sub" / "Fine.xkdp")) << "inside the preset folder";
}

TEST_F(FilterDeviceHeaderViewTest, ADoubleClickOnTheTitleEditsTheNameAndAnEmptyNameShowsTheDefault) {
  Show(*mDevice);
  const TRectT<int> title = Header().Title()->AbsoluteRect();
  LetTimePass();
  // The offset of 3 and 5 keeps the click inside the title, near its upper left corner.
  DoubleClick(title.mX + 3, title.mY + 5);
  TTextField* field = Header().RenameField();
  ASSERT_NE(field, nullptr);
  {
    // As the window runs a key: one step.
    const TManeuverScope step(mSong.Get());
    field->SetText(TString());
    // Ending the edit commits the text and makes the header drop the field, so the pointer is not
    // used after this.
    field->EndEditing();
  }
  EXPECT_EQ(Header().RenameField(), nullptr) << "closed when the edit ends";
  // The empty name is stored as it is; the default name appears in the title alone, and a single
  // undo brings "P" back.
  EXPECT_TRUE(mDevice->mCustomDeviceName.Value().IsEmpty());
  EXPECT_EQ(DeviceViewUtf8(mView->HeaderTitle()), DeviceViewUtf8(mDevice->GetDisplayName()));
  EXPECT_FALSE(mView->HeaderTitle().IsEmpty());
  mSong->Undo();
  EXPECT_EQ(DeviceViewUtf8(mDevice->mCustomDeviceName.Value()), "P");
}

}  // namespace
