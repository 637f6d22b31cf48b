// A sample's audio files and what its reference does with them: the stored file times,
// reloading when the reference changes (undo included), loops, markers and channel
// ranges in files, refused files, and clearing the data.

#include "base/core/LogEntry.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "document/Maneuver.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/WaveFile.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SongTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs real audio files in a temporary folder through the first sample of a one-instrument song
// and checks its frames, loop, markers, reference and stored file times. SetFileReference records
// a path and its times without loading, whereas assigning mFileName directly, or undoing such an
// assignment, goes through the registered file handler, which loads at once and counts the calls.
// Most tests therefore follow one order: fill a ramp, save it, then change the file or the
// reference and compare. Failures are watched through a log observer that is set only around the
// load in question and appends to a global list.
std::string ReferenceTestsUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// A file handler that loads synchronously with the sample's own reader and counts the loads.
class TLoadingFileHandler : public TFileHandlerHook {
public:
  // The hook is registered for exactly the lifetime of this object, so a sample that looks for a
  // handler finds this one as long as the fixture exists.
  TLoadingFileHandler() { Register(this); }
  ~TLoadingFileHandler() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  TStringDeque FileExtensions(int) const override { return {}; }
  // The call is counted before the failure switch is looked at, so mLoads includes the loads that
  // mFail refuses. A refused load leaves the sample untouched here; whatever happens to its data
  // afterwards is the caller's doing.
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override {
    ++mLoads;
    if (mFail) {
      return false;
    }
    sample.LoadFromFile(folder.Path() + fileName, false);
    return true;
  }
  // Paths through a ".xkvi" file name its entries, as the file handler's path functions say.
  bool IsPathInsideDocumentArchive(const TString& path) const override { return ArchiveSplit(path) != std::string::npos; }
  // For a path outside an archive the split is npos, and substr(0, npos) hands back the whole
  // path.
  TString DocumentArchiveOfPath(const TString& path) const override {
    const std::string text = ReferenceTestsUtf8(path);
    return TString(text.substr(0, ArchiveSplit(path)).c_str());
  }
  // Skips the slash at the split. With no archive in the path, npos + 1 wraps to 0 and the whole
  // path comes back.
  TString ArchiveEntryOfPath(const TString& path) const override {
    const std::string text = ReferenceTestsUtf8(path);
    return TString(text.substr(ArchiveSplit(path) + 1).c_str());
  }
  int mLoads = 0;
  // While set, each synchronous load reports failure.
  bool mFail = false;

private:
  // Returns the index of the slash after the archive's name, or npos. In "Kit.xkvi/a.wav" the
  // match starts at 3 and the split is 8, which gives "Kit.xkvi" and "a.wav". The slash is part of
  // the search, so the path of the archive itself does not count as inside it.
  static std::size_t ArchiveSplit(const TString& path) {
    const std::size_t at = ReferenceTestsUtf8(path).find(".xkvi/");
    return at == std::string::npos ? at : at + 5;
  }
};

// Gives the file the last-write time of the local date and time.
void SetLocalFileTime(const std::string& path, int year, int month, int day, int hours, int minutes, int seconds) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = seconds;
  // A negative value lets mktime find out whether daylight saving time applies on that date; a
  // fixed 0 or 1 could shift the stamp by an hour.
  local.tm_isdst = -1;
  const std::time_t stamp = std::mktime(&local);
  // The first entry is the access time and the second the modification time, both on a whole
  // second.
  const struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// Held by the observer while it appends. The tests read the list only after they have taken the
// observer away.
std::mutex gReferenceLogLock;
// Lives as long as the process, so entries of earlier tests may still be in it; look at the last
// entry, or clear the list first.
std::vector<std::string> gReferenceLog;

// Stores an entry as "category: text", so tests search for a part of the line instead of comparing
// all of it.
void RecordReferenceLog(const TString& category, const TString& text) {
  const std::lock_guard<std::mutex> lock(gReferenceLogLock);
  gReferenceLog.push_back(ReferenceTestsUtf8(category) + ": " + ReferenceTestsUtf8(text));
}

