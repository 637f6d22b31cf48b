// The filter type chooser: the type list of each generation, the pictures of the third, the
// bound parameter's audio value rounded to a type, and a choice as one reported undo step.

#include "views/devices/FilterBankPopUpMenu.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "document/ObservableValue.h"
#include "tests/views/DeviceParameterWidgetTestSupport.h"
#include "views/devices/MidiMappingFrame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

using TParameter = TFilterDeviceParameter;

class FilterBankPopUpMenuTest : public DeviceParameterWidgetTest {
protected:
  // The pictures must exist before a test creates a chooser, since one missing file leaves it with
  // plain texts.
  void SetUp() override {
    DeviceParameterWidgetTest::SetUp();
    for (const TString& file : TFilterBankPopUpMenu::TypePictureFiles(3)) {
      // Types without a picture, such as "None", have an empty file name and get no file.
      if (!file.IsEmpty()) {
        // Every file gets the same pixels, a 9 by 9 diagonal, so the tests can tell pictures apart
        // by their bitmap objects, not by their look.
        WriteGreyBmp("Skin/" + Text(file), 9, 9, [](int x, int y) { return x + y == 8 ? 255 : 0; });
      }
    }
  }
  static std::string Text(const TString& text) { return DeviceViewUtf8(text); }
  // The range 0 to 21 covers the 22 types of the third generation, so a value is directly an index
  // into the list.
  TParameter& NewFilterType() {
    // No mapping flags: the chooser carries its frame anyway.
    NewDevice({{u"FilterType", TParameter::kQuantized, 0.0f, 21.0f, 0.0f, 0}});
    return Parameter(0);
  }
};

TEST_F(FilterBankPopUpMenuTest, EachGenerationListsItsTypes) {
  TParameter& type = NewFilterType();
  auto& menu = Put(new TFilterBankPopUpMenu(&type), 20, 20);
  struct TCase {
    int mGeneration;
    size_t mCount;
    const char* mItem1;
    const char* mItem20;
    const char* mLast;
  };
  // Index 20 is the last entry in the first two generations, but the last but one in the third,
  // which has "AM Pulse" at 21. Generation 7 shows that a number above 3 gets the list of the
  // third.
  for (const TCase& c : {TCase{1, 21, "LP -12 dB", "AMod", "AMod"}, TCase{2, 21, "LP 2x2 Pole", "RingMod", "RingMod"},
                         TCase{3, 22, "LP Clean", "AM Saw", "AM Pulse"},
                         TCase{7, 22, "LP Clean", "AM Saw", "AM Pulse"}}) {
    menu.SetGeneration(c.mGeneration);
    const std::vector<TString>& items = menu.Entries();
    ASSERT_EQ(items.size(), c.mCount) << c.mGeneration;
    EXPECT_EQ(Text(items[0]), "None") << c.mGeneration;
    EXPECT_EQ(Text(items[1]), c.mItem1) << c.mGeneration;
    EXPECT_EQ(Text(items[20]), c.mItem20) << c.mGeneration;
    EXPECT_EQ(Text(items.back()), c.mLast) << c.mGeneration;
    EXPECT_EQ(menu.ItemTexts(), items);
  }
  // The new text replaces entry 0 and shifts nothing: index 20 is still "RingMod", so stored
  // values keep their meaning.
  menu.SetGeneration(2);
  menu.SetFirstItemText(TString(u"No Filter"));
  EXPECT_EQ(Text(menu.Entries()[0]), "No Filter");
  EXPECT_EQ(Text(menu.Entries()[20]), "RingMod");
}

