/*
 * Drives TZipArchive and the free zip functions through real files in a temporary folder and, in
 * the last test, through memory. Most tests write an archive, close it and open it again for
 * reading, then compare records, data and exception texts; several let python3, unzip or zipinfo
 * judge the same bytes, or read what the zip tool made. Damage is done by patching single header
 * fields at their offsets in the file, so those tests depend on the layout of local headers,
 * central directory and end record. Order matters throughout: an entry is begun or opened, then
 * written or read, then ended, closed or aborted before the next one starts.
 */
#include "formats/zip/ZipArchive.h"

#include "base/files/File.h"
#include "base/text/ReadableException.h"

#include "tests/formats/FormatsTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace {

// The number in the text is the entry's index, so it fits cases that test entry 0. The damage
// table uses it for local headers that disagree with the directory; the data descriptor test
// expects a similar text without a number.
constexpr const char* kCorruptedEntryText =
    "Invalid attributes or CRC for zip entry #0 (probably the file got corrupted)";

// The whole data of an entry, read through OpenEntry, ReadEntry and CloseEntry.
TBytes ReadWholeEntry(TZipArchive& archive, int index, int* closeResult = nullptr, std::size_t piece = 1000) {
  // A failed open is recorded but does not stop the helper, which then returns whatever ReadEntry
  // delivers.
  TBytes data;
  EXPECT_TRUE(archive.OpenEntry(index));
  std::vector<uint8_t> block(piece);
  // A return of 0 is the sole sign of the end, so a short piece does not end the loop. With 100000
  // bytes and pieces of 1000 the call that returns 0 comes after all the data has arrived, which
  // is what lets CloseEntry report a complete entry.
  for (std::size_t count; (count = archive.ReadEntry(block.data(), block.size())) > 0;) {
    data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
  }
  // CloseEntry may throw on a CRC mismatch; the data read so far is then lost to the caller. Tests
  // that expect such an error therefore call OpenEntry and ReadEntry themselves.
  const int result = archive.CloseEntry(TString());
  if (closeResult) {
    *closeResult = result;
  }
  return data;
}

// Python's own zip reader: runs testzip and lists name, flags and method of every entry.
int PythonZipCheck(const TTempFolder& folder, const std::string& archive, std::string* listing) {
  // The script stands in single quotes for the shell, so its Python strings must use double
  // quotes. The exit status is 1 when testzip names a bad entry, and each listing line looks like
  // "Song.xml|6|8": name, flags, method.
  return RunCommand(Python() + " -c 'import zipfile, sys\n"
                    "z = zipfile.ZipFile(sys.argv[1])\n"
                    "bad = z.testzip()\n"
                    "for i in z.infolist(): print(\"%s|%d|%d\" % (i.filename, i.flag_bits, i.compress_type))\n"
                    "sys.exit(1 if bad else 0)' " +
                        folder.Quoted(archive),
                    listing);
}

// unzip's own test of every entry, when unzip is there.
void ExpectUnzipAccepts(const TTempFolder& folder, const std::string& archive) {
  // Without unzip the check passes silently, so the tests still run on a machine that lacks the
  // tool.
  if (HasTool("unzip")) {
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t " + folder.Quoted(archive), &output), 0) << output;
  }
}

// zipinfo pads its columns with runs of spaces. Squeezing each run to one space lets the tests
// search for "label: value" without knowing the column widths.
std::string CollapsedSpaces(const std::string& text) { return std::regex_replace(text, std::regex(" +"), " "); }

// Googletest builds a new fixture object for each test, so files made by one test are not seen
// through another's mFolder.
class ZipArchiveTest : public ::testing::Test {
protected:
  // An archive with one entry of `data` added from a file at the level.
  void WriteArchive(const std::string& archiveName, const std::vector<std::pair<std::string, TBytes>>& entries,
                    int level) {
    TZipArchive archive(mFolder.Path(archiveName));
    // A failed ASSERT leaves just this helper, not the calling test, which carries on and then
    // normally fails at its own Open.
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    int n = 0;
    for (const auto& [name, data] : entries) {
      // Sources are numbered, not named after their entries, so entry names may hold folders or
      // characters that the file system need not accept. The second pair is written to
      // "sources/1", for example.
      const std::string source = "sources/" + std::to_string(n++);
      mFolder.WriteBytes(source, data);
      ASSERT_TRUE(archive.AddFile(mFolder.Path(source), FromUtf8(name), level)) << name;
    }
    EXPECT_TRUE(archive.Close());
  }

  // Archives that are locals of a test body are destroyed before this member, so they end while
  // the fixture still holds its folder.
  TTempFolder mFolder;
};

// ---- what we write

