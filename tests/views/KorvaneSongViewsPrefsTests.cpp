/*
 * Checks how the song view preferences are saved to XML, how loaded values are corrected, and how
 * the document code gets its answers from them through the editor frame hook. The fixture creates
 * the preferences singleton for each test and destroys it afterwards, and the tests read its
 * members through Prefs(). Loading tests pass small XML texts to LoadText and look at the live
 * members, while the saving test writes a file and queries it with the xmllint helpers. The hook
 * tests destroy the singleton themselves and create it again before they end, so TearDown finds an
 * instance as usual.
 */
#include "app/platform/Screen.h"
#include "formats/documents/WavImportPrefs.h"
#include "model/devices/Envelope.h"
#include "model/hooks/EditorFrameHook.h"
#include "tests/views/FileHandlerTestSupport.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"

#include <sstream>

namespace {

// One monitor of 1000 x 800 pixels at the origin, all of it work area.
class TOneMonitorTestScreen : public TScreen {
public:
  TRectT<int> DesktopWorkArea() const override { return {0, 0, 1000, 800}; }
  // The point is ignored, so even 5000,5000 gets this monitor as its nearest one.
  TMonitor NearestMonitor(const TPointT<int>&) const override { return {{0, 0, 1000, 800}, {0, 0, 1000, 800}}; }
  int LogicalDpi() const override { return 96; }
};

class KorvaneSongViewsPrefsTest : public FileHandlerTest {
protected:
  void SetUp() override {
    FileHandlerTest::SetUp();
    // Registered first, so the class name is known by the time OnCreated runs.
    RegisterDocumentClass<TDocumentList<TEnvelope>>(TString(u"TDocumentList<TEnvelope>"));
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the preferences go while the base fixture is still up.
    TKorvaneSongViewsPrefs::DestroyInstance();
    FileHandlerTest::TearDown();
  }
  static TKorvaneSongViewsPrefs& Prefs() { return *TKorvaneSongViewsPrefs::Instance(); }
  // Saves the singleton as it is now and hands back the path for the XPath queries. Each call uses
  // the same file name.
  std::string SavedPath() {
    const std::string path = PathOf("SongViews.xml");
    Prefs().SaveToXmlFile(TString(path.c_str()), 0);
    return path;
  }
  // The shuffle templates as text: "0,0,0,0;10,10,10,10;...".
  static std::string Shuffles() {
    // Commas stand between amounts and a semicolon ends each template, so a list of the wrong
    // length shows in the text: two amounts read "7,7;".
    std::ostringstream text;
    for (int i = 0; i < Prefs().mUserShuffles.Count(); ++i) {
      const TObservableList<TObservableBaseType<int>>& amounts = *Prefs().mUserShuffles.At(i);
      for (int j = 0; j < amounts.Count(); ++j) {
        text << (j ? "," : "") << amounts.At(j)->Value();
      }
      text << ";";
    }
    return text.str();
  }
  // The element name UserShuffle is used on two levels, outside for a template and inside for one
  // amount. {7, 7} becomes one outer element holding two inner ones, and neither count is checked
  // here, so tests can pass lists that are too long or too short.
  void LoadShuffles(const std::vector<std::vector<int>>& templates) {
    std::string xml = "<KorvaneSongViewsPrefs><UserShuffles>";
    for (const std::vector<int>& amounts : templates) {
      xml += "<UserShuffle>";
      for (const int amount : amounts) {
        xml += "<UserShuffle>" + std::to_string(amount) + "</UserShuffle>";
      }
      xml += "</UserShuffle>";
    }
    xml += "</UserShuffles></KorvaneSongViewsPrefs>";
    LoadText(Prefs(), xml);
  }
};

TEST_F(KorvaneSongViewsPrefsTest, AFreshDocumentSavesItsMembersInOrderWithGroupComments) {
  const std::string path = SavedPath();
  const std::vector<std::string> names = XmllintElementNames(path, "/*/*");
  const std::vector<std::string> expected = {
      "DspDeviceListWidth", "AutomationListWidth", "ModulationListWidth", "SampleEffectsListWidth",
      "MidiMappingDialogPosition", "SubChainMacroMappingDialogMaximized", "SubChainMacroMappingDialogPosition",
      "SubChainMacroMappingDialogSize", "AutosaveBackups", "SaveBackupsWhilePlaying", "AutosaveBackupInterval",
      "AutosaveKeepNoOfBackups", "AutoBackupPath", "AutoPlaySongsAfterLoading", "MasterMeterMode",
      "ShowTrackNamesInScopes", "MasterScopeWidthInSamples", "MasterScopeSnapToZero", "TrackScopeWidthInSamples",
      "TrackScopeSnapToZero", "ShowTrackColorsInScopes", "SpectrumWindowSize", "SpectrumMode", "SpectrumScale",
      "SpectrumSumming", "SpectrogramPalette", "SpectrumPeakReleaseSeconds", "SpectrogramScrollingPixels",
      "SpectrumSlopeDb", "ShowSpectrumScopesView", "ShowSpectrumPhaseView", "ShowRemainingSongTime",
      "WavImportPrefs", "RawImportPrefs", "DeviceChainImportPrefs", "MidiImportPrefs", "SampleExportMode",
      "ValidateDocumentsOnLoad", "ValidateDocumentsOnSave", "UserShuffles", "TrackEnvelopePresets",
      "EnvelopeEditorDrawToolEnabled", "EnvelopeEditorLineToolEnabled", "SnapTrackEnvelopes",
      "TrackEnvelopeSnapMode", "TrackEnvelopeZoomLocked", "MixerMeterMode", "LastUsedScalaTuningPath",
  };
  // Members that hold their defaults may be left out; the saved ones keep the table's order.
  std::vector<std::string> ordered;
  // Reduces the table to the names found in the file, in the table's order. If the table is A, B,
  // C and the file has A, C, the result is A, C and matches. A saved name that the table lacks, a
  // swapped pair or a name written twice makes the lists differ.
  for (const std::string& name : expected) {
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      ordered.push_back(name);
    }
  }
  EXPECT_EQ(names, ordered);
  // The table lacks this name, so the comparison above would fail on it too; this check states
  // outright that the learn mode is not saved.
  EXPECT_EQ(std::count(names.begin(), names.end(), "MidiToMacroLearnMode"), 0);
  EXPECT_EQ(XmllintValue(path, "string(/*/MasterMeterMode)"), "-48dB To 0dB");
  EXPECT_EQ(XmllintValue(path, "string(/*/SpectrumMode)"), "Filled Curve");
  EXPECT_EQ(XmllintValue(path, "string(/*/SampleExportMode)"), "Flac");
  EXPECT_EQ(XmllintValue(path, "string(/*/TrackEnvelopeSnapMode)"), "Grid");
  struct TCommentCase {
    const char* mComment;
    const char* mFollowing;
  };
  // Each case pairs a group comment with the element that must come right after it. The query
  // finds the comment by its exact text and takes the first element sibling behind it, so the
  // named member has to be present in the file.
  for (const TCommentCase& test : {TCommentCase{"GUI", "DspDeviceListWidth"}, TCommentCase{"Dialogs", "MidiMappingDialogPosition"},
                                   TCommentCase{"Autosave/Autoplay", "AutosaveBackups"},
                                   TCommentCase{"Scopes/Meters", "MasterMeterMode"},
                                   TCommentCase{"Spectrum", "SpectrumWindowSize"},
                                   TCommentCase{"File Import", "WavImportPrefs"}, TCommentCase{"Shuffle", "UserShuffles"},
                                   TCommentCase{"Mixer", "MixerMeterMode"}}) {
    EXPECT_EQ(XmllintValue(path, std::string("name(/*/comment()[.='") + test.mComment + "']/following-sibling::*[1])"),
              test.mFollowing)
        << test.mComment;
  }
  // Ten templates of four equal amounts, where template i holds 10 * i.
  EXPECT_EQ(Shuffles(), "0,0,0,0;10,10,10,10;20,20,20,20;30,30,30,30;40,40,40,40;50,50,50,50;60,60,60,60;"
                        "70,70,70,70;80,80,80,80;90,90,90,90;");
  EXPECT_EQ(Prefs().TrackEnvelopePresets().Count(), 8);
}

