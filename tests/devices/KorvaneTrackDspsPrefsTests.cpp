/*
 * Checks the preferences' defaults, the layout of the XML they write and what comes back when that
 * XML is loaded. Tests change the shared Prefs() object, save it through SavedPrefsFile(), then
 * query the file with xmllint or load it into the same object again. Because saving and loading
 * use one object, the favourites test empties its list in between, so that what it finds must have
 * come from the file.
 */
#include "model/devices/Envelope.h"
#include "tests/devices/NativeDeviceTestSupport.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class KorvaneTrackDspsPrefsTest : public NativeDeviceTest {
protected:
  // The file name is the same on each call, so a test that saves more than once has to query one
  // save before making the next.
  std::string SavedPrefsFile() {
    const TString path = SandboxText("prefs.xml");
    Prefs().SaveToXmlFile(path, 0);
    return PresetUtf8(path);
  }
  static std::string PrefsXpath(const std::string& path, const std::string& xpath) {
    std::string value = XmllintOutput({"--xpath", xpath, path});
    // xmllint ends its output with a line break, which would make each comparison fail. Trailing
    // spaces go too, so these checks cannot see a stored value that ends in a space.
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) {
      value.pop_back();
    }
    return value;
  }
  // The envelope slots' lengths, which tell them apart.
  std::vector<int> EnvelopeLengths() {
    std::vector<int> lengths;
    for (int i = 0; i < Prefs().LfoDeviceEnvelopePresets().Count(); ++i) {
      lengths.push_back(Prefs().LfoDeviceEnvelopePresets().At(i)->mLength.Value());
    }
    return lengths;
  }
};

TEST_F(KorvaneTrackDspsPrefsTest, NewPreferencesHoldTheirDefaults) {
  EXPECT_EQ(Prefs().LfoDeviceEnvelopePresets().Count(), 6);
  EXPECT_EQ(Prefs().NativeDevicePrefs().Count(), 0);
  EXPECT_EQ(Prefs().mFormulaEditorDialogPosition.Value(), TPointT<int>(-1, -1));
  EXPECT_EQ(Prefs().mFormulaEditorDialogSize.Value(), TPointT<int>(-1, -1));
  EXPECT_FALSE(Prefs().mFormulaEditorDialogMaximized.Value());
  EXPECT_EQ(Prefs().mFormulaEditorFontSize.Value(), 11);

  const TPtr<TKorvaneTrackDevicePrefs> entry(new TKorvaneTrackDevicePrefs());
  EXPECT_EQ(PresetUtf8(entry->mIdentifier.Value()), "unknown");
  EXPECT_EQ(PresetUtf8(entry->mFavoriteDisplayName.Value()), "Unknown");
  EXPECT_FALSE(entry->mIsFavorite.Value());
  EXPECT_TRUE(entry->mPresetDisplayName.Value().IsEmpty());
  EXPECT_TRUE(entry->mPresetLibrary.Value().IsEmpty());
}

TEST_F(KorvaneTrackDspsPrefsTest, TheWrittenFileHoldsTheCommentsTheEnvelopesAndTheFormulaEditor) {
  // Gives the device list one entry, which the Identifier and FavoriteDisplayName queries at the
  // end of the test read back.
  AddPrefsEntry("Filter 2", true, "My Filter");
  const std::string path = SavedPrefsFile();

  EXPECT_EQ(PrefsXpath(path, "count(/*/comment())"), "3");
  EXPECT_EQ(PrefsXpath(path, "string(/*/comment()[1])"), "LFO Device Envelope Presets");
  EXPECT_EQ(PrefsXpath(path, "string(/*/comment()[2])"), "Native Device Preferences");
  EXPECT_EQ(PrefsXpath(path, "string(/*/comment()[3])"), "Formula Editor");
  // Each comment stands right before its group.
  EXPECT_EQ(PrefsXpath(path, "name(/*/comment()[1]/following-sibling::*[1])"), "LfoDeviceEnvelopePresets");
  EXPECT_EQ(PrefsXpath(path, "name(/*/comment()[2]/following-sibling::*[1])"), "NativeDevicePrefs");
  EXPECT_EQ(PrefsXpath(path, "name(/*/comment()[3]/following-sibling::*[1])"), "FormulaEditorDialogPosition");
  EXPECT_EQ(PrefsXpath(path, "count(/*/LfoDeviceEnvelopePresets/*)"), "6");
  EXPECT_EQ(PrefsXpath(path, "string(/*/FormulaEditorDialogPosition)"), "-1,-1");
  EXPECT_EQ(PrefsXpath(path, "string(/*/FormulaEditorDialogSize)"), "-1,-1");
  EXPECT_EQ(PrefsXpath(path, "string(/*/FormulaEditorDialogMaximized)"), "false");
  EXPECT_EQ(PrefsXpath(path, "string(/*/FormulaEditorFontSize)"), "11");
  EXPECT_EQ(PrefsXpath(path, "string(/*/NativeDevicePrefs/*[1]/Identifier)"), "Filter 2");
  EXPECT_EQ(PrefsXpath(path, "string(/*/NativeDevicePrefs/*[1]/FavoriteDisplayName)"), "My Filter");
}