TEST_F(ZipArchiveTest, ANewArchiveWithoutEntriesIsTheEndRecordAlone) {
  TZipArchive archive(mFolder.Path("empty.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  // Opening an archive that is already open is refused by return value, and the first opening
  // stays usable, as the Close below shows.
  EXPECT_FALSE(archive.Open(TZipArchive::kModeCreate));
  EXPECT_TRUE(archive.Close());

  // 22 bytes, the size of an end record without a comment. Behind the four signature bytes
  // everything is zero: no entries, a directory of size 0 at offset 0 and a comment length of 0.
  // Other tests subtract this 22 from the file size to find the end record.
  const TBytes expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(mFolder.ReadBytes("empty.zip"), expected);

  TZipArchive reader(mFolder.Path("empty.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  EXPECT_EQ(reader.EntryCount(), 0);
  EXPECT_TRUE(reader.Close());

  if (HasTool("python3")) {
    std::string listing;
    EXPECT_EQ(PythonZipCheck(mFolder, "empty.zip", &listing), 0) << listing;
    EXPECT_EQ(listing, "");
  }
  if (HasTool("unzip")) {
    // unzip warns about an empty archive (status 1) but finds nothing wrong in it.
    std::string output;
    EXPECT_EQ(RunCommand("unzip -t " + mFolder.Quoted("empty.zip"), &output), 1);
    EXPECT_NE(output.find("zipfile is empty"), std::string::npos) << output;
  }
}

// Each level is checked twice over, with 100000 bytes of text and with an empty entry, to show
// that method and flags follow from the level and not from the data: even the empty file is marked
// as deflated at level 1.
TEST_F(ZipArchiveTest, EachLevelSetsMethodAndFlagsAndTheDataReadsBack) {
  struct TCase {
    int mLevel;
    uint16_t mMethod;
    uint16_t mFlags;
    // Null for level 0, where nothing is deflated and zipinfo has no sub-type to compare.
    const char* mDeflation;  // zipinfo's word for the level bits
  };
  // Bits 1 and 2 of the flags record the deflate effort: 6 for level 1, 4 for level 2, 2 for
  // levels 8 and 9, and 0 for the normal range. Level -1, zlib's default, must give the same
  // method and flags as level 5.
  const TCase cases[] = {
      {0, 0, 0, nullptr},         {1, 8, 6, "superfast"}, {2, 8, 4, "fast"},   {5, 8, 0, "normal"},
      {-1, 8, 0, "normal"},       {8, 8, 2, "maximum"},   {9, 8, 2, "maximum"},
  };
  const TBytes data = TextBytes(100000);
  for (const TCase& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.mLevel));
    const std::string name = "level" + std::to_string(c.mLevel) + ".zip";
    WriteArchive(name, {{"Song.xml", data}, {"SampleData/Empty.wav", {}}}, c.mLevel);

    TZipArchive archive(mFolder.Path(name));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    ASSERT_EQ(archive.EntryCount(), 2);
    TZipEntryRecord record;
    ASSERT_TRUE(archive.GetEntryRecord(record, 0));
    EXPECT_EQ(record.mMethod, c.mMethod);
    EXPECT_EQ(record.mFlags, c.mFlags);
    // 20 stands for version 2.0 of the format with MS-DOS as the host in the high byte, the same
    // facts that zipinfo is asked for further down.
    EXPECT_EQ(record.mVersionMadeBy, 20);
    EXPECT_EQ(record.mVersionNeeded, 20);
    EXPECT_EQ(record.mExternalAttributes, 0x20u);
    EXPECT_EQ(record.mUncompressedSize, data.size());
    if (c.mLevel == 0) {
      EXPECT_EQ(record.mCompressedSize, record.mUncompressedSize);
    } else {
      // The bound is loose on purpose of the comparison: 100000 bytes must shrink below 25000,
      // which shows real compression without tying the test to one zlib's exact output size.
      EXPECT_LT(record.mCompressedSize, record.mUncompressedSize / 4);
    }
    int closeResult = 0;
    EXPECT_EQ(ReadWholeEntry(archive, 0, &closeResult), data);
    EXPECT_EQ(closeResult, TZipArchive::kCloseEntryComplete);
    // An empty entry opens normally and its first read returns 0.
    EXPECT_EQ(ReadWholeEntry(archive, 1), TBytes());
    EXPECT_NO_THROW(archive.TestEntry(0));
    EXPECT_NO_THROW(archive.TestEntry(1));
    EXPECT_TRUE(archive.Close());

    ExpectUnzipAccepts(mFolder, name);
    if (HasTool("python3")) {
      std::string listing;
      EXPECT_EQ(PythonZipCheck(mFolder, name, &listing), 0) << listing;
      EXPECT_EQ(listing, "Song.xml|" + std::to_string(c.mFlags) + "|" + std::to_string(c.mMethod) +
                             "\nSampleData/Empty.wav|" + std::to_string(c.mFlags) + "|" + std::to_string(c.mMethod) +
                             "\n");
    }
    if (HasTool("zipinfo")) {
      std::string output;
      EXPECT_EQ(RunCommand("zipinfo -v " + mFolder.Quoted(name), &output), 0) << output;
      const std::string info = CollapsedSpaces(output);
      // These lines hold for both entries or for the first one, and a find over the whole output
      // is satisfied by one match. The local header offset of 0 belongs to Song.xml, the first
      // entry written.
      for (const char* line : {"file system or operating system of origin: MS-DOS, OS/2 or NT FAT",
                               "version of encoding software: 2.0", "minimum software version required to extract: 2.0",
                               "extended local header: no", "length of extra field: 0 bytes",
                               "length of file comment: 0 characters", "MS-DOS file attributes (20 hex): arc",
                               "offset of local header from start of archive: 0"}) {
        EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << output;
      }
      EXPECT_NE(info.find(c.mMethod == 0 ? "compression method: none (stored)" : "compression method: deflated"),
                std::string::npos)
          << output;
      if (c.mDeflation) {
        EXPECT_NE(info.find(std::string("compression sub-type (deflation): ") + c.mDeflation), std::string::npos)
            << output;
      }
    }
  }
}

// The UTF-8 flag is set per entry and just where the name needs it: 0x0800 on the first entry, 0
// on the plain ASCII one. Python prints the same flag in decimal, 2048.
TEST_F(ZipArchiveTest, NamesOutsideAsciiAreStoredAsUtf8AndFoundAgain) {
  const std::string name = "SampleData/Glöckchen ☃ 鐘.flac";
  WriteArchive("names.zip", {{name, TextBytes(500)}, {"Plain.xml", TextBytes(10)}}, 6);

  TZipArchive archive(mFolder.Path("names.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(archive.FindEntry(FromUtf8(name)), 0);
  // FindEntry compares case exactly, so the lower-case spelling misses. FindEntryNoCase must fold
  // letters beyond ASCII too, since Ö and ö differ between the stored name and the one searched
  // for.
  EXPECT_EQ(archive.FindEntry(FromUtf8("sampledata/glöckchen ☃ 鐘.flac")), -1);
  EXPECT_EQ(archive.FindEntryNoCase(FromUtf8("sampledata/GLÖCKCHEN ☃ 鐘.FLAC")), 0);
  EXPECT_EQ(archive.FindEntry(TString(u"Plain.xml")), 1);
  TZipEntryRecord record;
  ASSERT_TRUE(archive.GetEntryRecord(record, 0));
  EXPECT_EQ(record.mFlags, 0x0800);
  EXPECT_EQ(std::string(record.mName.begin(), record.mName.end()), name);
  ASSERT_TRUE(archive.GetEntryRecord(record, 1));
  EXPECT_EQ(record.mFlags, 0);
  EXPECT_EQ(archive.EntryInfo(0).mName, FromUtf8(name));
  archive.Close();

  if (HasTool("python3")) {
    std::string listing;
    EXPECT_EQ(PythonZipCheck(mFolder, "names.zip", &listing), 0) << listing;
    EXPECT_EQ(listing, name + "|2048|8\nPlain.xml|0|8\n");
  }
  ExpectUnzipAccepts(mFolder, "names.zip");
}

// A DOS time packs hour * 2048 + minute * 32 + second / 2, a date packs (year - 1980) * 512 +
// month * 32 + day. In the first case the seconds field of 15 reads back as 30. Zero fields for
// month and day become 1, and the largest fields, such as hour 31, minute 63 and month 15, come
// down to 23, 59 and 12.
TEST_F(ZipArchiveTest, EntryTimesAreDosTimesDecodedWithClamping) {
  TZipArchive archive(mFolder.Path("times.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  struct TCase {
    uint16_t mTime;
    uint16_t mDate;
    int mExpected[6];  // year, month, day, hour, minute, second
  };
  const TCase cases[] = {
      {17 * 2048 + 45 * 32 + 15, (2025 - 1980) * 512 + 11 * 32 + 19, {2025, 11, 19, 17, 45, 30}},
      {0, 0, {1980, 1, 1, 0, 0, 0}},
      {31 * 2048 + 63 * 32 + 31, 127 * 512 + 15 * 32 + 31, {2107, 12, 31, 23, 59, 59}},
  };
  for (const TCase& c : cases) {
    TZipEntryRecord record;
    record.mTime = c.mTime;
    record.mDate = c.mDate;
    // BeginEntry takes the time and date from the record as they are, even when no calendar has
    // such a moment; the clamping shows when EntryInfo decodes them.
    ASSERT_TRUE(archive.BeginEntry(record, 6, TString()));
    ASSERT_TRUE(archive.EndEntry());
  }
  ASSERT_TRUE(archive.Close());

  const TBytes bytes = mFolder.ReadBytes("times.zip");
  // Offset 10 of a local header is its time field, and the first entry's header starts at byte 0.
  // The raw value, 36271, must stand there unchanged.
  EXPECT_EQ(Get16(bytes, 10), 17 * 2048 + 45 * 32 + 15);

  TZipArchive reader(mFolder.Path("times.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  ASSERT_EQ(reader.EntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const TZipEntryInfo info = reader.EntryInfo(i);
    const int actual[6] = {info.mYear, info.mMonth, info.mDay, info.mHour, info.mMinute, info.mSecond};
    EXPECT_TRUE(std::equal(actual, actual + 6, cases[i].mExpected)) << "case " << i;
    // Entries without a name get one from their number.
    EXPECT_EQ(info.mName, TString(u"file") + TString(std::to_string(i + 1).c_str()));
  }
  // An index outside the archive, past the end or negative, gives an info with empty name and zero
  // fields instead of an exception.
  EXPECT_EQ(reader.EntryInfo(3).mName, TString());
  EXPECT_EQ(reader.EntryInfo(-1).mYear, 0);
}

TEST_F(ZipArchiveTest, AFileAddedFromDiskIsStampedWithTheCurrentLocalTime) {
  mFolder.WriteText("source.txt", "data");
  // The clock is read on both sides of the write, so the stamp can be bounded without stopping
  // time.
  const std::time_t before = std::time(nullptr);
  WriteArchive("now.zip", {{"a.txt", TextBytes(3)}}, 6);
  const std::time_t after = std::time(nullptr);

  TZipArchive archive(mFolder.Path("now.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  const TZipEntryInfo info = archive.EntryInfo(0);
  std::tm stamp{};
  stamp.tm_year = info.mYear - 1900;
  stamp.tm_mon = info.mMonth - 1;
  stamp.tm_mday = info.mDay;
  stamp.tm_hour = info.mHour;
  stamp.tm_min = info.mMinute;
  stamp.tm_sec = info.mSecond;
  // -1 lets mktime find out whether daylight saving applies. A fixed 0 would move the result by an
  // hour in summer where clocks are changed.
  stamp.tm_isdst = -1;
  const std::time_t written = std::mktime(&stamp);
  // DOS times count seconds in steps of two.
  EXPECT_GE(written, before - 2);
  // The stored second is rounded down to an even one: a file added at second 7 carries 6. That is
  // why the lower bound allows two seconds and the upper one none.
  EXPECT_LE(written, after);
}

TEST_F(ZipArchiveTest, FixedEntryTimesMakeEqualContentEqualBytes) {
  mFolder.WriteBytes("source.bin", TextBytes(5000));
  std::vector<TBytes> written;
  for (const char* name : {"first.zip", "second.zip"}) {
    TZipArchive archive(mFolder.Path(name));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    // Must come before the AddFile calls, since those are what stamp the entries. Both a deflated
    // and a stored entry follow, so equality is checked for both methods.
    archive.SetEntryTimes(EZipEntryTimes::kFixed);
    ASSERT_TRUE(archive.AddFile(mFolder.Path("source.bin"), TString(u"a.bin"), 9));
    ASSERT_TRUE(archive.AddFile(mFolder.Path("source.bin"), TString(u"b.bin"), 0));
    EXPECT_TRUE(archive.Close());
    written.push_back(mFolder.ReadBytes(name));
  }
  // Not the clock's time: the earliest a zip entry can carry, whenever the archive is made.
  EXPECT_EQ(written[0], written[1]);
  ExpectUnzipAccepts(mFolder, "first.zip");
  TZipArchive reader(mFolder.Path("first.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  for (int index = 0; index < 2; ++index) {
    const TZipEntryInfo info = reader.EntryInfo(index);
    const int actual[6] = {info.mYear, info.mMonth, info.mDay, info.mHour, info.mMinute, info.mSecond};
    const int expected[6] = {1980, 1, 1, 0, 0, 0};
    EXPECT_TRUE(std::equal(actual, actual + 6, expected)) << index;
  }
}

// A directory entry has method 0 whatever the level, yet its flags still carry the level's bits: 2
// for level 9 and 6 for level 1.
TEST_F(ZipArchiveTest, FoldersBecomeStoredDirectoryEntriesThatKeepTheLevelBits) {
  std::filesystem::create_directories(mFolder.Native("tree/inner"));
  TZipArchive archive(mFolder.Path("folders.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  // The name is given without a slash and read back below as "inner/"; AddFile sees that the
  // source is a folder and appends it. Through BeginEntry the caller's own trailing slash marks
  // the folder.
  EXPECT_TRUE(archive.AddFile(mFolder.Path("tree/inner"), TString(u"inner"), 9));
  TZipEntryRecord record;
  record.SetName(TString(u"Empty/"));
  EXPECT_TRUE(archive.BeginEntry(record, 1, TString()));
  EXPECT_TRUE(archive.EndEntry());
  // A missing source is reported by false and adds nothing, so the reader below counts two
  // entries.
  EXPECT_FALSE(archive.AddFile(mFolder.Path("missing.txt"), TString(), 6));
  ASSERT_TRUE(archive.Close());

  TZipArchive reader(mFolder.Path("folders.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  ASSERT_EQ(reader.EntryCount(), 2);
  ASSERT_TRUE(reader.GetEntryRecord(record, 0));
  EXPECT_EQ(reader.EntryInfo(0).mName, TString(u"inner/"));
  EXPECT_EQ(record.mMethod, 0);
  EXPECT_EQ(record.mFlags, 2);
  ASSERT_TRUE(reader.GetEntryRecord(record, 1));
  EXPECT_EQ(record.mMethod, 0);
  EXPECT_EQ(record.mFlags, 6);
  EXPECT_TRUE(reader.IsDirectoryEntry(0));
  EXPECT_TRUE(reader.EntryInfo(1).mIsDirectory);
  EXPECT_NO_THROW(reader.TestEntry(0));
  reader.Close();

  ExpectUnzipAccepts(mFolder, "folders.zip");
}

// The end record counts entries in 16 bits, which makes 65535 the largest count it can hold. The
// refusal has to leave the archive able to close, with the entries written so far still readable.
TEST_F(ZipArchiveTest, TheEntryAfterTheLast65535IsRefused) {
  TZipArchive archive(mFolder.Path("full.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  TZipEntryRecord record;
  record.SetName(TString(u"e"));
  for (std::size_t i = 0; i < TZipArchive::kMaximumEntryCount; ++i) {
    ASSERT_TRUE(archive.BeginEntry(record, 0, TString()));
    ASSERT_TRUE(archive.EndEntry());
  }
  EXPECT_EQ(ExceptionText([&] { archive.BeginEntry(record, 0, TString()); }),
            "Maximum file count inside the Zip archive reached!");
  ASSERT_TRUE(archive.Close());

  TZipArchive reader(mFolder.Path("full.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  EXPECT_EQ(reader.EntryCount(), 65535);
  // Indexes start at 0, so 65534 is the last entry; testing it shows that the directory was read
  // to its end.
  EXPECT_NO_THROW(reader.TestEntry(65534));
}

// A header stores the name's length in 16 bits, so 65536 is the first length that does not fit.
// The refusal must come before anything reaches the file: the closed archive is 22 bytes, the bare
// end record.
TEST_F(ZipArchiveTest, ANameLongerThan65535BytesIsRefusedAndLeavesNoEntry) {
  TZipArchive archive(mFolder.Path("long.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  TZipEntryRecord record;
  record.SetName(RepeatString(TString(u"n"), 65536));
  EXPECT_EQ(ExceptionText([&] { archive.BeginEntry(record, 6, TString()); }), "Error while preparing the Zip data!");
  EXPECT_EQ(archive.EntryCount(), 0);
  // False because the refused BeginEntry left no entry in progress.
  EXPECT_FALSE(archive.EndEntry());
  ASSERT_TRUE(archive.Close());
  EXPECT_EQ(mFolder.ReadBytes("long.zip").size(), 22u);
}

// ---- writes that fail

// A path that exists and is no folder, but that no file stream can open: a socket.
std::string MakeSocket(const TTempFolder& folder, const std::string& relative, int& descriptor) {
  const std::string path = folder.Native(relative);
  // The descriptor goes back through the reference and the caller has to close it. The socket's
  // name in the folder is created by bind, not by this call.
  descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed above and the copy stops one byte short of the array, so the path always
  // ends in a zero, which strncpy alone does not promise.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  return path;
}

TEST_F(ZipArchiveTest, ASourceThatCannotBeOpenedLeavesNoEmptyEntryBehind) {
  int socket = -1;
  MakeSocket(mFolder, "socket", socket);
  mFolder.WriteBytes("good.txt", TextBytes(5000));
  TZipArchive archive(mFolder.Path("partial.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  EXPECT_TRUE(archive.AddFile(mFolder.Path("good.txt"), TString(), 6));
  // The source exists and is no folder, so this gets further than a missing file does, and the
  // open itself fails. The result is false, not an exception, and the entry count stays at 1.
  EXPECT_FALSE(archive.AddFile(mFolder.Path("socket"), TString(u"Broken.wav"), 6));
  EXPECT_EQ(archive.EntryCount(), 1);
  // Adding another file after the failure shows that the archive can still be written at the right
  // position. Entry 1 of the reader is this one, and its data must be whole.
  EXPECT_TRUE(archive.AddFile(mFolder.Path("good.txt"), TString(u"again.txt"), 0));
  ASSERT_TRUE(archive.Close());
  ::close(socket);

  TZipArchive reader(mFolder.Path("partial.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  ASSERT_EQ(reader.EntryCount(), 2);
  EXPECT_EQ(reader.FindEntry(TString(u"Broken.wav")), -1);
  EXPECT_EQ(ReadWholeEntry(reader, 1), TextBytes(5000));
  reader.Close();
  ExpectUnzipAccepts(mFolder, "partial.zip");
}

// Files of the kernel's sysfs claim 4096 bytes and hold fewer: reading them runs short.
std::string ShortReadingFile() {
  // The first candidate that is a regular file, claims exactly 4096 bytes and may be read is
  // taken. With none, as on systems without sysfs, the result is empty and the caller skips its
  // test.
  for (const char* path : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                           "/sys/power/state", "/sys/kernel/uevent_seqnum"}) {
    struct stat status;
    if (::stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 4096 &&
        ::access(path, R_OK) == 0) {
      return path;
    }
  }
  return "";
}

// Here AddFile throws instead of returning false, because the entry was already under way when the
// data ran out. The half-written entry has to be taken back out of both the directory and the
// file.
TEST_F(ZipArchiveTest, ASourceThatEndsEarlyIsReportedAndTakenOutAgain) {
  const std::string source = ShortReadingFile();
  if (source.empty()) {
    GTEST_SKIP() << "no sysfs file to read short from";
  }
  mFolder.WriteBytes("good.txt", TextBytes(70000));
  TZipArchive archive(mFolder.Path("short.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  EXPECT_TRUE(archive.AddFile(mFolder.Path("good.txt"), TString(), 6));
  EXPECT_EQ(ExceptionText([&] { archive.AddFile(FromUtf8(source), TString(u"Short.txt"), 6); }),
            "Unexpected end of file!");
  EXPECT_EQ(archive.EntryCount(), 1);
  ASSERT_TRUE(archive.Close());

  TZipArchive reader(mFolder.Path("short.zip"));
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  ASSERT_EQ(reader.EntryCount(), 1);
  EXPECT_EQ(ReadWholeEntry(reader, 0), TextBytes(70000));
  reader.Close();
  // Nothing of the dropped entry stays in the file: the directory follows the good entry.
  const TBytes bytes = mFolder.ReadBytes("short.zip");
  TZipEntryRecord record;
  ASSERT_TRUE(reader.Open(TZipArchive::kModeRead));
  ASSERT_TRUE(reader.GetEntryRecord(record, 0));
  // Offset 16 of the end record holds where the central directory starts. That must be right
  // behind the one good entry: 30 bytes of local header, 8 for the name "good.txt" and its
  // compressed data. Leftovers of the dropped entry would push the number up.
  EXPECT_EQ(Get32(bytes, bytes.size() - 22 + 16), 30 + 8 + record.mCompressedSize);
  ExpectUnzipAccepts(mFolder, "short.zip");
}

TEST_F(ZipArchiveTest, WritesToAFullDeviceAreReportedAndTheCloseFails) {
  // Written before the limit is set, because the limit would hit this file as well.
  mFolder.WriteBytes("big.bin", TextBytes(300000));
  // A disk that is full from the first byte on.
  const TFileSizeLimit full(0);
  {
    TZipArchive archive(mFolder.Path("full.zip"));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    // Level 0 stores the data as it is, so 300000 bytes have to go out and no compression can hide
    // the failing write.
    EXPECT_EQ(ExceptionText([&] { archive.AddFile(mFolder.Path("big.bin"), TString(), 0); }),
              "File I/O error: Please make sure that there is enough space available on the device!");
    EXPECT_EQ(archive.EntryCount(), 0);
    // With true, the close that cannot finish the file answers false; the plain Close of the next
    // archive throws instead. Either way the caller learns of it, and here the archive must count
    // as closed afterwards.
    EXPECT_FALSE(archive.Close(true));
    EXPECT_FALSE(archive.IsOpen());
  }
  {
    // The end record alone fits the stream's buffer: the failure comes at the flush.
    TZipArchive archive(mFolder.Path("empty.zip"));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    EXPECT_EQ(ExceptionText([&] { archive.Close(); }), "Failed to flush the file to disk. Probably the disk is full.");
  }
}

// ---- what others wrote

TEST_F(ZipArchiveTest, ArchivesMadeByZipReadBackWithCommentsLeadingBytesAndDescriptors) {
  SKIP_WITHOUT_TOOL("zip");
  mFolder.WriteBytes("in/Instrument.xml", TextBytes(20000));
  mFolder.WriteBytes("in/SampleData/Tiny.txt", TextBytes(7));
  mFolder.WriteBytes("in/SampleData/Stored.bin", TextBytes(3000));
  const std::string in = "cd " + mFolder.Quoted("in") + " && ";
  ASSERT_EQ(RunCommand(in + "zip -q -r ../plain.zip Instrument.xml SampleData"), 0);
  // Replaces the entry that the line above added, this time stored. The count therefore stays at
  // four: Instrument.xml, the folder SampleData/ and its two files.
  ASSERT_EQ(RunCommand(in + "zip -q -0 ../plain.zip SampleData/Stored.bin"), 0);
  ASSERT_EQ(RunCommand("echo 'A comment that zip keeps' | zip -q -z " + mFolder.Quoted("plain.zip")), 0);
  // Streamed to a pipe, zip writes data descriptors behind every file.
  ASSERT_EQ(RunCommand(in + "zip -q -r - Instrument.xml SampleData | cat > ../streamed.zip"), 0);
  // Bytes before the archive, as in a self-extracting one.
  TBytes prefixed(100, 0xAB);
  const TBytes plain = mFolder.ReadBytes("plain.zip");
  // The offsets inside the archive are not adjusted, so each is 100 too small for the new file.
  // The reader has to work out that shift from where it finds the directory.
  prefixed.insert(prefixed.end(), plain.begin(), plain.end());
  mFolder.WriteBytes("prefixed.zip", prefixed);

  for (const char* name : {"plain.zip", "streamed.zip", "prefixed.zip"}) {
    SCOPED_TRACE(name);
    // The prefixed archive is let through here because its first bytes are 0xAB; that IsZipFile
    // really denies it is checked after the loop. Open accepts it all the same, as it searches
    // from the end.
    EXPECT_TRUE(IsZipFile(mFolder.Path(name)) || std::string(name) == "prefixed.zip");
    TZipArchive archive(mFolder.Path(name));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    ASSERT_EQ(archive.EntryCount(), 4);
    const int folder = archive.FindEntry(TString(u"SampleData/"));
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(archive.IsDirectoryEntry(folder));
    EXPECT_EQ(ReadWholeEntry(archive, archive.FindEntry(TString(u"Instrument.xml"))), TextBytes(20000));
    EXPECT_EQ(ReadWholeEntry(archive, archive.FindEntry(TString(u"SampleData/Tiny.txt"))), TextBytes(7));
    EXPECT_EQ(ReadWholeEntry(archive, archive.FindEntry(TString(u"SampleData/Stored.bin"))), TextBytes(3000));
    for (int i = 0; i < archive.EntryCount(); ++i) {
      EXPECT_NO_THROW(archive.TestEntry(i)) << i;
    }
    EXPECT_FALSE(archive.IsDirectoryEntry(archive.FindEntry(TString(u"Instrument.xml"))));
    // Unix entries keep their own extra fields, which the records hand on.
    EXPECT_FALSE(archive.EntryInfo(0).mExtraField.empty());
    EXPECT_TRUE(archive.Close());
  }
  EXPECT_FALSE(IsZipFile(mFolder.Path("prefixed.zip")));
}

// A streamed entry has its CRC and sizes repeated in a descriptor behind the data. Damaging just
// that copy leaves both headers in agreement, so the error can come from nothing but the
// descriptor check.
TEST_F(ZipArchiveTest, ADataDescriptorThatDisagreesWithTheDirectoryIsRefused) {
  SKIP_WITHOUT_TOOL("zip");
  mFolder.WriteBytes("in/Song.xml", TextBytes(5000));
  ASSERT_EQ(RunCommand("cd " + mFolder.Quoted("in") + " && zip -q - Song.xml | cat > ../streamed.zip"), 0);
  TBytes bytes = mFolder.ReadBytes("streamed.zip");
  TZipEntryRecord record;
  {
    TZipArchive archive(mFolder.Path("streamed.zip"));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    ASSERT_TRUE(archive.GetEntryRecord(record, 0));
    // Bit 3 of the flags announces a descriptor. Without it the offset computed below would point
    // at the directory and the patch would damage something else.
    ASSERT_NE(record.mFlags & 8, 0);
  }
  // The local header is 30 bytes plus name and extra field, whose lengths stand at offsets 26 and
  // 28; the data follows. The compressed size comes from the directory record, because a streamed
  // local header is written before the size is known.
  const std::size_t descriptor = 30 + Get16(bytes, 26) + Get16(bytes, 28) + record.mCompressedSize;
  ASSERT_EQ(Get32(bytes, descriptor), 0x08074B50u);
  ASSERT_EQ(Get32(bytes, descriptor + 4), record.mCrc32);
  // In a descriptor that starts with a signature, the CRC stands at 4 and the compressed size at
  // 8, so this changes the size by one and leaves the CRC right.
  bytes[descriptor + 8] ^= 1;
  mFolder.WriteBytes("streamed.zip", bytes);
  TZipArchive archive(mFolder.Path("streamed.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(ExceptionText([&] { archive.TestEntry(0); }),
            "Invalid attributes or CRC for a zip entry (probably the file got corrupted)");
}

TEST_F(ZipArchiveTest, ACommentAtTheEndOfAnArchiveIsSkippedUpToItsLargestSize) {
  WriteArchive("base.zip", {{"a.txt", TextBytes(100)}}, 6);
  // 65535 is the most that the 16-bit length field can state. The end record then starts 22 +
  // 65535 = 65557 bytes before the end of the file, which is how far back the search must reach.
  for (std::size_t commentLength : {1000u, 40000u, 65535u}) {
    SCOPED_TRACE(commentLength);
    TBytes bytes = mFolder.ReadBytes("base.zip");
    // The last two bytes of an end record without a comment are the comment's length. It has to
    // match the bytes appended next.
    Put16(bytes, bytes.size() - 2, static_cast<uint16_t>(commentLength));
    bytes.resize(bytes.size() + commentLength, 'c');
    mFolder.WriteBytes("commented.zip", bytes);
    TZipArchive archive(mFolder.Path("commented.zip"));
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    EXPECT_EQ(ReadWholeEntry(archive, 0), TextBytes(100));
  }
}

// ---- damaged archives

TEST_F(ZipArchiveTest, AFlippedDataBitGivesACrcErrorOnlyWhenTheEntryWasReadToItsEnd) {
  WriteArchive("flip.zip", {{"data.bin", TextBytes(3000)}}, 0);
  TBytes bytes = mFolder.ReadBytes("flip.zip");
  // 30 bytes of header and 8 of the name "data.bin" lead to the data, so this flips a bit in data
  // byte 1500. As the entry is stored, the length stays right and the CRC alone can tell.
  bytes[30 + 8 + 1500] ^= 0x10;
  mFolder.WriteBytes("flip.zip", bytes);

  TZipArchive archive(mFolder.Path("flip.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  ASSERT_TRUE(archive.OpenEntry(0));
  std::vector<uint8_t> block(5000);
  // Reading delivers the damaged bytes without complaint. The CRC is compared in CloseEntry, once
  // the whole entry has been read.
  EXPECT_EQ(archive.ReadEntry(block.data(), 3000), 3000u);
  EXPECT_EQ(ExceptionText([&] { archive.CloseEntry(TString()); }), "CRC error!");
  // The throwing CloseEntry is followed by an abort, after which the same entry can be opened
  // again. While an entry is open, a further OpenEntry returns false, as the next lines show.
  archive.AbortEntryRead();

  ASSERT_TRUE(archive.OpenEntry(0));
  EXPECT_FALSE(archive.OpenEntry(0));
  EXPECT_EQ(archive.ReadEntry(block.data(), 1000), 1000u);
  // 1000 of 3000 bytes do not make up the CRC, so nothing is compared and the result says
  // incomplete. That result still ends the entry, and a second close finds none being read.
  EXPECT_EQ(archive.CloseEntry(TString()), TZipArchive::kCloseEntryIncomplete);
  EXPECT_EQ(archive.CloseEntry(TString()), TZipArchive::kCloseEntryNotReading);

  EXPECT_EQ(ExceptionText([&] { archive.TestEntry(0); }), "CRC error!");
  // The failed test left no entry open.
  EXPECT_TRUE(archive.OpenEntry(0));
  archive.AbortEntryRead();
  EXPECT_EQ(ExceptionText([&] { archive.ExtractEntry(0, mFolder.Path("out"), true); }), "CRC error!");
  EXPECT_TRUE(archive.Close());
}

TEST_F(ZipArchiveTest, DamagedArchivesAreRefusedWithTheirTexts) {
  WriteArchive("good.zip", {{"data.txt", TextBytes(3000)}}, 6);
  const TBytes good = mFolder.ReadBytes("good.zip");
  // The end record has no comment here, so it starts 22 bytes before the end. Its field at 16
  // gives the start of the directory; the lambdas below capture both positions by reference.
  const std::size_t end = good.size() - 22;
  const std::size_t central = Get32(good, end + 16);

  struct TCase {
    const char* mWhat;
    std::function<void(TBytes&)> mDamage;
    // True when Open itself must throw, false when Open succeeds and the damage comes to light in
    // TestEntry. The directory and end record are read at opening, the local header and data when
    // the entry is used.
    bool mAtOpen;
    std::string mText;
  };
  const std::vector<TCase> cases = {
      {"empty file", [](TBytes& b) { b.clear(); }, true,
       "Failed to locate zip central dir record (probably the file got corrupted)"},
      {"no end record", [&](TBytes& b) { b[end] = 'X'; }, true,
       "Failed to locate zip central dir record (probably the file got corrupted)"},
      {"end record cut off", [&](TBytes& b) { b.resize(end + 10); }, true, "Unexpected end of file!"},
      {"entries without directory", [&](TBytes& b) { Put32(b, end + 12, 0); }, true,
       "Invalid zip file entry count (probably the file got corrupted)"},
      {"directory without entries", [&](TBytes& b) {
         // Offsets 8 and 10 of the end record hold the entry count of this disk and the total.
         // Both go to zero while the directory's size at 12 stays, which is the reverse of the
         // case before.
         Put16(b, end + 8, 0);
         Put16(b, end + 10, 0);
       },
       true, "Invalid zip file entry count (probably the file got corrupted)"},
      {"directory before the file", [&](TBytes& b) { Put32(b, end + 12, static_cast<uint32_t>(end + 1000)); }, true,
       "Failed to locate zip headers (probably the file got corrupted)"},
      {"bad central signature", [&](TBytes& b) { b[central] = 'X'; }, true,
       "Failed to read zip headers (probably the file got corrupted)"},
      {"two entries counted", [&](TBytes& b) { Put16(b, end + 10, 2); }, true,
       "Failed to read zip headers (probably the file got corrupted)"},
      {"bad local signature", [](TBytes& b) { b[0] = 'X'; }, false, kCorruptedEntryText},
      {"local flags differ", [](TBytes& b) { Put16(b, 6, 0x0800); }, false, kCorruptedEntryText},
      {"local CRC differs", [](TBytes& b) { b[14] ^= 1; }, false, kCorruptedEntryText},
      {"local size differs", [](TBytes& b) { b[18] ^= 1; }, false, kCorruptedEntryText},
      {"local name empty", [](TBytes& b) { Put16(b, 26, 0); }, false, kCorruptedEntryText},
      {"unknown method", [&](TBytes& b) {
         // The method is changed in the local header and in the directory alike. Changed in one
         // place it would be reported as a mismatch, and the check for unknown methods would not
         // be reached.
         Put16(b, 8, 12);
         Put16(b, central + 10, 12);
       },
       false, "Unknown compression method!"},
      {"deflate stream damaged", [](TBytes& b) { std::fill(b.begin() + 38, b.begin() + 48, 0xFF); }, false,
       "GZip error: -3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mWhat);
    // A fresh copy for each case, so that damage does not add up.
    TBytes bytes = good;
    c.mDamage(bytes);
    mFolder.WriteBytes("damaged.zip", bytes);
    TZipArchive archive(mFolder.Path("damaged.zip"));
    if (c.mAtOpen) {
      EXPECT_EQ(ExceptionText([&] { archive.Open(TZipArchive::kModeRead); }), c.mText);
      // The exception from Open must leave the object closed, with nothing for the caller to clean
      // up.
      EXPECT_FALSE(archive.IsOpen());
      continue;
    }
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    EXPECT_EQ(ExceptionText([&] { archive.TestEntry(0); }), c.mText);
    EXPECT_TRUE(archive.Close());
  }
}

TEST_F(ZipArchiveTest, AStoredEntryWhoseDataIsCutOffEndsTheArchiveEarly) {
  WriteArchive("cut.zip", {{"data.bin", TextBytes(3000)}}, 0);
  TBytes bytes = mFolder.ReadBytes("cut.zip");
  const std::size_t end = bytes.size() - 22;
  // The directory claims more compressed bytes than the data has: the copy runs dry first.
  const std::size_t central = Get32(bytes, end + 16);
  // Offset 20 of a directory header and offset 18 of a local header both hold the compressed size.
  // They are set alike so that the comparison of the two passes. The uncompressed size remains
  // 3000, so a stored copy has used up its 2000 bytes with 1000 still to deliver.
  Put32(bytes, central + 20, 2000);
  Put32(bytes, 18, 2000);
  mFolder.WriteBytes("cut.zip", bytes);
  TZipArchive archive(mFolder.Path("cut.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(ExceptionText([&] { archive.TestEntry(0); }), "Unexpected end of archive!");
}

// Stored data read in pieces of the buffer's size and more goes straight into the reader's
// memory: the same bytes, the same CRC check and the same end of a short entry.
TEST_F(ZipArchiveTest, StoredDataReadInLargePiecesIsCheckedAndEndsAsThroughTheBuffer) {
  const TBytes data = TextBytes(100000);
  WriteArchive("stored.zip", {{"data.bin", data}}, 0);
  TZipArchive archive(mFolder.Path("stored.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  // 16383 and 16384 differ by one byte to cover both sides of the switch to direct reads. 100000
  // fetches the entry in one request, and 300000 asks for more than there is and must simply get
  // the data.
  for (const std::size_t piece : {16383u, 16384u, 50000u, 100000u, 300000u}) {
    SCOPED_TRACE(piece);
    int closeResult = 0;
    EXPECT_EQ(ReadWholeEntry(archive, 0, &closeResult, piece), data);
    EXPECT_EQ(closeResult, TZipArchive::kCloseEntryComplete);
  }
  // A piece through the buffer, then large ones.
  ASSERT_TRUE(archive.OpenEntry(0));
  TBytes read(data.size());
  // The 700 bytes leave later data of the entry waiting in the buffer. The large request that
  // follows must first hand that out and then go on from the right place in the file, or bytes
  // would be lost or repeated.
  EXPECT_EQ(archive.ReadEntry(read.data(), 700), 700u);
  std::size_t done = 700;
  for (std::size_t count; (count = archive.ReadEntry(read.data() + done, read.size() - done)) > 0;) {
    done += count;
  }
  EXPECT_EQ(read, data);
  EXPECT_EQ(archive.CloseEntry(TString()), TZipArchive::kCloseEntryComplete);
  EXPECT_TRUE(archive.Close());

  TBytes bytes = mFolder.ReadBytes("stored.zip");
  TBytes flipped = bytes;
  // Data byte 60000 lies far beyond the first buffer, so the flipped bit is inside the part that
  // one large read fetches directly. The CRC has to cover those bytes too.
  flipped[30 + 8 + 60000] ^= 0x10;
  mFolder.WriteBytes("flipped.zip", flipped);
  TZipArchive damaged(mFolder.Path("flipped.zip"));
  ASSERT_TRUE(damaged.Open(TZipArchive::kModeRead));
  ASSERT_TRUE(damaged.OpenEntry(0));
  EXPECT_EQ(damaged.ReadEntry(read.data(), read.size()), data.size());
  EXPECT_EQ(ExceptionText([&] { damaged.CloseEntry(TString()); }), "CRC error!");
  damaged.AbortEntryRead();
  EXPECT_TRUE(damaged.Close());

  // The directory claims fewer stored bytes than the entry's length: the copy runs dry.
  const std::size_t end = bytes.size() - 22;
  const std::size_t central = Get32(bytes, end + 16);
  // As in the test of the cut entry, both headers get the same smaller compressed size: 40000
  // stored bytes for an entry of 100000.
  Put32(bytes, central + 20, 40000);
  Put32(bytes, 18, 40000);
  mFolder.WriteBytes("short.zip", bytes);
  TZipArchive shortened(mFolder.Path("short.zip"));
  ASSERT_TRUE(shortened.Open(TZipArchive::kModeRead));
  ASSERT_TRUE(shortened.OpenEntry(0));
  // Here ReadEntry throws, not CloseEntry, and the entry is given up with an abort. TestEntry can
  // then open it again and runs into the same end.
  EXPECT_EQ(ExceptionText([&] { shortened.ReadEntry(read.data(), read.size()); }), "Unexpected end of archive!");
  shortened.AbortEntryRead();
  EXPECT_EQ(ExceptionText([&] { shortened.TestEntry(0); }), "Unexpected end of archive!");
}

TEST_F(ZipArchiveTest, DirectoryEntriesOfTwelveBytesAreInvalid) {
  TZipArchive archive(mFolder.Path("dir.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  TZipEntryRecord record;
  record.SetName(TString(u"Folder/"));
  ASSERT_TRUE(archive.BeginEntry(record, 0, TString()));
  ASSERT_TRUE(archive.EndEntry());
  ASSERT_TRUE(archive.Close());
  TBytes bytes = mFolder.ReadBytes("dir.zip");
  // The end record leads to the directory header, whose compressed size at offset 20 becomes 12.
  // The local header keeps its own value, yet the text expected is the one for directories and not
  // the one for headers that disagree.
  Put32(bytes, Get32(bytes, bytes.size() - 22 + 16) + 20, 12);
  mFolder.WriteBytes("dir.zip", bytes);
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(ExceptionText([&] { archive.TestEntry(0); }), "Invalid directory entry in Zip archive.");
  // For an index that does not exist TestEntry throws, where OpenEntry and ExtractEntry answer
  // false.
  EXPECT_EQ(ExceptionText([&] { archive.TestEntry(7); }), "Failed to open a Zip archive entry.");
}

// ---- extraction

TEST_F(ZipArchiveTest, ExtractionWritesEntriesWithOrWithoutTheirInnerPath) {
  WriteArchive("tree.zip", {{"Instrument.xml", TextBytes(10)}, {"SampleData/Kick.wav", TextBytes(70000)}}, 6);
  TZipArchive archive(mFolder.Path("tree.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  // Neither "out" nor "out/deep" exists yet, so extraction has to create the destination as well
  // as the entry's own folder. A trailing slash on the destination makes no difference.
  EXPECT_TRUE(archive.ExtractEntry(1, mFolder.Path("out/deep/"), true));
  EXPECT_EQ(mFolder.ReadBytes("out/deep/SampleData/Kick.wav"), TextBytes(70000));
  EXPECT_TRUE(archive.ExtractEntry(1, mFolder.Path("flat"), false));
  EXPECT_EQ(mFolder.ReadBytes("flat/Kick.wav"), TextBytes(70000));
  EXPECT_TRUE(archive.ExtractEntry(0, mFolder.Path("flat"), false));
  EXPECT_EQ(mFolder.ReadBytes("flat/Instrument.xml"), TextBytes(10));
  EXPECT_FALSE(archive.ExtractEntry(2, mFolder.Path("flat"), false));
  archive.Close();

  TZipArchive folders(mFolder.Path("folders.zip"));
  ASSERT_TRUE(folders.Open(TZipArchive::kModeCreate));
  TZipEntryRecord record;
  record.SetName(TString(u"Presets/Bass/"));
  ASSERT_TRUE(folders.BeginEntry(record, 6, TString()));
  ASSERT_TRUE(folders.EndEntry());
  ASSERT_TRUE(folders.Close());
  ASSERT_TRUE(folders.Open(TZipArchive::kModeRead));
  EXPECT_TRUE(folders.ExtractEntry(0, mFolder.Path("kept"), true));
  EXPECT_TRUE(std::filesystem::is_directory(mFolder.Native("kept/Presets/Bass")));
  // Without the inner path a folder entry keeps its last part: "Presets/Bass/" becomes
  // "last/Bass".
  EXPECT_TRUE(folders.ExtractEntry(0, mFolder.Path("last"), false));
  EXPECT_TRUE(std::filesystem::is_directory(mFolder.Native("last/Bass")));
}

// The destination lies two levels deep, so that "../evil.txt" and "inner/../../evil.txt" would
// both end up as "dest/evil.txt", still within the temporary folder where the test can look for
// them. Writing such names is allowed; the refusal belongs to extraction.
TEST_F(ZipArchiveTest, EntriesThatLeadOutOfTheDestinationAreRefused) {
  TZipArchive archive(mFolder.Path("evil.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  for (const char16_t* name : {u"../evil.txt", u"/tmp/evil-absolute.txt", u"inner/../../evil.txt", u"../evil/"}) {
    TZipEntryRecord record;
    record.SetName(TString(name));
    ASSERT_TRUE(archive.BeginEntry(record, 6, TString()));
    ASSERT_TRUE(archive.WriteEntryData("evil", 4));
    ASSERT_TRUE(archive.EndEntry());
  }
  ASSERT_TRUE(archive.Close());

  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  // In the same order as the names written above, since the entry index picks the expected text.
  const std::string names[] = {"../evil.txt", "/tmp/evil-absolute.txt", "inner/../../evil.txt", "../evil/"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ExceptionText([&] { archive.ExtractEntry(i, mFolder.Path("dest/inside"), true); }),
              "Refused to extract the Zip archive entry '" + names[i] +
                  "': its path leads outside of the destination folder.");
  }
  // Refusing is not enough if something was created first, so the places the names point to are
  // checked as well.
  EXPECT_FALSE(mFolder.Exists("dest/evil.txt"));
  EXPECT_FALSE(mFolder.Exists("evil.txt"));
  EXPECT_FALSE(mFolder.Exists("dest/evil"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil-absolute.txt"));
  // Without the inner path only the last part counts, which stays inside.
  EXPECT_TRUE(archive.ExtractEntry(0, mFolder.Path("dest/inside"), false));
  EXPECT_TRUE(mFolder.Exists("dest/inside/evil.txt"));
}

TEST_F(ZipArchiveTest, ExtractedFilesGetTheSystemsModesNotTheArchivesAttributes) {
  SKIP_WITHOUT_TOOL("python3");
  // Set-user-id, world-writable and executable bits in a Unix entry's attributes.
  ASSERT_EQ(RunCommand(Python() + " -c 'import zipfile, sys\n"
                       "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                       "i = zipfile.ZipInfo(\"tool.sh\")\n"
                       "i.create_system = 3\n"
                       "i.external_attr = 0o104777 << 16\n"
                       "z.writestr(i, \"#!/bin/sh\\n\")\n"
                       "z.close()' " +
                       mFolder.Quoted("modes.zip")),
            0);
  TZipArchive archive(mFolder.Path("modes.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  ASSERT_TRUE(archive.ExtractEntry(0, mFolder.Path("out"), true));
  struct stat status;
  ASSERT_EQ(::stat(mFolder.Native("out/tool.sh").c_str(), &status), 0);
  // umask can be read just by setting it, so it is set to 0 for a moment and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file gets 0666 less the umask: with a umask of 022 that is 0644, without any bit from
  // the archive.
  EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
}

// ---- small functions

TEST(ZipFunctions, DirectoryEntriesAreKnownByNameOrByTheirHostsDirectoryBit) {
  struct TCase {
    uint16_t mVersionMadeBy;
    uint32_t mAttributes;
    const char16_t* mName;
    bool mExpected;
  };
  // The high byte of mVersionMadeBy names the host and decides which attribute bit counts. For
  // host 0 it is 0x10 and 0x40000000 means nothing; for host 3 it is the other way round, and
  // 0x41ED0000 contains that high bit. A trailing slash or backslash in the name is enough without
  // any attribute.
  const TCase cases[] = {
      {0x0014, 0, u"folder/", true},          {0x0014, 0, u"folder\\", true},
      {0x0014, 0x10, u"folder", true},        {0x0014, 0x40000000, u"folder", false},
      {0x0314, 0x41ED0000, u"folder", true},  {0x0314, 0x10, u"folder", false},
      {0x0B14, 0x10, u"folder", true},        {0x1E14, 0x40000000, u"folder", true},
      {0x1414, 0x10, u"folder", true},        {0x1314, 0x40000000, u"folder", true},
      {0x0714, 0x40000000, u"folder", false}, {0x0E14, 0x10, u"folder", true},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsZipDirectoryEntry(c.mVersionMadeBy, c.mAttributes, TString(c.mName)), c.mExpected)
        << std::hex << c.mVersionMadeBy << " " << c.mAttributes;
  }
}

// Code 1 is zlib's end of stream, which is no failure in itself but raises here too. Code that
// inflates or deflates to the end must therefore deal with 1 before it passes a result on.
TEST(ZipFunctions, ZlibResultsOtherThanOkAndNeedDictionaryRaise) {
  EXPECT_EQ(ExceptionText([] { CheckZlibResult(0); }), "(nothing thrown)");
  EXPECT_EQ(ExceptionText([] { CheckZlibResult(2); }), "(nothing thrown)");
  EXPECT_EQ(ExceptionText([] { CheckZlibResult(1); }), "GZip error: 1");
  EXPECT_EQ(ExceptionText([] { CheckZlibResult(-3); }), "GZip error: -3");
  EXPECT_EQ(ExceptionText([] { CheckZlibResult(-5); }), "GZip error: -5");
}

TEST_F(ZipArchiveTest, IsZipFileLooksAtTheFirstFourBytes) {
  mFolder.WriteBytes("zip", {0x50, 0x4B, 0x03, 0x04});
  mFolder.WriteBytes("short", {0x50, 0x4B, 0x03});
  // These are the bytes an archive without entries starts with. IsZipFile says no to it although
  // Open reads such an archive, so the two must not be taken for the same question.
  mFolder.WriteBytes("other", {0x50, 0x4B, 0x05, 0x06});
  EXPECT_TRUE(IsZipFile(mFolder.Path("zip")));
  EXPECT_FALSE(IsZipFile(mFolder.Path("short")));
  EXPECT_FALSE(IsZipFile(mFolder.Path("other")));
  EXPECT_FALSE(IsZipFile(mFolder.Path("missing")));
}

TEST_F(ZipArchiveTest, AClosedArchiveAnswersNothing) {
  TZipArchive archive(mFolder.Path("none.zip"));
  // A missing file makes Open return false, whereas a file with damaged contents makes it throw.
  EXPECT_FALSE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(archive.FindEntry(TString(u"a")), -1);
  EXPECT_EQ(archive.FindEntryNoCase(TString(u"a")), -1);
  EXPECT_EQ(archive.EntryInfo(0).mName, TString());
  EXPECT_FALSE(archive.OpenEntry(0));
  EXPECT_FALSE(archive.BeginEntry(TZipEntryRecord(), 6, TString()));
  EXPECT_FALSE(archive.WriteEntryData("x", 1));
  EXPECT_FALSE(archive.EndEntry());
  // With no entry open the result is 0 and the null pointer must not be written to.
  EXPECT_EQ(archive.ReadEntry(nullptr, 10), 0u);
  EXPECT_TRUE(archive.Close());
}

TEST_F(ZipArchiveTest, CloseCompletesAnEntryStillBeingWritten) {
  TZipArchive archive(mFolder.Path("pending.zip"));
  ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
  TZipEntryRecord record;
  record.SetName(TString(u"Song.xml"));
  ASSERT_TRUE(archive.BeginEntry(record, 9, TString()));
  // One entry at a time: the second BeginEntry is refused and must not disturb the one in
  // progress, whose data is written next.
  EXPECT_FALSE(archive.BeginEntry(record, 9, TString()));
  const TBytes data = TextBytes(40000);
  ASSERT_TRUE(archive.WriteEntryData(data.data(), data.size()));
  // No EndEntry was called, so Close has to flush the compressor, complete the entry's header and
  // only then write the directory. Otherwise the reading below would not get the 40000 bytes back.
  ASSERT_TRUE(archive.Close());
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  EXPECT_EQ(ReadWholeEntry(archive, 0), data);
}

}  // namespace

// An archive read in place hands out its stored entries where they lie, checked against their
// CRC; compressed entries and archives read otherwise hand out nothing.
TEST_F(ZipArchiveTest, AStoredEntryOfAnArchiveReadInPlaceIsHandedOutWhereItLies) {
  std::vector<uint8_t> data(5000);
  for (std::size_t index = 0; index < data.size(); ++index) {
    // The pattern mixes two step widths and is cut to a byte, so neighbouring pieces differ: index
    // 13 gives 91 + 1 = 92 and index 300 gives 2123, stored as 75.
    data[index] = static_cast<uint8_t>(index * 7 + index / 13);
  }
  std::vector<uint8_t> bytes;
  {
    TZipArchive archive(TString(u"made.zip"));
    // In create mode the archive goes into this vector and the name given above is not a file to
    // write. The vector must outlive the archive, which holds a pointer to it.
    archive.SetMemory(&bytes);
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    ASSERT_TRUE(archive.AddBytes(data.data(), data.size(), TString(u"stored.bin"), 0));
    ASSERT_TRUE(archive.AddBytes(data.data(), data.size(), TString(u"deflated.bin"), 6));
    archive.Close(false);
  }
  {
    TZipArchive archive(TString(u"read.zip"));
    archive.SetReadOnlyMemory(bytes);
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    const std::span<const uint8_t> stored = archive.StoredEntryInPlace(archive.FindEntry(TString(u"stored.bin")));
    ASSERT_EQ(stored.size(), data.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), data.begin()));
    // Comparing addresses shows that the span points into the caller's own bytes and is no copy.
    // It is therefore valid no longer than that memory, which must not be changed or resized while
    // the span is in use.
    EXPECT_GE(stored.data(), bytes.data());
    EXPECT_LE(stored.data() + stored.size(), bytes.data() + bytes.size());
    EXPECT_TRUE(archive.StoredEntryInPlace(archive.FindEntry(TString(u"deflated.bin"))).empty());
    // -1 is what FindEntry returns for a name it does not find, so a failed search can be passed
    // straight on and yields an empty span.
    EXPECT_TRUE(archive.StoredEntryInPlace(-1).empty());
    archive.Close(true);
  }
  {
    // The same bytes in a vector the archive could write: read as before, nothing in place.
    TZipArchive archive(TString(u"vector.zip"));
    archive.SetMemory(&bytes);
    ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
    EXPECT_TRUE(archive.StoredEntryInPlace(archive.FindEntry(TString(u"stored.bin"))).empty());
    archive.Close(true);
  }
  // A changed byte fails as a read to the end fails.
  std::vector<uint8_t> damaged = bytes;
  // Searching for 40 bytes of the data finds the stored entry without working out header sizes. It
  // was added first, so its copy is the first match; the deflated entry comes after it.
  const auto at = std::search(damaged.begin(), damaged.end(), data.begin() + 100, data.begin() + 140);
  ASSERT_NE(at, damaged.end());
  *at ^= 0x55;
  TZipArchive archive(TString(u"damaged.zip"));
  archive.SetReadOnlyMemory(damaged);
  ASSERT_TRUE(archive.Open(TZipArchive::kModeRead));
  // The CRC is checked before the span is handed out, so a damaged entry gives an exception and no
  // data. Catching it here, and not through ExceptionText, also pins down its type.
  try {
    archive.StoredEntryInPlace(archive.FindEntry(TString(u"stored.bin")));
    ADD_FAILURE() << "no CRC error";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message(), TString(u"CRC error!"));
  }
  archive.Close(true);
}
