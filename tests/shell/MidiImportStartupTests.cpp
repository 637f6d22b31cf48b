// The API start-up hands the file handler its MIDI reader: MIDI files import into the current
// song with the handler's working options, and the controller devices come from the native
// device registry the start-up fills.

#include "formats/documents/MidiImportPrefs.h"
#include "model/devices/meta/MidiControlDevice.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternSequence.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/formats/documents/import/MidiFixtureSupport.h"
#include "tests/shell/ApiStartupTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class MidiImportStartupTest : public ApiStartupFixture {
protected:
  void SetUp() override {
    ApiStartupFixture::SetUp();
    Start();
    // As the application's initialisation does once the start-up made the registry.
    TKorvaneTrackDspsFactory::Instance()->RegisterNativeDevices();
    mSong = new TLumboSong(4);
    mSong->PatternPool().SetNumberOfPatterns(1);
    mSong->PatternSequence().SetSongLength(1);
    ASSERT_TRUE(WriteMidiFixture("controllers", mSandbox + "Documents/controllers.mid"));
  }
  void TearDown() override {
    mSong = nullptr;
    TFileHandler::SetPluginMode(true);
    ApiStartupFixture::TearDown();
  }

  TDirectory Documents() const { return TDirectory(TString((mSandbox + "Documents/").c_str())); }
  TTrackFilterDeviceChain& Chain(int track) const { return mSong->Tracks().At(track)->FilterDevices(); }

  TPtr<TKorvaneSong> mSong;
};

TEST_F(MidiImportStartupTest, MidiFilesImportThroughTheFileHandlerWithItsOptions) {
  TFileHandler& files = *TFileHandler::Instance();
  // The plug-in offers no MIDI files, but one named as such is imported.
  ASSERT_TRUE(files.LoadFile(Documents(), TString(u"controllers.mid"), TFileHandler::kFileKindMidi,
                             TFileHandler::kDefaultOptions, false, false));
  ASSERT_EQ(mSong->GetSequencerTrackCount(), 1);
  ASSERT_EQ(Chain(0).DeviceCount(), 3);
  for (const int device : {1, 2}) {
    const auto* control = dynamic_cast<const TMidiControlDevice*>(Chain(0).GetDevice(device));
    ASSERT_NE(control, nullptr) << device;
    EXPECT_EQ(control->DisplayName(), TString(u"*Instr. MIDI Control"));
  }
  EXPECT_EQ(mSong->UndoChain().UndoName(), TString(u"Import MIDI file"));
  EXPECT_NE(std::find(mStatus.begin(), mStatus.end(),
                      std::make_pair(std::string("MIDI file was successfully imported."), 0)),
            mStatus.end());

  // Detected by its name and contents where songs and MIDI files are offered; without a window
  // to open the option dialog over, the saved defaults hold: here no controller devices.
  TFileHandler::SetPluginMode(false);
  TKorvaneSongViewsPrefs::Instance()->MidiImportPrefs().mCreateMidiCCDevices = false;
  ASSERT_TRUE(files.LoadFile(Documents(), TString(u"controllers.mid"), -1, TFileHandler::kAskForOptions,
                             false, false));
  ASSERT_EQ(mSong->GetSequencerTrackCount(), 2);
  EXPECT_EQ(Chain(1).DeviceCount(), 1);
  EXPECT_FALSE(files.MidiImportPrefs().mCreateMidiCCDevices.Value())
      << "the working options took the defaults";
}

TEST_F(MidiImportStartupTest, AScriptingToolsImportOfTheKindTakesItsFiles) {
  TFileHandler& files = *TFileHandler::Instance();
  std::vector<std::string> imported;
  files.AddImportHook({TString(u"MIDI"), {TString(u"mid")}, [&imported](const TString& path) {
                         imported.push_back(path.ToStdString(TString::kEncodingUtf8));
                         return true;
                       }});
  TFileHandler::SetPluginMode(false);
  ASSERT_TRUE(files.LoadFile(Documents(), TString(u"controllers.mid"), -1, TFileHandler::kDefaultOptions,
                             false, false));
  EXPECT_EQ(imported, (std::vector<std::string>{mSandbox + "Documents/controllers.mid"}));
  EXPECT_EQ(mSong->GetSequencerTrackCount(), 0) << "the tool's import, not the song's";
}

}  // namespace