class SampleAudioFileTest : public InstrumentSongTest {
protected:
  void SetUp() override {
    InstrumentSongTest::SetUp();
    BuildInstruments(1);
  }
  TSample& FirstSample() const { return *Instrument(0).SampleGenerator().Samples().At(0); }
  // The name is appended as it is, so the temporary folder's path has to end with a separator.
  std::string Path(const std::string& name) const { return TemporaryFolder() + name; }
  // Frames of a ramp, each value the frame index times the step.
  static void FillRamp(TSample& sample, int frames, float step, int bits = 16) {
    // An ASSERT in a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(sample.CreateSampleBuffer(static_cast<unsigned>(frames), 1, bits, 44100));
    for (int i = 0; i < frames; ++i) {
      // Values are on the 16-bit scale at every bit depth: 64 frames with step 10 end at 630.
      // Whole numbers within that range come back from a 16-bit file unchanged.
      sample.ChannelData(0)[i] = static_cast<float>(i) * step;
    }
  }
  // Being a member, it is registered before SetUp runs and unregistered after TearDown.
  TLoadingFileHandler mFiles;
};

TEST_F(SampleAudioFileTest, AReferenceStoresItsFileTimeAndIsUnchangedOnlyWhileTheFileKeepsIt) {
  TSample& sample = FirstSample();
  FillRamp(sample, 64, 10.0f);
  const std::string path = Path("ref.wav");
  sample.SaveToFile(TString(path.c_str()), false, false);
  // The time is set after saving, since the save would overwrite it, and before the reference is
  // made, which is when the sample reads it.
  SetLocalFileTime(path, 2021, 3, 4, 5, 6, 7);
  sample.SetFileReference(TString(path.c_str()), false);
  EXPECT_EQ(mFiles.mLoads, 0) << "setting its own reference reloads nothing";
  EXPECT_EQ(sample.mFileModificationDate.Value(), TDate(2021, 3, 4)) << "the file's last write in local time";
  EXPECT_EQ(sample.mFileModificationDayTime.Value(), TDayTime(5, 6, 7));
  EXPECT_TRUE(sample.IsFileReferenceUnchanged());

  SetLocalFileTime(path, 2021, 3, 4, 5, 6, 9);
  EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << "the file was written again";
  // With the time of day emptied only the date is still compared, and that is the same 4 March
  // 2021. The next step changes the year to make the date differ as well.
  sample.mFileModificationDayTime = TDayTime();
  EXPECT_TRUE(sample.IsFileReferenceUnchanged()) << "an empty stored time is not compared";
  SetLocalFileTime(path, 2022, 3, 4, 5, 6, 9);
  EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << "another day";
  sample.mFileModificationDate = TDate::Unset();
  EXPECT_TRUE(sample.IsFileReferenceUnchanged()) << "nothing stored, nothing compared";
  // The mark outweighs the times: nothing is stored at this point, which a moment ago counted as
  // unchanged.
  sample.MarkFileReferenceModified();
  EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << "the data changed since";

  // Refers to the file anew, so that its deletion is checked against a fresh reference and not
  // against the marked one.
  sample.SetFileReference(TString(path.c_str()), false);
  TFile(TString(path.c_str())).Delete();
  EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << "the file went";
  sample.ClearFileReference();
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty());
  EXPECT_FALSE(sample.mFileModificationDate.Value().IsSet()) << "clearing drops the times with the name";
  EXPECT_FALSE(sample.mFileModificationDayTime.Value().IsSet());

  // A reference to nothing stores no times.
  sample.SetFileReference(TString(Path("nowhere.wav").c_str()), false);
  EXPECT_FALSE(sample.mFileModificationDate.Value().IsSet());
  // Empty times alone do not mean unchanged: the file has to exist too, unlike in the case above
  // where the times were emptied for an existing file.
  EXPECT_FALSE(sample.IsFileReferenceUnchanged());
}