TEST_F(FilterBankPopUpMenuTest, OnlyTheThirdGenerationHasPictures) {
  TParameter& type = NewFilterType();
  auto& menu = Put(new TFilterBankPopUpMenu(&type), 20, 20);
  // A new chooser starts in the third generation without a call of SetGeneration.
  ASSERT_EQ(menu.Generation(), 3);
  const std::vector<TPtr<TBitmap>>& pictures = menu.BitmapEntries();
  ASSERT_EQ(pictures.size(), 22u);
  EXPECT_EQ(pictures[0], nullptr) << "\"None\" has no picture";
  for (size_t i = 1; i < pictures.size(); ++i) {
    EXPECT_NE(pictures[i], nullptr) << i;
  }
  EXPECT_EQ(pictures[1], pictures[4]) << "the low-pass types share one picture";
  EXPECT_NE(pictures[4], pictures[5]);
  const std::vector<TString> files = TFilterBankPopUpMenu::TypePictureFiles(3);
  EXPECT_EQ(Text(files[13]), "Icons/Filter_Vowel.bmp");
  EXPECT_EQ(Text(files[21]), "Icons/LFO_Pulse.bmp");

  // Going 3, 1, 3, 1 shows that texts and pictures are exchanged on each switch and nothing of the
  // longer list stays behind.
  menu.SetGeneration(1);
  EXPECT_TRUE(menu.BitmapEntries().empty());
  EXPECT_EQ(menu.Entries().size(), 21u) << "and \"AM Pulse\" is gone";
  menu.SetGeneration(3);
  EXPECT_EQ(menu.BitmapEntries().size(), 22u) << "back with the pictures";
  menu.SetGeneration(1);
  EXPECT_EQ(menu.Entries().size(), 21u) << "and \"AM Pulse\" is gone";
  EXPECT_TRUE(TFilterBankPopUpMenu::TypePictureFiles(2).empty());
}

TEST_F(FilterBankPopUpMenuTest, ASkinWithoutThePicturesGivesPlainTexts) {
  // One missing picture is enough to drop the whole picture list; the texts, "Comb" at 14 among
  // them, stay.
  std::filesystem::remove(mResources + "Skin/Icons/Filter_Comb.bmp");
  // The cache is shared by the whole process, so a bitmap loaded earlier could hide that the file
  // is gone. It is cleared before the chooser is created.
  TBitmapCache::Instance()->Clear();
  TParameter& type = NewFilterType();
  auto& menu = Put(new TFilterBankPopUpMenu(&type), 20, 20);
  EXPECT_TRUE(menu.BitmapEntries().empty());
  EXPECT_EQ(Text(menu.Entries()[14]), "Comb");
}

TEST_F(FilterBankPopUpMenuTest, TheBoundChooserRoundsTheAudioValueAndReportsAChoiceAsOneUndoStep) {
  TParameter& type = NewFilterType();
  auto& menu = Put(new TFilterBankPopUpMenu(&type), 20, 20);
  EXPECT_NE(menu.MappingFrame(), nullptr) << "whatever the parameter's flags";
  EXPECT_EQ(menu.Parameter(), &type);
  // Halves round up: 4.5 gives 5 and 0.5 gives 1, which neither truncation nor rounding to even
  // would give, while 4.49 stays at 4.
  for (const auto& [value, index] : std::vector<std::pair<float, int>>{{4.5f, 5}, {4.49f, 4}, {0.5f, 1}, {21.0f, 21}}) {
    type.AudioValue().SetValue(value);
    EXPECT_EQ(menu.CurrentValue(), index) << value;
  }
  // Start from 2 with an empty history, so that the choice of 9 is the one step undo can take
  // back. Setting the audio value directly reports no edit, hence the single entry in mEdits
  // below.
  type.AudioValue().SetValue(2.0f);
  mSong->ClearUndoHistory();
  {
    const TManeuverScope choice(mSong.Get());  // the list window's click
    menu.Choose(9, 0);
  }
  // The choice reaches both the audio value and the parameter's own value.
  EXPECT_EQ(type.AudioValue().Value(), 9.0f);
  EXPECT_EQ(type.mValue.Value(), 9.0f);
  ASSERT_EQ(mEdits.size(), 1u);
  ASSERT_EQ(mEdits[0].mParameters, std::vector<TFilterDeviceParameter*>{&type});
  EXPECT_FALSE(mEdits[0].mFlag);
  ExpectUndoRestores(type, 2.0f);
  EXPECT_EQ(menu.CurrentValue(), 2);
}

TEST_F(FilterBankPopUpMenuTest, AnUnboundChooserEditsOnlyItsOwnersValue) {
  // Bound to a plain integer, the chooser writes the chosen index there; 20 is the last one of the
  // second generation. With no parameter there is nothing to frame for mapping and no edit to
  // report.
  TObservableBaseType<int> owned{0};
  auto& menu = Put(new TFilterBankPopUpMenu(&owned), 20, 20);
  menu.SetGeneration(2);
  menu.Choose(20, 0);
  EXPECT_EQ(owned.Value(), 20);
  EXPECT_EQ(menu.MappingFrame(), nullptr);
  EXPECT_EQ(menu.Parameter(), nullptr);
  EXPECT_TRUE(mEdits.empty());
}

}  // namespace
