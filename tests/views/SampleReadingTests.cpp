/*
 * Tests how the file handler reads samples, with real files that sox, flac and oggenc make in the
 * test folder or with bytes written by hand. A typical test loads into a sample and checks frames,
 * channels and values along with the status texts. Taking the status messages also empties the
 * record, so tests do it before a step whose messages they want to see alone. Loads on a thread
 * and prehears are waited for through the handler's own state, and what they post to a thread role
 * shows only after that role is pumped.
 */
#include "base/folders/TemporaryFolders.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/views/FileHandlerReadsTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

class SampleReadingTest : public FileHandlerReadsTest {
protected:
  // Runs the tool line (sox, flac, oggenc) in the test folder.
  void Tool(const std::string& line) const {
    // The folder change happens in the shell that runs the line, so the test process keeps its own
    // working directory. A failed tool is reported with its line, but the assertion leaves only
    // this helper.
    ASSERT_EQ(std::system(("cd '" + mFolder + "' && " + line + " 2>/dev/null").c_str()), 0) << line;
  }
  // The frame count soxi reports.
  long SoxFrames(const std::string& name) const {
    FILE* pipe = ::popen(("soxi -s '" + PathOf(name) + "'").c_str(), "r");
    // Stays -1 when the pipe does not open or prints no number, which no loaded sample's frame
    // count can equal.
    long frames = -1;
    if (pipe) {
      if (std::fscanf(pipe, "%ld", &frames) != 1) {
        frames = -1;
      }
      ::pclose(pipe);
    }
    return frames;
  }
  // The last argument asks for a load that is complete when the call returns; the threaded test
  // passes true there and has to wait.
  bool Load(const char* name, TSample& sample) {
    return Handler().LoadSample(Folder(), TString(name), sample, false);
  }
  // Takes all recorded messages and drops those of other severities, so a second call sees only
  // what was shown after the first.
  std::vector<std::string> StatusTexts(int severity) {
    std::vector<std::string> texts;
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      if (status.mSeverity == severity) {
        texts.push_back(status.mText);
      }
    }
    return texts;
  }
  // The files left in the archive extraction folder.
  static int FilesIn(const char* folder) {
    const std::string path = SongUtf8(TemporaryDirectory().Path()) + folder;
    int count = 0;
    // Iterating a folder that does not exist would throw, so a missing folder counts as empty.
    if (std::filesystem::exists(path)) {
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path)) {
        ++count;
      }
    }
    return count;
  }

public:
  // Public because the raw data table calls it from lambdas through a SampleReadingTest reference,
  // and a test class derived from it could not reach a protected member that way. The bytes are
  // copied in the host's order and reversed for big-endian, so on a little-endian host a 16-bit 1
  // is written as 01 00 or as 00 01.
  template <class TBytes>
  void WriteRaw(const std::string& name, const std::vector<TBytes>& values, bool bigEndian) const {
    std::string bytes;
    for (const TBytes value : values) {
      char raw[sizeof(TBytes)];
      std::memcpy(raw, &value, sizeof raw);
      if (bigEndian) {
        std::reverse(raw, raw + sizeof raw);
      }
      bytes.append(raw, sizeof raw);
    }
    WriteBytes(name, bytes);
  }
};