TEST_F(SampleAudioFileTest, AReferenceIntoADocumentFileStoresTheEntrysTime) {
  const std::string archivePath = Path("Kit.xkvi");
  {
    // The block ends the archive's life before the sample looks into the file.
    TZipArchive archive{TString(archivePath.c_str())};
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    TZipEntryRecord record;
    record.SetName(TString(u"SampleData/Sample00 (Kick).wav"));
    // 2020-07-08 09:10:12 in the DOS fields of the entry.
    record.mDate = static_cast<uint16_t>((2020 - 1980) * 512 + 7 * 32 + 8);
    // DOS time keeps the hour from bit 11, the minute from bit 5 and the seconds in steps of two,
    // so 12 seconds are stored as 6. The date above has the year since 1980 from bit 9 and the
    // month from bit 5.
    record.mTime = static_cast<uint16_t>(9 * 2048 + 10 * 32 + 12 / 2);
    ASSERT_TRUE(archive.BeginEntry(record, 6, TString()));
    // These four bytes are no audio, which does no harm: the reference needs the entry's time and
    // does not load its content.
    archive.WriteEntryData("data", 4);
    ASSERT_TRUE(archive.EndEntry());
    archive.Close();
  }
  TSample& sample = FirstSample();
  const TString entry((archivePath + "/SampleData/Sample00 (Kick).wav").c_str());
  sample.SetFileReference(entry, false);
  EXPECT_EQ(sample.mFileModificationDate.Value(), TDate(2020, 7, 8));
  EXPECT_EQ(sample.mFileModificationDayTime.Value(), TDayTime(9, 10, 12));
  EXPECT_TRUE(sample.IsFileReferenceUnchanged());
  // 14 seconds is the next value after 12 that a DOS time can express.
  sample.mFileModificationDayTime = TDayTime(9, 10, 14);
  EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << "the entry was written at another time";

  // A missing entry, or an archive that is none, gives empty times and never counts as unchanged.
  struct TMissing {
    const char* mWhat;
    std::string mPath;
  };
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(Path("Broken.xkvi"), std::ios::binary) << "no archive";
  const TMissing missing[] = {
      {"missing entry", archivePath + "/SampleData/Sample01 (Snare).wav"},
      {"missing archive", Path("Gone.xkvi") + "/SampleData/Sample00 (Kick).wav"},
      {"broken archive", Path("Broken.xkvi") + "/SampleData/Sample00 (Kick).wav"},
  };
  for (const TMissing& test : missing) {
    // In the first pass the sample still holds the times of the good entry, so the empty ones show
    // that a failed lookup clears them.
    sample.SetFileReference(TString(test.mPath.c_str()), false);
    EXPECT_FALSE(sample.mFileModificationDate.Value().IsSet()) << test.mWhat;
    EXPECT_FALSE(sample.mFileModificationDayTime.Value().IsSet()) << test.mWhat;
    EXPECT_FALSE(sample.IsFileReferenceUnchanged()) << test.mWhat;
  }
}