TEST_F(KorvaneTrackDspsPrefsTest, AnyNumberOfStoredEnvelopesLoadsAsSix) {
  struct TEnvelopeCountCase {
    int mStored;
    std::vector<int> mLoadedLengths;
  };
  // With 8 stored, the lengths 1 to 8 lose 7 and 8. With 2 stored, the slots keep 1 and 2, and the
  // four added ones have length 1.
  const TEnvelopeCountCase cases[] = {
      {8, {1, 2, 3, 4, 5, 6}}, {6, {1, 2, 3, 4, 5, 6}}, {2, {1, 2, 1, 1, 1, 1}}, {0, {1, 1, 1, 1, 1, 1}}};
  for (const TEnvelopeCountCase& countCase : cases) {
    SCOPED_TRACE(countCase.mStored);
    TDocumentList<TEnvelope>& slots = Prefs().LfoDeviceEnvelopePresets();
    // The load at the end of the previous pass left six slots, so the list has to be emptied
    // before this case's own envelopes go in.
    while (slots.Count() > 0) {
      slots.RemoveAt(0);
    }
    for (int i = 0; i < countCase.mStored; ++i) {
      const TPtr<TEnvelope> envelope(new TEnvelope());
      envelope->mLength.SetValue(i + 1);
      slots.AppendNode(envelope.Get());
    }
    const std::string path = SavedPrefsFile();
    // The file holds the stored count unchanged, 8 or 0 included, which shows that the trimming
    // and filling to six belong to loading and not to saving.
    EXPECT_EQ(PrefsXpath(path, "count(/*/LfoDeviceEnvelopePresets/*)"), std::to_string(countCase.mStored));
    Prefs().LoadFromXmlFile(PresetText(path));
    EXPECT_EQ(EnvelopeLengths(), countCase.mLoadedLengths);
  }
}

TEST_F(KorvaneTrackDspsPrefsTest, FavouriteEntriesSurviveASaveAndLoad) {
  AddPrefsEntry("Delay", false, "", "Soft", "User Library");
  const std::string path = SavedPrefsFile();
  // Without this the entry added above would still be in memory, and the check after loading could
  // pass without anything being read.
  while (Prefs().NativeDevicePrefs().Count() > 0) {
    Prefs().NativeDevicePrefs().RemoveAt(0);
  }
  Prefs().LoadFromXmlFile(PresetText(path));
  ASSERT_EQ(Prefs().NativeDevicePrefs().Count(), 1);
  const TKorvaneTrackDevicePrefs& entry = *Prefs().NativeDevicePrefs().At(0);
  EXPECT_EQ(PresetUtf8(entry.mIdentifier.Value()), "Delay");
  EXPECT_FALSE(entry.mIsFavorite.Value());
  EXPECT_EQ(PresetUtf8(entry.mPresetDisplayName.Value()), "Soft");
  EXPECT_EQ(PresetUtf8(entry.mPresetLibrary.Value()), "User Library");
}

}  // namespace