TEST_F(KorvaneSongViewsPrefsTest, LoadedListsAreBroughtBackToTheirSizes) {
  // Twelve templates of six amounts exceed both sizes: the first ten templates and the first four
  // amounts of each are kept.
  LoadShuffles(std::vector<std::vector<int>>(12, std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Shuffles(), "1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;1,2,3,4;");
  // Too few entries are filled from the defaults of the same position, not from what was loaded
  // before. Template 1 gives only 7,7 and gets 10,10 behind it, and templates 3 to 9 return to 30
  // up to 90, although the previous load had left 1,2,3,4 in them.
  LoadShuffles({{5, 5, 5, 5}, {7, 7}, {1, 2, 3, 4}});
  EXPECT_EQ(Shuffles(), "5,5,5,5;7,7,10,10;1,2,3,4;30,30,30,30;40,40,40,40;50,50,50,50;60,60,60,60;"
                        "70,70,70,70;80,80,80,80;90,90,90,90;");

  // Nine envelopes are one more than the list holds; the empty list further down is the opposite
  // case, and both must end at eight.
  std::string nine = "<KorvaneSongViewsPrefs><TrackEnvelopePresets>";
  for (int i = 0; i < 9; ++i) {
    nine += "<Envelope><Length>" + std::to_string(10 + i) + "</Length></Envelope>";
  }
  nine += "</TrackEnvelopePresets></KorvaneSongViewsPrefs>";
  LoadText(Prefs(), nine);
  EXPECT_EQ(Prefs().TrackEnvelopePresets().Count(), 8);
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><TrackEnvelopePresets/></KorvaneSongViewsPrefs>");
  EXPECT_EQ(Prefs().TrackEnvelopePresets().Count(), 8);
}

TEST_F(KorvaneSongViewsPrefsTest, AVanishedBackupFolderIsClearedAndMalformedValuesKeepTheirValue) {
  // The folder has to exist before the load, because a backup path is kept only while its folder
  // is there. "Gone/" is never created, so the second load clears the path.
  std::filesystem::create_directories(PathOf("Backups"));
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><AutoBackupPath>" + PathOf("Backups/") +
                        "</AutoBackupPath><AutosaveBackupInterval>soon</AutosaveBackupInterval>"
                        "<MidiToMacroLearnMode>true</MidiToMacroLearnMode></KorvaneSongViewsPrefs>");
  EXPECT_FALSE(Prefs().mAutoBackupPath.Value().IsEmpty());
  // "soon" is no number, so the interval keeps the 10 it had before the load.
  EXPECT_EQ(Prefs().mAutosaveBackupInterval.Value(), 10);
  // The text says true, yet the learn mode stays false: it is not taken from the document, just as
  // it is not saved to one.
  EXPECT_FALSE(Prefs().mMidiToMacroLearnMode.Value());
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><AutoBackupPath>" + PathOf("Gone/") +
                        "</AutoBackupPath></KorvaneSongViewsPrefs>");
  EXPECT_TRUE(Prefs().mAutoBackupPath.Value().IsEmpty());
}