TEST_F(SampleAudioFileTest, ReferenceChangesReloadExceptForTheModifiedMark) {
  TSample& sample = FirstSample();
  FillRamp(sample, 64, 10.0f);
  const std::string first = Path("first.wav");
  sample.SaveToFile(TString(first.c_str()), false, false);
  FillRamp(sample, 32, 20.0f);
  const std::string second = Path("second.wav");
  sample.SaveToFile(TString(second.c_str()), false, false);

  // Assigning the field is what triggers the load. The sample holds the 32 frames of the second
  // ramp here, so 64 frames can only come from the first file.
  sample.mFileName = TString(("//File:" + first).c_str());
  EXPECT_EQ(mFiles.mLoads, 1);
  EXPECT_EQ(sample.FrameCount(), 64);
  sample.mName = TString(u"Kick");
  // The loop lies within both files, 64 and 32 frames long, and so stays valid across the next
  // reload.
  sample.mLoopStart = 4;
  sample.mLoopEnd = 20;
  // A trailing "*" marks the reference as modified. It is put on and taken off again, and neither
  // assignment may reach the handler.
  sample.mFileName = TString(("//File:" + first + "*").c_str());
  sample.mFileName = TString(("//File:" + first).c_str());
  EXPECT_EQ(mFiles.mLoads, 1) << "the mark alone reloads nothing";

  sample.mFileName = TString(("//Temp:" + second).c_str());
  EXPECT_EQ(mFiles.mLoads, 2);
  EXPECT_EQ(sample.FrameCount(), 32);
  // The second ramp has step 20, so frame 3 holds 60; the first file would give 30.
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[3], 60.0f);
  EXPECT_EQ(ReferenceTestsUtf8(sample.mName.Value()), "Kick") << "name and loop survive a reload";
  EXPECT_EQ(sample.mLoopStart.Value(), 4u);
  EXPECT_EQ(sample.mLoopEnd.Value(), 20u);

  // A reload that fails clears the data and says so in the log, with the path.
  mFiles.mFail = true;
  SetLogEntryObserver(&RecordReferenceLog);
  // The handler now refuses without touching the sample, so the empty data and the empty name
  // checked below come from the sample's own handling of the failure.
  sample.mFileName = TString(("//File:" + first).c_str());
  SetLogEntryObserver(nullptr);
  EXPECT_EQ(sample.FrameCount(), 0);
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty());
  ASSERT_FALSE(gReferenceLog.empty());
  // The log names the plain path, without the "//File:" in front of it.
  EXPECT_NE(gReferenceLog.back().find("Sample loading failed! " + first), std::string::npos) << gReferenceLog.back();
}

TEST_F(SampleAudioFileTest, UndoOfAnEditReloadsTheOlderDataFromItsTemporaryFile) {
  TSample& sample = FirstSample();
  FillRamp(sample, 64, 10.0f);
  sample.mName = TString(u"Snare");
  sample.mLoopStart = 8;
  sample.mLoopEnd = 40;
  sample.EnsureBackedByFile(true);
  ASSERT_TRUE(sample.mFileName.Value().StartsWith(TString(u"//Temp:")));
  const std::string older = ReferenceTestsUtf8(sample.GetFileReferencePath());
  // Drops the steps of the preparation, so the edit below is the one thing that Undo can take
  // back.
  Song().ClearUndoHistory();
  {
    // Joins all changes up to the end of the block into one undo step; without it a single Undo
    // would take back just a part of the edit.
    const TManeuverScope step(&Song());
    // The edit: new data in a new temporary file.
    FillRamp(sample, 48, -5.0f);
    // Name and loop get the values they had before the edit, so the checks after the undo show
    // that the reload did not replace them.
    sample.mName = TString(u"Snare");
    sample.mLoopStart = 8;
    sample.mLoopEnd = 40;
    // The old reference has to go before a new backing file is requested. The assertion after the
    // block makes sure that the two paths differ.
    sample.ClearFileReference();
    sample.EnsureBackedByFile(false);
  }
  ASSERT_NE(ReferenceTestsUtf8(sample.GetFileReferencePath()), older);
  // Taken after the edit, so the difference counts the loads of the undo alone: exactly one,
  // although name, loop and times are part of the step too.
  const int loads = mFiles.mLoads;
  Song().Undo();
  EXPECT_EQ(ReferenceTestsUtf8(sample.GetFileReferencePath()), older);
  EXPECT_EQ(mFiles.mLoads, loads + 1);
  EXPECT_EQ(sample.FrameCount(), 64);
  // Frame 5 is 50 in the older ramp and -25 in the edited one.
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[5], 50.0f);
  EXPECT_EQ(ReferenceTestsUtf8(sample.mName.Value()), "Snare");
  EXPECT_EQ(sample.mLoopStart.Value(), 8u);
  EXPECT_EQ(sample.mLoopEnd.Value(), 40u);
  // The temporary files are complete audio files.
  const std::string command = sample.IsFlacEligible() ? "flac -t -s '" + older + "'" : "sox --i '" + older + "'";
  // The shell returns the tool's exit status, and 0 means that it accepted the file. This needs
  // flac or sox on the machine, depending on the format chosen above.
  EXPECT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
}

