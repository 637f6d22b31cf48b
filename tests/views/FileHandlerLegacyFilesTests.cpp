// The old song, instrument and DSP chain files through the file handler, with the readers the
// API start-up gives it: recognised by their extensions and magics, loaded as the current song
// or into the selected instrument or track, refused with their texts.

#include "document/XmlDocument.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/hooks/EditorFrameHook.h"
#include "formats/documents/legacy/LegacyDspChainFile.h"
#include "formats/documents/legacy/LegacyInstrumentFile.h"
#include "formats/documents/legacy/LegacySongFile.h"
#include "model/GlobalSongData.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"
#include "tests/views/FileHandlerReadsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The editor frame as far as a song load needs it: it holds the song made current.
class TLegacySongEditorFrame : public TEditorFrameHook {
public:
  // Registering in the constructor and unregistering in the destructor ties the hook to the
  // lifetime of the object, so a test makes the frame a local and declares it before the load that
  // needs it.
  TLegacySongEditorFrame() { Register(this); }
  ~TLegacySongEditorFrame() override { Unregister(this); }
  bool ValidateDocumentsOnLoad() const override { return false; }
  bool ValidateDocumentsOnSave() const override { return false; }
  TSampleExportMode SampleExportMode() const override { return kSampleExportFlac; }
  void ShowInstrumentComments(TKorvaneSong&) override {}
  void SetCurrentDocument(TKorvaneSong& song) override { mCurrentDocument = TPtr<TKorvaneSong>(&song); }

  // Set by SetCurrentDocument during a load, which lets a test check that the frame was handed the
  // same song that TKorvaneSong::Instance() returns.
  TPtr<TKorvaneSong> mCurrentDocument;
};

class FileHandlerLegacyFilesTest : public FileHandlerReadsTest {
protected:
  void SetUp() override {
    FileHandlerReadsTest::SetUp();
    RegisterAllDocumentTranslators();
    RegisterLegacyDeviceTestKinds();
    // The readers are set through static calls on TFileHandler and outlive a single test, so
    // TearDown has to take out what is put in here. The lambdas drop arguments their loader has no
    // use for: only the chain reader passes the last flag on, since a chain can go into a track or
    // elsewhere.
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldInstrument,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return LoadLegacyInstrumentFile(folder, fileName);
                                  });
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldDeviceChain,
                                  [](const TDirectory& folder, const TString& fileName, int, bool intoTrack) {
                                    return LoadLegacyDspChainFile(folder, fileName, intoTrack);
                                  });
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldSong,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return LoadLegacySongFile(folder, fileName);
                                  });
  }
  // Plug-in mode is put back here and not in the song test, so it is restored even when an ASSERT
  // there returns early.
  void TearDown() override {
    TFileHandler::SetPluginMode(true);
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldSong, nullptr);
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldInstrument, nullptr);
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldDeviceChain, nullptr);
    FileHandlerReadsTest::TearDown();
  }
  void WriteLegacy(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // Built from an iterator pair, the string keeps zero bytes; going through a C string would cut
    // the file at the first one.
    WriteBytes(name, std::string(bytes.begin(), bytes.end()));
  }
  bool Load(const char* name, bool intoTrack) {
    // Kind -1 leaves it to the handler to recognise the file, and the false before intoTrack asks
    // for a synchronous load, so the result can be checked on return.
    return Handler().LoadFile(Folder(), TString(name), -1, TFileHandler::kDefaultOptions, false, intoTrack);
  }
  // Keeps only the messages of severity 2. Reading takes the messages away, so a later call sees
  // just what was reported since.
  std::vector<std::string> ErrorTexts() {
    std::vector<std::string> texts;
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      if (status.mSeverity == 2) {
        texts.push_back(status.mText);
      }
    }
    return texts;
  }
};

TEST_F(FileHandlerLegacyFilesTest, OldInstrumentFilesReplaceTheSelectedInstrument) {
  const std::vector<TLegacyStoredEnvelope> envelopes = LegacyLoaderEnvelopes(true);
  WriteLegacy("Old.jqi", LegacyInstrumentFileBytes(3, LegacyLoaderInstrument("Vsti01"), envelopes).Data());
  std::vector<uint8_t> short5 = LegacyInstrumentFileBytes(3, LegacyLoaderInstrument("Vsti01"), envelopes).Data();
  // Cut to 64 bytes, the file is still recognised as an old instrument but ends inside its data,
  // so the error comes from the reader and not from the detection. Apart from the cut, its bytes
  // equal those of Old.jqi.
  short5.resize(64);
  WriteLegacy("Short.jqi", short5);
  TKorvaneInstrument* before = mSong->SelectedInstrument();
  TakeStatusMessages();
  // The failing load runs first, while the original instrument is still selected, to show that a
  // refused file leaves the selection alone.
  EXPECT_FALSE(Load("Short.jqi", false));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Loading failed with the error:\nUnexpected end of file!."});
  EXPECT_EQ(mSong->SelectedInstrument(), before);
  ASSERT_TRUE(Load("Old.jqi", false));
  EXPECT_TRUE(ErrorTexts().empty());
  TKorvaneInstrument* loaded = mSong->SelectedInstrument();
  // A successful load puts a new object in place instead of filling the old one. From here on,
  // before is only good for comparing addresses.
  ASSERT_NE(loaded, before);
  ASSERT_EQ(loaded->SampleGenerator().Samples().Count(), 2);
  EXPECT_EQ(loaded->SampleGenerator().Samples().At(1)->FrameCount(), 2);
}