TEST_F(SampleReadingTest, AudioFilesLoadWithTheirFormatAndWarnAboutSurroundChannels) {
  Tool("sox -n -r 44100 -b 16 -c 2 stereo.wav synth 0.25 sine 440");
  Tool("sox -n -r 48000 -b 16 -c 6 six.wav synth 0.1 sine 220 sine 330 sine 440 sine 550 sine 660 sine 770");
  Tool("sox -n -r 44100 -b 24 -c 1 deep.aiff synth 0.1 sine 440");
  Tool("sox -n -r 44100 -b 16 -c 2 tone.wav synth 0.2 sine 440 && oggenc -Q tone.wav -o tone.ogg");
  // Trimming to a length of zero leaves a valid header with no frames behind it, which is the case
  // the last check needs.
  Tool("sox -n -r 44100 -b 16 -c 1 empty.aiff trim 0 0");
  // The progress text quotes the sample's name, so it is set to something the count below can look
  // for.
  mSample->mName = TString(u"Kick");
  TakeStatusMessages();
  ASSERT_TRUE(Load("stereo.wav", *mSample));
  EXPECT_EQ(mSample->FrameCount(), SoxFrames("stereo.wav"));
  EXPECT_EQ(mSample->ChannelCount(), 2);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), (TRecordedStatus{"16Bit - Stereo Sample was successfully loaded.", 0}));
  // The percentages show once each, in the GUI's own form.
  EXPECT_EQ(std::count(status.begin(), status.end(),
                       TRecordedStatus{"Loading Sample: 'Kick' (0%) - Hit 'Escape' to cancel...", 0}),
            1);

  ASSERT_TRUE(Load("six.wav", *mSample));
  EXPECT_EQ(mSample->ChannelCount(), 2);
  // Dropping four of the six channels must not change the length: frames are counted per channel.
  EXPECT_EQ(mSample->FrameCount(), SoxFrames("six.wav"));
  EXPECT_EQ(StatusTexts(1), std::vector<std::string>{"Surround audio file formats are currently not supported: Will "
                                                     "only load the first 2 channels from the file."});
  ASSERT_TRUE(Load("deep.aiff", *mSample));
  EXPECT_EQ(mSample->Buffer().BitsPerSample(), 24);
  ASSERT_TRUE(Load("tone.ogg", *mSample));
  // Ogg Vorbis is lossy, so this is a lower bound and not an exact count: 0.2 seconds at 44100 are
  // 8820 frames.
  EXPECT_GT(mSample->FrameCount(), 8000);
  TakeStatusMessages();
  EXPECT_FALSE(Load("empty.aiff", *mSample));
  EXPECT_EQ(StatusTexts(2), std::vector<std::string>{"The given audio file is empty."});
}

TEST_F(SampleReadingTest, LoopsComeWithTheFileOnlyWhenImportingThem) {
  WriteLoopedWave("loop.wav");
  ASSERT_TRUE(Load("loop.wav", *mSample));
  EXPECT_EQ(mSample->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeForward));
  EXPECT_EQ(mSample->mLoopStart.Value(), 10u);
  EXPECT_EQ(mSample->mLoopEnd.Value(), 100u);
  // The same file is loaded again into the same sample, so the checks below also show that nothing
  // is left of the first load's range of 10 to 100.
  Handler().WavImportPrefs().mImportLoops = false;
  ASSERT_TRUE(Load("loop.wav", *mSample));
  EXPECT_EQ(mSample->mLoopMode.Value(), static_cast<int>(TAudioTypes::kLoopModeOff));
  EXPECT_EQ(mSample->mLoopStart.Value(), 0u);
  EXPECT_EQ(mSample->mLoopEnd.Value(), 500u);
}