// A 32-bit sample under a ".flac" name: FLAC of 24 bits, which the common decoders take; its
// own file in the song is a float WAV, which keeps it whole.
TEST_F(SampleAudioFileTest, ADeepSampleSavedAsFlacIsA24BitFileEveryDecoderTakes) {
  TSample& sample = FirstSample();
  // The ramp ends at 2999 * 7 = 20993, whole numbers that 24 bits hold exactly, so the values can
  // be compared after the round trip.
  FillRamp(sample, 3000, 7.0f, 32);
  const std::string path = Path("deep.flac");
  sample.SaveToFile(TString(path.c_str()), true, false);
  for (const std::string& command : {"flac -t -s '" + path + "'", "sox --i '" + path + "'",
                                     "ffmpeg -nostdin -v error -i '" + path + "' -f null -"}) {
    const std::string tool = command.substr(0, command.find(' '));
    // A tool that is not installed is passed over, and the remaining ones still run.
    if (std::system(("command -v " + tool + " > /dev/null").c_str()) != 0) {
      continue;
    }
    std::string output;
    // The error stream is joined to the output because the tools print warnings there.
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
      // The character is kept in an int: as a char, a byte of 0xFF could not be told from EOF.
      for (int c; (c = std::fgetc(pipe)) != EOF;) {
        output.push_back(static_cast<char>(c));
      }
      EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    }
    EXPECT_EQ(output.find("WARN"), std::string::npos) << command << "\n" << output;
    if (tool == "sox") {
      EXPECT_NE(output.find(": 24-bit"), std::string::npos) << "the precision\n" << output;
    } else if (tool == "ffmpeg") {
      // At "-v error" ffmpeg prints errors and nothing else, so a good file leaves the output
      // empty.
      EXPECT_EQ(output, "") << "ffmpeg decodes the file without complaint";
    }
  }
  const TPtr<TSample> read(new TSample());
  read->LoadFromFile(TString(path.c_str()), true);
  EXPECT_EQ(read->BitsPerSample(), 24);
  ASSERT_EQ(read->FrameCount(), 3000);
  // Every 111th frame, from 0 to 2997, stands for the whole ramp.
  for (int i = 0; i < 3000; i += 111) {
    EXPECT_FLOAT_EQ(read->ChannelData(0)[i], sample.ChannelData(0)[i]) << i;
  }

  sample.EnsureBackedByFile(true);
  const std::string backing = ReferenceTestsUtf8(sample.GetFileReferencePath());
  EXPECT_EQ(backing.substr(backing.size() - 4), ".wav");
}