TEST_F(KorvaneSongViewsPrefsTest, ADialogPositionOutsideTheScreenIsForgotten) {
  TOneMonitorTestScreen screen;
  // The screen is a local object installed by address, so it must be taken out again before the
  // test returns.
  InstallScreen(&screen);
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><MidiMappingDialogPosition>100,200</MidiMappingDialogPosition>"
                    "</KorvaneSongViewsPrefs>");
  EXPECT_EQ(Prefs().mMidiMappingDialogPosition.Value(), TPointT<int>(100, 200));
  // The work area is 1000 wide and starts at 0, so 999 is its last column and x = 1000 is the
  // first position outside. The position falls back to -1,-1.
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><MidiMappingDialogPosition>1000,200</MidiMappingDialogPosition>"
                    "</KorvaneSongViewsPrefs>");
  EXPECT_EQ(Prefs().mMidiMappingDialogPosition.Value(), TPointT<int>(-1, -1));
  InstallScreen(nullptr);
  // Against an unknown screen a saved placement stays.
  LoadText(Prefs(), "<KorvaneSongViewsPrefs><MidiMappingDialogPosition>5000,5000</MidiMappingDialogPosition>"
                    "</KorvaneSongViewsPrefs>");
  EXPECT_EQ(Prefs().mMidiMappingDialogPosition.Value(), TPointT<int>(5000, 5000));
}

}  // namespace

