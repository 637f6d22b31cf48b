// The old instrument and DSP chain files through the file handler, with the readers the
// API start-up gives it: recognised by their extensions and magics, loaded into the selected
// instrument or track, refused with their texts.

#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/legacy/LegacyDspChainFile.h"
#include "formats/documents/legacy/LegacyInstrumentFile.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"
#include "tests/views/FileHandlerReadsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FileHandlerLegacyFilesTest : public FileHandlerReadsTest {
protected:
  void SetUp() override {
    FileHandlerReadsTest::SetUp();
    RegisterAllDocumentTranslators();
    RegisterLegacyDeviceTestKinds();
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldInstrument,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return LoadLegacyInstrumentFile(folder, fileName);
                                  });
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldDeviceChain,
                                  [](const TDirectory& folder, const TString& fileName, int, bool intoTrack) {
                                    return LoadLegacyDspChainFile(folder, fileName, intoTrack);
                                  });
  }
  void TearDown() override {
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldInstrument, nullptr);
    TFileHandler::SetFormatReader(TFileHandler::kReaderOldDeviceChain, nullptr);
    FileHandlerReadsTest::TearDown();
  }
  void WriteLegacy(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteBytes(name, std::string(bytes.begin(), bytes.end()));
  }
  bool Load(const char* name, bool intoTrack) {
    return Handler().LoadFile(Folder(), TString(name), -1, TFileHandler::kDefaultOptions, false, intoTrack);
  }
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
  short5.resize(64);
  WriteLegacy("Short.jqi", short5);
  TKorvaneInstrument* before = mSong->SelectedInstrument();
  TakeStatusMessages();
  EXPECT_FALSE(Load("Short.jqi", false));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Loading failed with the error:\nUnexpected end of file!."});
  EXPECT_EQ(mSong->SelectedInstrument(), before);
  ASSERT_TRUE(Load("Old.jqi", false));
  EXPECT_TRUE(ErrorTexts().empty());
  TKorvaneInstrument* loaded = mSong->SelectedInstrument();
  ASSERT_NE(loaded, before);
  ASSERT_EQ(loaded->SampleGenerator().Samples().Count(), 2);
  EXPECT_EQ(loaded->SampleGenerator().Samples().At(1)->FrameCount(), 2);
}

TEST_F(FileHandlerLegacyFilesTest, OldChainFilesReachTheSelectedTrack) {
  mSong->InsertTrack(0);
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
  EXPECT_EQ(chain.DeviceCount(), 1);
  TakeStatusMessages();
  ASSERT_TRUE(Load("Old.jqt", true));
  EXPECT_TRUE(ErrorTexts().empty());
  ASSERT_EQ(chain.DeviceCount(), 3);
  auto* lfo = dynamic_cast<TLfoDevice*>(chain.GetDevice(2));
  ASSERT_NE(lfo, nullptr);
  EXPECT_FLOAT_EQ(lfo->Link(0).Parameter().mValue.Value(), 4.0f);
}

}  // namespace