// A FLAC file whose STREAMINFO states more frames than it holds, made by the flac tool and
// then damaged as hydrogen-data's 808_Clap.flac was (7,801 frames; byte 22 changed from 0x00
// to 0x20 states 536,878,713): the sample ends where the frames end, the log names the file,
// and no buffer is sized for the frames that are not there.
TEST_F(SampleAudioFileTest, AFlacLengthBeyondItsFramesLoadsTheFramesItHolds) {
  if (std::system("command -v flac > /dev/null") != 0) {
    GTEST_SKIP() << "the flac tool is missing";
  }
  constexpr int kFrames = 7801;
  // A clap: a burst of noise that decays, 16-bit mono at 44.1 kHz.
  std::vector<int16_t> clap(kFrames);
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same noise in each
  // run.
  uint32_t noise = 2024;
  for (int i = 0; i < kFrames; ++i) {
    noise = noise * 1103515245u + 12345u;
    const double envelope = std::exp(-static_cast<double>(i) / 900.0);
    // The remainder runs from 0 to 60000, so the noise lies between -30000 and 30000 and fits 16
    // bits. The envelope falls to about a third after 900 frames and leaves at most 5 at the end.
    clap[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround(((noise >> 16) % 60001 - 30000.0) * envelope));
  }
  const std::string raw = Path("clap.raw");
  const std::string flac = Path("clap.flac");
  {
    std::ofstream out(raw, std::ios::binary);
    // Writes the samples in the machine's byte order, which has to be little-endian to agree with
    // the flag given to flac.
    out.write(reinterpret_cast<const char*>(clap.data()), static_cast<std::streamsize>(clap.size() * 2));
  }
  ASSERT_EQ(std::system(("flac -s -f --force-raw-format --endian=little --sign=signed --channels=1 --bps=16 "
                         "--sample-rate=44100 -o '" + flac + "' '" + raw + "'").c_str()),
            0);
  std::vector<char> good;
  {
    std::ifstream in(flac, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // STREAMINFO's length: the low 36 bits of bytes 21 to 25.
  ASSERT_EQ(static_cast<uint8_t>(good[22]), 0x00);
  // 7801 is 0x1E79, so byte 24 holds 30 and byte 25 holds 121: 30 * 256 + 121. The cases below set
  // one higher byte and leave these two alone.
  ASSERT_EQ((static_cast<uint8_t>(good[24]) << 8) | static_cast<uint8_t>(good[25]), kFrames);
  // Each case replaces one byte of the big-endian length. Byte 22 weighs 2^24, so 0x20 adds 2^29
  // frames; byte 23 weighs 2^16, so 0x10 adds 2^20.
  struct TCase {
    const char* mName;
    int mByte;
    uint8_t mValue;
    uint64_t mStated;
  };
  const TCase cases[] = {
      {"byte 22 set, as in the damaged clap", 22, 0x20, (uint64_t(1) << 29) + kFrames},
      {"byte 23 set: within what the file could hold", 23, 0x10, (uint64_t(1) << 20) + kFrames},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    // Starts from the intact bytes each time, so the damage of one case does not carry over to the
    // next.
    std::vector<char> damaged = good;
    damaged[static_cast<std::size_t>(c.mByte)] = static_cast<char>(c.mValue);
    const std::string path = Path("damaged.flac");
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    }
    // Without this the last entry could be one from the case before.
    gReferenceLog.clear();
    SetLogEntryObserver(&RecordReferenceLog);
    // Reset right before the load and read right after it, so neither the preparation nor the
    // checks count towards the largest allocation.
    AllocationTrap::ResetLargestThreadAllocation();
    const TPtr<TSample> sample(new TSample());
    sample->LoadFromFile(TString(path.c_str()), true);
    const std::size_t largest = AllocationTrap::LargestThreadAllocation();
    SetLogEntryObserver(nullptr);
    ASSERT_EQ(sample->FrameCount(), kFrames);
    EXPECT_EQ(sample->ChannelCount(), 1);
    EXPECT_EQ(sample->mLoopEnd.Value(), unsigned(kFrames)) << "no loop: the whole sample";
    for (int i = 0; i < kFrames; ++i) {
      // Compares exactly, since a float holds each 16-bit integer without rounding.
      ASSERT_EQ(sample->ChannelData(0)[i], static_cast<float>(clap[static_cast<std::size_t>(i)])) << i;
    }
    // The guard values behind the frames.
    EXPECT_EQ(sample->ChannelData(0)[kFrames], 0.0f);
    EXPECT_EQ(sample->ChannelData(0)[kFrames + 1], 0.0f);
    // The decoding's buffer grows with the frames decoded; the stated length would be
    // 2 GiB or 4 MiB of floats.
    EXPECT_LE(largest, std::size_t(1) << 20 | 64) << "bytes";
    ASSERT_FALSE(gReferenceLog.empty());
    EXPECT_NE(gReferenceLog.back().find("FLAC: The stream ends after 7801 of the "), std::string::npos)
        << gReferenceLog.back();
    EXPECT_NE(gReferenceLog.back().find(path), std::string::npos) << gReferenceLog.back();
  }
}

TEST_F(SampleAudioFileTest, LoopsAndMarkersTravelThroughFiles) {
  TSample& sample = FirstSample();
  FillRamp(sample, 3000, 1.0f);
  sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModePingPong);
  sample.mLoopStart = 10;
  sample.mLoopEnd = 100;
  // The TPtr is a temporary that lets go of the marker at the end of the statement, so the list
  // must hold a reference of its own.
  sample.SliceMarkers().AppendNode(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(0)).Get());
  sample.SliceMarkers().AppendNode(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(1000)).Get());
  const std::string path = Path("looped.wav");
  // The last argument asks for loop and markers in the file; the plain file further down is saved
  // without them.
  sample.SaveToFile(TString(path.c_str()), false, true);

  TPtr<TAudioFile> file;
  TString error;
  ASSERT_TRUE(OpenAudioFileForReading(TString(path.c_str()), file, error)) << ReferenceTestsUtf8(error);
  EXPECT_EQ(file->LoopMode(), kAudioLoopPingPong);
  EXPECT_EQ(file->LoopStart(), 10);
  // The file names the last frame of the loop, the sample the first one behind it: 100 is written
  // as 99 and read back as 100.
  EXPECT_EQ(file->LoopEnd(), 99) << "the last frame inside the loop";
  EXPECT_EQ(file->Markers(), (std::vector<int64_t>{0, 1000}));
  file->Close();

  const TPtr<TSample> read(new TSample());
  read->LoadFromFile(TString(path.c_str()), true);
  EXPECT_EQ(read->mLoopMode.EnumValue(), TAudioTypes::kLoopModePingPong);
  EXPECT_EQ(read->mLoopStart.Value(), 10u);
  EXPECT_EQ(read->mLoopEnd.Value(), 100u);

  // A loop from frame 0 is written from 0; a range moves the loop with it.
  sample.mLoopStart = 0;
  sample.SaveRangeToFile(0, 3000, -1, TString(Path("fromzero.wav").c_str()), false, true);
  ASSERT_TRUE(OpenAudioFileForReading(TString(Path("fromzero.wav").c_str()), file, error));
  EXPECT_EQ(file->LoopStart(), 0);
  file->Close();

  // Without a loop in the file the whole sample loops off.
  sample.SaveToFile(TString(Path("plain.wav").c_str()), false, false);
  // The reading sample also still has the ping-pong loop from before. Loading a file without a
  // loop must reset all of it, not keep what was there.
  read->mLoopStart = 7;
  read->LoadFromFile(TString(Path("plain.wav").c_str()), true);
  EXPECT_EQ(read->mLoopMode.EnumValue(), TAudioTypes::kLoopModeOff);
  EXPECT_EQ(read->mLoopStart.Value(), 0u);
  EXPECT_EQ(read->mLoopEnd.Value(), 3000u);
}