TEST_F(SampleReadingTest, WaveAndFlacMembersOfArchivesAreReadFromMemoryWithoutATemporaryFile) {
  // The FLAC file is encoded without loss from the wave file, so the wave's frame count is the
  // expected one for both members.
  Tool("sox -n -r 44100 -b 16 -c 2 pad.wav synth 0.1 sine 300 && flac -s pad.wav -o pad.flac");
  const auto bytesOf = [this](const char* name) {
    std::ifstream file(PathOf(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  WriteArchive("Pads.xkvi", {{"Instrument.xml", "<x/>"},
                             {"SampleData/Sample00 (Pad).wav", bytesOf("pad.wav")},
                             {"SampleData/Sample01 (Pad).flac", bytesOf("pad.flac")}});
  // Where an extraction would go is a plain file: nothing can be written there.
  const std::string extraction = SongUtf8(TemporaryDirectory().Path()) + "TempZipSamples";
  // A folder left at this path would keep the stream below from creating its file, so it is
  // removed with all it holds first.
  std::filesystem::remove_all(extraction);
  std::ofstream(extraction) << "in the way";
  // The archive is addressed as if it were a folder: its file name is simply one part of the path.
  const TDirectory archive(TString(PathOf("Pads.xkvi/SampleData/").c_str()));
  for (const char* member : {"Sample00 (Pad).wav", "Sample01 (Pad).flac"}) {
    SCOPED_TRACE(member);
    // Empties the sample before each load, so the second member cannot pass on the frames of the
    // first.
    mSample->CreateSampleBuffer(0, 0, 16, 44100);
    ASSERT_TRUE(Handler().LoadSample(archive, TString(member), *mSample, false));
    EXPECT_EQ(mSample->FrameCount(), SoxFrames("pad.wav"));
    EXPECT_EQ(mSample->ChannelCount(), 2);
  }
  // Clears the way again, since later extractions need a folder of this name.
  std::filesystem::remove(extraction);
}

TEST_F(SampleReadingTest, SamplesInsideArchivesAreExtractedUnderUniqueNamesAndRemoved) {
  Tool("sox -n -r 44100 -b 16 -c 1 kick.wav synth 0.1 sine 100 && flac -s kick.wav -o kick.flac");
  std::ifstream flacFile(PathOf("kick.flac"), std::ios::binary);
  const std::string flac((std::istreambuf_iterator<char>(flacFile)), std::istreambuf_iterator<char>());
  // The second member has a FLAC name but plain text inside, so it is found in the archive and
  // fails only when it is decoded.
  WriteArchive("Drums.xkvi", {{"Instrument.xml", "<x/>"},
                              {"SampleData/Sample00 (Kick).flac", flac},
                              {"SampleData/Sample01 (Bad).flac", "not flac data"}});
  const TDirectory archive(TString(PathOf("Drums.xkvi/SampleData/").c_str()));
  ASSERT_TRUE(Handler().LoadSample(archive, TString(u"Sample00 (Kick).flac"), *mSample, false));
  EXPECT_EQ(mSample->FrameCount(), SoxFrames("kick.wav"));
  EXPECT_EQ(FilesIn("TempZipSamples"), 0);
  EXPECT_FALSE(Handler().LoadSample(archive, TString(u"Sample01 (Bad).flac"), *mSample, false));
  // The failed load has to clean up as the successful one did; a count of 0 holds for an empty
  // folder and for a missing one.
  EXPECT_EQ(FilesIn("TempZipSamples"), 0);

  // Drops the messages of the broken member, so the next check sees the missing member's error
  // alone.
  TakeStatusMessages();
  EXPECT_FALSE(Handler().LoadSample(archive, TString(u"Sample05 (Gone).flac"), *mSample, false));
  EXPECT_EQ(StatusTexts(2), std::vector<std::string>{"The sample 'SampleData/Sample05 (Gone).flac' in '" +
                                                     PathOf("Drums.xkvi") + "' does no longer exist!"});
  WriteBytes("Fake.xkvi", "not a zip archive");
  // This file exists but is no archive, so the error has to name the archive and not a missing
  // member.
  EXPECT_FALSE(Handler().LoadSample(TDirectory(TString(PathOf("Fake.xkvi/").c_str())), TString(u"x.wav"), *mSample,
                                    false));
  EXPECT_EQ(StatusTexts(2),
            std::vector<std::string>{"Failed to open the zip archive '" + PathOf("Fake.xkvi") + "'."});
}

TEST_F(SampleReadingTest, RawDataReadsInEveryFormAtFullScale) {
  TRawSampleImportPrefs& raw = Handler().RawImportPrefs();
  // One way of storing numbers: the prefs that select it, a function that writes the bytes, and
  // the values expected after loading. The cases share the name raw.bin, so each file is written
  // just before its load and not when the table is built.
  struct TRawCase {
    const char* mName;
    TRawSampleImportPrefs::TBits mBits;
    bool mBigEndian;
    std::function<void(SampleReadingTest&)> mWrite;
    std::vector<float> mValues;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The expected values are on a scale from -32768 to 32767 whatever the input's width. A signed
  // 8-bit 127 becomes 127 * 256 = 32512, and a 32-bit 65536 becomes 65536 / 65536 = 1. For floats,
  // 0.5 gives 16384, 2.0 is held at 32767, and values that are not finite become 0.
  const std::vector<TRawCase> cases = {
      {"8 signed", TRawSampleImportPrefs::kBits8Signed, false,
       [](SampleReadingTest& t) { t.WriteRaw<int8_t>("raw.bin", {-128, 0, 127}, false); }, {-32768, 0, 32512}},
      {"8 unsigned", TRawSampleImportPrefs::kBits8Unsigned, false,
       [](SampleReadingTest& t) { t.WriteRaw<uint8_t>("raw.bin", {0, 128, 255}, false); }, {-32768, 0, 32512}},
      {"16 signed big-endian", TRawSampleImportPrefs::kBits16Signed, true,
       [](SampleReadingTest& t) { t.WriteRaw<int16_t>("raw.bin", {-32768, 1, 32767}, true); }, {-32768, 1, 32767}},
      {"16 unsigned", TRawSampleImportPrefs::kBits16Unsigned, false,
       [](SampleReadingTest& t) { t.WriteRaw<uint16_t>("raw.bin", {0, 32768, 65535}, false); }, {-32768, 0, 32767}},
      {"32 signed", TRawSampleImportPrefs::kBits32SignedInt, false,
       [](SampleReadingTest& t) { t.WriteRaw<int32_t>("raw.bin", {INT32_MIN, 65536, INT32_MAX}, false); },
       {-32768, 1, 32767}},
      {"32 unsigned", TRawSampleImportPrefs::kBits32UnsignedInt, false,
       [](SampleReadingTest& t) { t.WriteRaw<uint32_t>("raw.bin", {0, 2147483648u, 4294967295u}, false); },
       {-32768, 0, 32767}},
      {"32 float", TRawSampleImportPrefs::kBits32Float, false,
       [nan, inf](SampleReadingTest& t) { t.WriteRaw<float>("raw.bin", {2.0f, 0.5f, nan, inf, -inf, -1.0f}, false); },
       {32767, 16384, 0, 0, 0, -32768}},
  };
  for (const TRawCase& test : cases) {
    SCOPED_TRACE(test.mName);
    raw.mBits.SetEnumValue(test.mBits);
    raw.mBigEndian = test.mBigEndian;
    test.mWrite(*this);
    ASSERT_TRUE(Load("raw.bin", *mSample));
    // Has to stop the test on a mismatch, because the loop below reads as many frames as the table
    // lists.
    ASSERT_EQ(mSample->FrameCount(), static_cast<int64_t>(test.mValues.size()));
    EXPECT_EQ(mSample->ChannelCount(), 1);
    for (std::size_t i = 0; i < test.mValues.size(); ++i) {
      EXPECT_FLOAT_EQ(mSample->ChannelData(0)[i], test.mValues[i]) << i;
    }
  }
  // The rate table; a value outside it reads 8000.
  raw.mBits.SetEnumValue(TRawSampleImportPrefs::kBits16Signed);
  raw.mBigEndian = false;
  WriteRaw<int16_t>("raw.bin", {1, 2}, false);
  // The pref holds an index into the rate table and not a rate: 10 selects 48000.
  raw.mSamplerate.SetValue(10);
  ASSERT_TRUE(Load("raw.bin", *mSample));
  EXPECT_EQ(mSample->Buffer().SampleRate(), 48000);
  raw.mSamplerate.SetValue(40);
  ASSERT_TRUE(Load("raw.bin", *mSample));
  EXPECT_EQ(mSample->Buffer().SampleRate(), 8000);

  WriteBytes("small.bin", std::string(1000, 'x'));
  // Skipping 999 of 1000 bytes leaves a single byte, less than one of the 16-bit values still
  // selected above.
  raw.mSkipHeaderBytes = 999;
  TakeStatusMessages();
  EXPECT_FALSE(Load("small.bin", *mSample));
  EXPECT_EQ(StatusTexts(2), std::vector<std::string>{"Nothing to read (sample is too small). Loading aborted."});
  EXPECT_FALSE(Load("missing.bin", *mSample));
  EXPECT_EQ(StatusTexts(2), std::vector<std::string>{"The file is not accessible!"});
}

TEST_F(SampleReadingTest, AThreadedLoadTellsOfItsRegionsAndAnAbortKeepsWhatWasRead) {
  // Three seconds, or 132300 frames, are long enough for the percentage to change several times
  // during the read.
  Tool("sox -n -r 44100 -b 16 -c 1 long.wav synth 3 sine 440");
  mSample->mName = TString();
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"long.wav"), *mSample, true));
  // The call above returned with the read still going on, so the sample must not be examined
  // before the handler says it is done.
  WaitUntil([] { return !Handler().IsLoadingSample(); });
  EXPECT_EQ(mSample->FrameCount(), SoxFrames("long.wav"));
  EXPECT_EQ(Handler().Counters()->mReadingStarted.load(), 1);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  // A percentage shows only when it changed; on the thread an empty name reads "Untitled".
  std::vector<std::string> progress;
  for (const TRecordedStatus& entry : status) {
    // A search that may only match at position 0 is a test for the beginning of the text, so the
    // percentage behind it does not matter.
    if (entry.mText.rfind("Loading Sample: 'Untitled' (", 0) == 0) {
      progress.push_back(entry.mText);
    }
  }
  EXPECT_GT(progress.size(), 5u);
  // Compares neighbours only, so it fails when one percentage is shown twice in a row.
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
  EXPECT_EQ(status.back(), (TRecordedStatus{"16Bit - Mono Sample was successfully loaded.", 0}));
  // The region notices reach the overview on the GUI role.
  PumpUntilIdle();
  EXPECT_FALSE(mSample->OverviewMax(0).empty());

  // An abort while the thread reads: the frames read so far stay. The thread's pause after its
  // first block waits until the abort asks.
  static std::atomic<int> sFilePauses{0};
  // The counter is static so that the lambda can use it without a capture, and it therefore needs
  // a reset if the test runs again in the same process.
  sFilePauses = 0;
  TFileHandler::SetSleep([](int milliseconds) {
    // The role is tested first, so pauses of other threads do not move the counter. Only the file
    // thread's second pause is held; it ends when an abort request is counted, and later pauses
    // run as usual.
    if (CurrentThreadRole() == kThreadRoleFile && ++sFilePauses == 2) {
      while (TFileHandler::Instance()->Counters()->mAbortLoadRequests.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    FileHandlerTestSleep(milliseconds);
  });
  TakeStatusMessages();
  ASSERT_TRUE(Handler().LoadSample(Folder(), TString(u"long.wav"), *mSample, true));
  // Makes the abort arrive while the thread stands in its held pause, after the first block was
  // read and before the file is finished.
  WaitUntil([] { return sFilePauses.load() >= 2; });
  EXPECT_TRUE(Handler().AbortSampleLoading());
  const std::vector<TRecordedStatus> aborted = TakeStatusMessages();
  EXPECT_EQ(aborted.back(), (TRecordedStatus{"Sample loading was canceled.", 0}));
  // The buffer keeps the length of the whole file although the read stopped early, so the frame
  // count alone does not tell how much was read.
  EXPECT_EQ(mSample->FrameCount(), SoxFrames("long.wav"));
  // Frame 100 lies at 100 * 440 / 44100, about 0.998 of a cycle, so the sine is close to zero
  // there but not on it. A zero would mean that the data read before the abort was lost.
  EXPECT_NE(mSample->ChannelData(0)[100], 0.0f);
}

TEST_F(SampleReadingTest, TheMetronomeLoadsSilentlyAndNamesThatAreNoSamplesAreLeftAlone) {
  Tool("sox -n -r 44100 -b 16 -c 1 Metronome.wav synth 0.05 sine 1000");
  TakeStatusMessages();
  EXPECT_TRUE(Handler().LoadMetronomeSample(Folder(), TString(u"Metronome.wav")));
  // The metronome's sample sits in the song under instrument index -2, as the first sample of that
  // instrument's generator.
  const TSample& metronome = *mSong->GetInstrument(-2)->SampleGenerator().Samples().At(0);
  EXPECT_EQ(metronome.FrameCount(), SoxFrames("Metronome.wav"));
  // Silent here means that no loading or success text appears; the loop lets other messages pass.
  for (const TRecordedStatus& status : TakeStatusMessages()) {
    EXPECT_EQ(status.mText.find("Loading"), std::string::npos) << status.mText;
    EXPECT_EQ(status.mText.find("successfully"), std::string::npos) << status.mText;
  }
  EXPECT_FALSE(Handler().LoadMetronomeSample(Folder(), TString(u"Song.xkvs")));
}

// The engine of a prehear: it counts the notes started and answers whether the note plays.
class TPrehearTestEngine : public TFakePlayerEngine {
public:
  // Keeps instrument, sample and note, the three values the tests compare, and drops track, column
  // and the two floats. The list has no lock, because the tests read it after they have pumped the
  // audio role themselves.
  void TriggerSampleNote(int instrument, int sample, int track, int column, int note, float, float) override {
    mNotes.push_back({instrument, sample, note});
  }
  bool IsNotePlaying(int, int) const override { return mNotePlaying.load(); }
  std::vector<std::vector<int>> mNotes;
  // Atomic so that a test can change the answer while another thread may be asking for it.
  std::atomic<bool> mNotePlaying{true};
};

TEST_F(SampleReadingTest, APrehearStartsItsNoteAfterTheFirst200MillisecondsAndStaysAheadOfIt) {
  // The read waits for the note to advance; on the fake clock those waits need not cost real time.
  UseFakeTime();
  TPrehearTestEngine engine;
  Tool("sox -n -r 44100 -b 16 -c 1 long.wav synth 1 sine 440");
  Tool("sox -n -r 44100 -b 16 -c 1 short.wav synth 0.1 sine 440");
  TakeStatusMessages();
  ASSERT_TRUE(Handler().PrehearSampleFile(Folder(), TString(u"long.wav")));
  WaitUntil([] { return !Handler().IsPrehearingSample(); });
  EXPECT_EQ(Utf8(PrehearSample().mName.Value()), "long");
  // A prehear is no load the file loader waits for.
  EXPECT_EQ(Handler().Counters()->mReadingStarted.load(), 0);
  EXPECT_EQ(PrehearSample().FrameCount(), SoxFrames("long.wav"));
  // The read paced itself to the playing note: the fake time passed at least the file's
  // length less the 200 ms lead.
  EXPECT_GE(gFileHandlerTestClockMs.load(), 800 - 200);
  // Starting the note is posted to the audio role, so the engine hears of it only when that queue
  // is pumped.
  PumpRole(kThreadRoleAudio);
  // A single entry, sample 0 of instrument -1 at note 48, also shows that the long read did not
  // start the note a second time.
  EXPECT_EQ(engine.mNotes, (std::vector<std::vector<int>>{{-1, 0, 48}}));
  std::vector<TRecordedStatus> status = TakeStatusMessages();
  EXPECT_EQ(status.back(), (TRecordedStatus{"Finished sample preview.", 0}));
  EXPECT_EQ(status.front(), (TRecordedStatus{"Attempting to load a sample file...", 0}));

  // A file shorter than the lead gets its note when the read finishes.
  engine.mNotes.clear();
  ASSERT_TRUE(Handler().PrehearSampleFile(Folder(), TString(u"short.wav")));
  // At 100 ms this file never reaches the 200 ms lead, so the note has to come from the end of the
  // read.
  WaitUntil([] { return !Handler().IsPrehearingSample(); });
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(engine.mNotes.size(), 1u);
  EXPECT_EQ(TakeStatusMessages().back(), (TRecordedStatus{"Finished sample preview.", 0}));

  // A note that stopped ends the read.
  engine.mNotePlaying = false;
  ASSERT_TRUE(Handler().PrehearSampleFile(Folder(), TString(u"long.wav")));
  WaitUntil([] { return !Handler().IsPrehearingSample(); });
  EXPECT_EQ(TakeStatusMessages().back(), (TRecordedStatus{"Sample prehearing was canceled.", 0}));
}

}  // namespace