namespace {

// A frame that registered before the preferences were made.
class TEarlierTestFrame : public TEditorFrameHook {
public:
  // Holds the slot exactly as long as the object lives, so a test controls the registration with a
  // block.
  TEarlierTestFrame() { Register(this); }
  ~TEarlierTestFrame() override { Unregister(this); }
  // These three answers are the opposite of, or differ from, the preferences' defaults (false,
  // true and Flac), so a result shows which frame gave it.
  bool ValidateDocumentsOnLoad() const override { return true; }
  bool ValidateDocumentsOnSave() const override { return false; }
  TSampleExportMode SampleExportMode() const override { return kSampleExportWav; }
  void ShowInstrumentComments(TKorvaneSong&) override {}
};

TEST_F(KorvaneSongViewsPrefsTest, TheDocumentFilesAskTheEditorFrameWhatThePreferencesSay) {
  ASSERT_NE(TEditorFrameHook::Instance(), nullptr);
  // The free functions are asked before anything is set, so these are the preferences' default
  // answers.
  EXPECT_FALSE(ValidateDocumentsOnLoad());
  EXPECT_TRUE(ValidateDocumentsOnSave());
  EXPECT_EQ(SampleExportMode(), TEditorFrameHook::kSampleExportFlac);

  Prefs().mValidateDocumentsOnLoad = true;
  Prefs().mValidateDocumentsOnSave = false;
  // The preferences and the hook each have their own export enum; setting one and reading the
  // other checks the translation between them.
  Prefs().mSampleExportMode.SetEnumValue(TKorvaneSongViewsPrefs::kSampleExportWavGzipped);
  Prefs().mAutosaveBackups = true;
  Prefs().mSaveBackupsWhilePlaying = false;
  Prefs().mAutosaveBackupInterval = 3;
  Prefs().mAutosaveKeepNoOfBackups = 5;
  Prefs().mAutoBackupPath = Folder();
  Prefs().mAutoPlaySongsAfterLoading = true;
  EXPECT_TRUE(ValidateDocumentsOnLoad());
  EXPECT_FALSE(ValidateDocumentsOnSave());
  EXPECT_EQ(SampleExportMode(), TEditorFrameHook::kSampleExportWavGzipped);
  const TEditorFrameHook::TBackupPreferences backups = TEditorFrameHook::Instance()->BackupPreferences();
  EXPECT_TRUE(backups.mAutosaveBackups);
  EXPECT_FALSE(backups.mSaveBackupsWhilePlaying);
  EXPECT_EQ(backups.mAutosaveBackupInterval, 3);
  EXPECT_EQ(backups.mAutosaveKeepNoOfBackups, 5);
  EXPECT_EQ(backups.mAutoBackupPath.Path(), Prefs().mAutoBackupPath.Value().Path());
  EXPECT_TRUE(backups.mAutoPlaySongsAfterLoading);
  // Start-up and the dialogs stay the frame view's.
  EXPECT_FALSE(TEditorFrameHook::Instance()->HasFinishedStartUp());

  // Without the preferences the document files take the defaults again.
  TKorvaneSongViewsPrefs::DestroyInstance();
  EXPECT_EQ(TEditorFrameHook::Instance(), nullptr);
  // The preferences had just said false here, so true can only be the default and not a remembered
  // answer.
  EXPECT_TRUE(ValidateDocumentsOnSave());
  TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
}

TEST_F(KorvaneSongViewsPrefsTest, AFrameThatRegisteredFirstKeepsTheSlot) {
  // SetUp's preferences hold the slot already and must go before another frame can be the first.
  TKorvaneSongViewsPrefs::DestroyInstance();
  {
    const TEarlierTestFrame frame;
    TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
    EXPECT_EQ(TEditorFrameHook::Instance(), &frame);
    EXPECT_EQ(SampleExportMode(), TEditorFrameHook::kSampleExportWav);
    // Preferences that never got the slot must not empty it when they go.
    TKorvaneSongViewsPrefs::DestroyInstance();
    EXPECT_EQ(TEditorFrameHook::Instance(), &frame);
  }
  TKorvaneSongViewsPrefs::CreateInstance()->OnCreated();
}

}  // namespace