TEST_F(SampleAudioFileTest, ARangeOfChannelsIsWrittenAndReadBack) {
  TSample& sample = FirstSample();
  ASSERT_TRUE(sample.CreateSampleBuffer(100, 2, 16, 44100));
  for (int i = 0; i < 100; ++i) {
    sample.ChannelData(0)[i] = static_cast<float>(i);
    // Opposite signs tell the channels apart in the values read back.
    sample.ChannelData(1)[i] = static_cast<float>(-i);
  }
  const std::string right = Path("right.wav");
  // Start, number of frames, channel: frames 20 to 29 of channel 1, so the file holds -20 to -29.
  sample.SaveRangeToFile(20, 10, 1, TString(right.c_str()), false, false);
  const TPtr<TSample> piece(new TSample());
  piece->LoadFromFile(TString(right.c_str()), false);
  ASSERT_EQ(piece->FrameCount(), 10);
  ASSERT_EQ(piece->ChannelCount(), 1);
  EXPECT_FLOAT_EQ(piece->ChannelData(0)[0], -20.0f);
  EXPECT_FLOAT_EQ(piece->ChannelData(0)[9], -29.0f);

  // Gives the sample a reference that can be marked as modified. The path need not exist, because
  // setting it loads nothing.
  sample.SetFileReference(TString(u"/elsewhere.wav"), false);
  const int loads = mFiles.mLoads;
  // Overwrites the 10 frames from 50 on in channel 0. Frame 60 keeps its 60, so the write ends
  // with the file's data.
  sample.LoadFileIntoRange(50, 0, TString(right.c_str()));
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[50], -20.0f) << "into the left channel";
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[59], -29.0f);
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[60], 60.0f);
  EXPECT_FLOAT_EQ(sample.ChannelData(1)[50], -50.0f) << "the right channel untouched";
  EXPECT_TRUE(sample.IsFileReferenceModified());
  EXPECT_EQ(mFiles.mLoads, loads) << "the mark reloads nothing";
}