TEST_F(FileHandlerLegacyFilesTest, OldChainFilesReachTheSelectedTrack) {
  mSong->InsertTrack(0);
  // With intoTrack set, the load goes to the selected track, so the inserted track must be
  // selected first.
  mSong->SetSelectedTrackIndex(0);
  TTrackFilterDeviceChain& chain = mSong->Tracks().At(0)->FilterDevices();
  WriteLegacy("Short.jqt", std::vector<uint8_t>(8, 'K'));
  const std::vector<TLegacyStoredDevice> devices = {
      LegacyMixerDevice(), {"Reverb", TLegacyWriter().Int32(3)},
      {"*LfoDevice", LegacyDeviceRecord(false, {LegacyValueParameter("DestEffect", 1.0f),
                                                LegacyValueParameter("Parameter", 3.0f)})}};
  WriteLegacy("Old.jqt", LegacyDspChainFileBytes(devices).Data());
  TakeStatusMessages();
  // Eight bytes are no chain file to the handler's detection.
  EXPECT_FALSE(Load("Short.jqt", true));
  // One device is what the track has before any load, so the refused file added nothing.
  EXPECT_EQ(chain.DeviceCount(), 1);
  TakeStatusMessages();
  ASSERT_TRUE(Load("Old.jqt", true));
  EXPECT_TRUE(ErrorTexts().empty());
  // The count equals the three stored records, mixer included. Were the track's own device kept
  // beside them, it would be 1 + 3 = 4.
  ASSERT_EQ(chain.DeviceCount(), 3);
  auto* lfo = dynamic_cast<TLfoDevice*>(chain.GetDevice(2));
  ASSERT_NE(lfo, nullptr);
  // The record stores 3.0 for Parameter and the loaded link holds 4.0, so the loader shifts the
  // old index up by one.
  EXPECT_FLOAT_EQ(lfo->Link(0).Parameter().mValue.Value(), 4.0f);
}

// The plug-in offers no song files; the stand-alone editor opens them as the current song.
TEST_F(FileHandlerLegacyFilesTest, OldSongFilesBecomeTheCurrentSongOrLeaveItAsItWas) {
  // This must come before the loads, because in plug-in mode a song file is not accepted.
  TFileHandler::SetPluginMode(false);
  TLegacySongEditorFrame frame;
  WriteLegacy("Old.kvn", LegacySongFileBytes(LegacyLoaderSongFile()).Data());
  TLegacyStoredSong wrong = LegacyLoaderSongFile();
  // Only this section name differs from the good song, so the refusal can come from nothing else:
  // the reader meets the wrong name where it expects the DSP chain.
  wrong.mRenamedSection = std::make_pair(4, std::string("TrackDsp V07"));
  WriteLegacy("Wrong.kvn", LegacySongFileBytes(wrong).Data());
  TKorvaneSong* before = TKorvaneSong::Instance();
  TakeStatusMessages();
  EXPECT_FALSE(Load("Wrong.kvn", false));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{
                              "Loading failed with the error:\nA DSP Chain chunk was expected but was not found!."});
  EXPECT_EQ(TKorvaneSong::Instance(), before);
  ASSERT_TRUE(Load("Old.kvn", false));
  EXPECT_TRUE(ErrorTexts().empty());
  TKorvaneSong* loaded = TKorvaneSong::Instance();
  ASSERT_NE(loaded, before);
  EXPECT_EQ(frame.mCurrentDocument.Get(), loaded);
  EXPECT_EQ(Utf8(loaded->GlobalSongData().mSongName.Value()), "Old Song");
  EXPECT_EQ(loaded->Instruments().Count(), 2);
  // The path and the name are joined without a separator, so Folder().Path() has to end with one.
  EXPECT_EQ(Utf8(loaded->XmlBinding().FilePath().Value()), Utf8(Folder().Path()) + "Old.kvn");
}

}  // namespace