// A WAV file of 16-bit frames with the given channel count, written byte by byte.
void WritePlainWave(const std::string& path, int channels, int frames) {
  const int bytes = channels * frames * 2;
  std::ofstream out(path, std::ios::binary);
  // Both writers copy the number's bytes from memory, and WAV wants them little-endian, so the
  // machine has to be little-endian as well.
  const auto u32 = [&](uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); };
  const auto u16 = [&](uint16_t value) { out.write(reinterpret_cast<const char*>(&value), 2); };
  out << "RIFF";
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data header make 36, plus the data.
  u32(36 + bytes);
  out << "WAVEfmt ";
  u32(16);
  // Format 1 is plain PCM. The fields after it must agree with each other: 3 channels give 6 bytes
  // per frame and 264,600 bytes per second.
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100u * channels * 2);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out << "data";
  u32(bytes);
  for (int i = 0; i < bytes; ++i) {
    out.put(0);
  }
}

TEST_F(SampleAudioFileTest, ARefusedFileLeavesTheOldData) {
  TSample& sample = FirstSample();
  FillRamp(sample, 64, 10.0f);
  const std::string three = Path("three.wav");
  WritePlainWave(three, 3, 16);
  // A try block instead of EXPECT_THROW, because the text of the message is checked too. The
  // ADD_FAILURE line is reached only if nothing was thrown.
  try {
    sample.LoadFromFile(TString(three.c_str()), true);
    ADD_FAILURE() << "a 3-channel file loads";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(ReferenceTestsUtf8(exception.Message()),
              "Unsupported sample file. Maximum supported channel count is 2.");
  }
  EXPECT_EQ(sample.FrameCount(), 64);
  // The length alone could match by chance, so a value of the old ramp is looked at too.
  EXPECT_FLOAT_EQ(sample.ChannelData(0)[2], 20.0f);
  EXPECT_THROW(sample.LoadFromFile(TString(Path("missing.wav").c_str()), false), TReadableException);
  EXPECT_EQ(sample.FrameCount(), 64);
}

TEST_F(SampleAudioFileTest, ClearingTheDataDropsMarkersAndReferenceButKeepsItInAFile) {
  TSample& sample = FirstSample();
  FillRamp(sample, 200, 1.0f);
  sample.SliceMarkers().AppendNode(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(50)).Get());
  Song().ClearUndoHistory();
  // The ramp has no file behind it yet, so clearing has to write one before it drops the frames;
  // the path shows up in the song's list of temporary files.
  sample.ClearSampleData();
  EXPECT_EQ(sample.FrameCount(), 0);
  EXPECT_EQ(sample.SliceMarkers().Count(), 0);
  EXPECT_TRUE(sample.mFileName.Value().IsEmpty());
  EXPECT_FALSE(sample.mFileModificationDate.Value().IsSet()) << "the times go with the reference";
  EXPECT_FALSE(sample.mFileModificationDayTime.Value().IsSet());
  EXPECT_FALSE(Song().TempSampleRefPaths().empty()) << "the data went to a temporary file first";
  EXPECT_TRUE(TFile(Song().TempSampleRefPaths().back()).Exists());

  // Taking a temporary reference away takes its times too.
  FillRamp(sample, 100, 1.0f);
  sample.EnsureBackedByFile(true);
  // Without times stored here, the checks after the reference is taken would pass without showing
  // anything.
  ASSERT_TRUE(sample.mFileModificationDate.Value().IsSet());
  EXPECT_FALSE(sample.TakeTempFileReference().IsEmpty());
  EXPECT_FALSE(sample.mFileModificationDate.Value().IsSet());
  EXPECT_FALSE(sample.mFileModificationDayTime.Value().IsSet());
}

}  // namespace
