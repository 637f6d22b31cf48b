/*
 * Checks how TFile opens, reads, writes, seeks, truncates, deletes and closes, both on disk inside
 * a sandbox folder and on byte vectors in memory. The usual path is to lay down bytes with the
 * sandbox helpers, act through TFile, and compare with bytes read back through standard streams,
 * so that an error in TFile cannot cancel itself out. Inner blocks end a TFile's life before its
 * bytes are read back. Failed transfers are compared by message through ExceptionText, while log
 * lines collect in one global list. Text tests build UTF-16 and UTF-32 bytes with local encoders
 * instead of the converters under test.
 */
#include "base/files/File.h"
#include "tests/support/StringPrinting.h"

#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"

#include "tests/base/FileTestSupport.h"

#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Global because the observer is a plain function that gets no context pointer, so it has no other
// way to reach a recorder object.
std::vector<std::string> gLogLines;
// Joins both parts with a colon and a space, so category "File" gives lines that start with "File:
// ", the form OnlyRegularFilesOpen compares with.
void RecordLogEntry(const TString& category, const TString& text) {
  gLogLines.push_back(Utf8(category) + ": " + Utf8(text));
}

// Collects what is logged while it lives.
class TFileLogRecorder {
public:
  // Clears before it starts observing, so lines left by an earlier recorder cannot show up in this
  // one. Two recorders must not overlap: they would share the list, and the first to end would
  // switch observing off for both.
  TFileLogRecorder() {
    gLogLines.clear();
    SetLogEntryObserver(&RecordLogEntry);
  }
  ~TFileLogRecorder() { SetLogEntryObserver(nullptr); }
  // Refers to the shared list itself, so a reference kept by a test grows with later entries and
  // is emptied by the next recorder.
  const std::vector<std::string>& Lines() const { return gLogLines; }
};

// Turns the outcome of an action into text, so one comparison covers both a wrong message and a
// missing exception. Only TReadableException is caught; another type passes through and fails the
// test in the test framework.
std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const TReadableException& exception) {
    return Utf8(exception.Message());
  }
  return "(nothing thrown)";
}

// Compared with the std::string from ExceptionText, so the characters are compared and not the
// pointers.
const char* const kEndOfFile = "Unexpected end of file!";

// The framework builds a new fixture for each test, so no files carry over. Files declared in a
// test body are destroyed before the sandbox is removed.
class FileTest : public ::testing::Test {
protected:
  TSandbox mSandbox;
};

// ---- life cycle and queries

TEST_F(FileTest, AnEmptyPathCannotBeOpenedAndDoesNotExist) {
  // The braces matter: with round ones this line would declare a function named file instead of an
  // object.
  TFile file{TString()};
  EXPECT_FALSE(file.Open(TFile::kModeRead));
  EXPECT_FALSE(file.Open(TFile::kModeWrite));
  EXPECT_FALSE(file.Exists());
  EXPECT_FALSE(file.IsOpen());
  // The two refused opens leave no trace in the mode; a file that was never opened reports update.
  EXPECT_EQ(file.Mode(), TFile::kModeUpdate);
  EXPECT_EQ(file.ByteOrder(), TFile::kNativeByteOrder);
}

TEST_F(FileTest, PathsAreNormalisedWithoutTheTrailingSeparator) {
  // The doubled separator collapses, "." disappears and "c/.." cancels out, which leaves
  // /a/b/d.wav. The names need not exist. The root keeps its separator because nothing would
  // remain without it.
  EXPECT_EQ(TFile(TString(u"/a//b/./c/../d.wav")).Path(), TString(u"/a/b/d.wav"));
  EXPECT_EQ(TFile(TString(u"rel/x/")).Path(), TString(u"rel/x"));
  EXPECT_EQ(TFile(TString(u"/")).Path(), TString(u"/"));
}

TEST_F(FileTest, ModesTruncateAppendAndReadBack) {
  mSandbox.WriteText("f.bin", "old content");
  {
    TFile file(mSandbox.Path("f.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeWrite));
    file.WriteByte('A');
  }
  EXPECT_EQ(mSandbox.ReadBytes("f.bin"), TBytes({'A'}));
  {
    TFile file(mSandbox.Path("f.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeAppend));
    file.WriteByte('B');
  }
  EXPECT_EQ(mSandbox.ReadBytes("f.bin"), TBytes({'A', 'B'}));
  {
    TFile file(mSandbox.Path("f.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeUpdate));
    // The four bytes must replace the two already there; had they been added at the end, the size
    // checked below would be 6.
    file.WriteInt32(0x01020304);
    // Skip counts from the current position, so -4 goes from 4 back to 0 and the same open file
    // can read what it has just written.
    ASSERT_TRUE(file.Skip(-4));
    int32_t value = 0;
    file.ReadInt32(value);
    EXPECT_EQ(value, 0x01020304);
  }
  EXPECT_EQ(mSandbox.ReadBytes("f.bin").size(), 4u);
  TFile missing(mSandbox.Path("none/x.bin"));
  EXPECT_FALSE(missing.Open(TFile::kModeRead));
  EXPECT_FALSE(missing.Open(TFile::kModeWrite));  // the folder does not exist
  // 7 is no valid mode and is refused although the file exists.
  EXPECT_FALSE(TFile(mSandbox.Path("f.bin")).Open(7));
}

TEST_F(FileTest, AFileInMemoryReadsWritesSeeksAndTruncatesWithoutTouchingTheDisk) {
  TBytes bytes = {'x', 'y'};
  TFile file(mSandbox.Path("never.bin"));
  // The test owns the vector and passes its address; writing changes it directly, so it must
  // outlive the use of the file.
  file.SetMemory(&bytes);
  {
    // With files limited to zero bytes, data sent to the disk would be refused. That the writes
    // below succeed shows they stay in memory.
    const TFileSizeLimit full(0);
    ASSERT_TRUE(file.Open(TFile::kModeUpdate));
    EXPECT_TRUE(bytes.empty()) << "writing starts empty";
    file.WriteInt32(0x01020304);
    file.WriteExactly("abcdef", 6);
    EXPECT_EQ(file.Size(), 10u);
    // In native order the integer lies as 04 03 02 01. Replacing the byte at position 2 with 'Z'
    // (0x5A) gives 04 03 5A 01, which reads back as 0x015A0304.
    ASSERT_TRUE(file.Seek(2));
    file.WriteByte('Z');
    ASSERT_TRUE(file.Seek(0));
    int32_t value = 0;
    file.ReadInt32(value);
    EXPECT_EQ(value, 0x015A0304);
    // Cuts the 10 bytes to 7: the four of the integer and "abc".
    EXPECT_TRUE(file.Truncate(7));
    EXPECT_EQ(file.Close(), 0);
  }
  EXPECT_EQ(bytes, TBytes({0x04, 0x03, 'Z', 0x01, 'a', 'b', 'c'}));
  // Opening the same object again for appending keeps the seven bytes, so the '!' becomes the
  // eighth.
  ASSERT_TRUE(file.Open(TFile::kModeAppend));
  file.WriteByte('!');
  file.Close();
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  // One byte more than the eight held, so the read must fail instead of returning a part.
  uint8_t read[9] = {};
  EXPECT_THROW(file.ReadExactly(read, 9), TReadableException) << "the end of the bytes is the end of the file";
  file.Close();
  EXPECT_EQ(bytes.size(), 8u);
  // A file in memory has nothing on disk to remove, so Delete fails, and the path given to it was
  // never created.
  EXPECT_FALSE(file.Delete());
  EXPECT_FALSE(mSandbox.Exists("never.bin"));
}

TEST_F(FileTest, ReadOnlyBytesAreReadAndSeekedInPlaceAndRefuseEveryOtherMode) {
  // The first four bytes are 0x01020304 in native order; the letters after them start at position
  // 4.
  const TBytes bytes = {0x04, 0x03, 0x02, 0x01, 'a', 'b', 'c'};
  TFile file(mSandbox.Path("never.bin"));
  file.SetReadOnlyMemory(bytes);
  EXPECT_TRUE(file.IsInMemory());
  EXPECT_TRUE(file.Exists());
  // These are the modes that could write, which constant bytes cannot allow. The refusals must not
  // spoil the read open that follows.
  for (int mode : {TFile::kModeWrite, TFile::kModeUpdate, TFile::kModeAppend}) {
    EXPECT_FALSE(file.Open(mode)) << mode;
  }
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  EXPECT_EQ(file.Size(), bytes.size());
  int32_t value = 0;
  file.ReadInt32(value);
  EXPECT_EQ(value, 0x01020304);
  // Position 5 is 'b', so exactly two bytes are left. Reading them is still allowed; only the byte
  // after them throws.
  ASSERT_TRUE(file.Seek(5));
  uint8_t rest[2] = {};
  file.ReadExactly(rest, 2);
  EXPECT_EQ(rest[0], 'b');
  EXPECT_EQ(rest[1], 'c');
  uint8_t past = 0;
  EXPECT_THROW(file.ReadByte(past), TReadableException);
  EXPECT_FALSE(file.Truncate(2));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_FALSE(file.Delete());
  EXPECT_FALSE(mSandbox.Exists("never.bin"));
  EXPECT_EQ(bytes, TBytes({0x04, 0x03, 0x02, 0x01, 'a', 'b', 'c'}));
}

TEST_F(FileTest, AnEmptyFileInMemoryEndsAtOnce) {
  TBytes bytes;
  TFile file(mSandbox.Path("empty.bin"));
  file.SetMemory(&bytes);
  // Having no bytes is no reason to refuse opening; the end only shows at the first read.
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  uint8_t value = 0;
  EXPECT_THROW(file.ReadByte(value), TReadableException);
  EXPECT_EQ(file.Size(), 0u);
}

TEST_F(FileTest, ClosingAnnouncesTheFolderOnlyAfterWriting) {
  // Must come before the first close: it creates the system globals and registers the listener
  // that receives the announcements.
  TFolderChangeRecorder changes;
  // Written through a standard stream, not a TFile, so preparing the file announces nothing.
  mSandbox.WriteText("sub/read.txt", "x");
  {
    TFile file(mSandbox.Path("sub/read.txt"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    EXPECT_EQ(file.Close(), 0);
  }
  EXPECT_TRUE(changes.Folders().empty());
  // The first round creates the file and the later two open an existing one; each must announce
  // the folder once.
  for (int mode : {TFile::kModeWrite, TFile::kModeUpdate, TFile::kModeAppend}) {
    TFile file(mSandbox.Path("sub/written.txt"));
    ASSERT_TRUE(file.Open(mode));
    file.Close();
    // Take also empties the list, so each round sees only its own announcement and the second
    // close can be checked against an empty list. The folder is announced with its trailing
    // separator.
    EXPECT_EQ(changes.Take(), std::vector<std::string>{Utf8(mSandbox.Path("sub/"))}) << mode;
    EXPECT_EQ(file.Close(), 0);  // closing again does nothing
    EXPECT_TRUE(changes.Folders().empty());
  }
}

TEST_F(FileTest, ExistsDeleteAndModificationTime) {
  TFolderChangeRecorder changes;
  mSandbox.WriteText("a/file.txt", "12345");
  mSandbox.MakeFolder("a/folder");
  TFile file(mSandbox.Path("a/file.txt"));
  EXPECT_TRUE(file.Exists());
  EXPECT_FALSE(TFile(mSandbox.Path("a/folder")).Exists());
  EXPECT_TRUE(FileExists(mSandbox.Path("a/file.txt")));
  EXPECT_FALSE(FileExists(mSandbox.Path("a/none")));

  // The first entry is the access time and the second the modification time. A fixed moment in the
  // past cannot be mistaken for the time at which the test created the file.
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, mSandbox.Native("a/file.txt").c_str(), times, 0), 0);
  EXPECT_EQ(file.ModificationTime(), 1700000000);
  EXPECT_EQ(TFile(mSandbox.Path("a/none")).ModificationTime(), 0);

  EXPECT_FALSE(TFile(mSandbox.Path("a/folder")).Delete());  // never a folder
  EXPECT_TRUE(mSandbox.Exists("a/folder"));
  // Neither the queries nor the refused Delete may announce a folder, because nothing on disk has
  // changed.
  EXPECT_TRUE(changes.Folders().empty());
  EXPECT_TRUE(file.Delete());
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(changes.Take(), std::vector<std::string>{Utf8(mSandbox.Path("a/"))});
  // The file is already gone, so a second Delete reports failure and announces nothing.
  EXPECT_FALSE(file.Delete());
  EXPECT_TRUE(changes.Folders().empty());
}

TEST_F(FileTest, SizeOfOpenClosedAndMissingFiles) {
  // Observes the whole test, because asking for the size of a missing file must give 0 without a
  // log entry.
  TFileLogRecorder log;
  mSandbox.WriteText("s.bin", "0123456789");
  TFile file(mSandbox.Path("s.bin"));
  EXPECT_EQ(file.Size(), 10u);
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  // Moves to position 3, so that the next byte read is '3' only if Size puts the position back.
  ASSERT_TRUE(file.Skip(3));
  EXPECT_EQ(file.Size(), 10u);
  uint8_t byte = 0;
  file.ReadByte(byte);
  EXPECT_EQ(byte, '3');  // the size query left the position where it was
  // A reading stream answers what is on disk, also after another writer grew the file, and
  // keeps reading where it stood.
  mSandbox.WriteText("s.bin", "0123456789ABCDEF");
  // The rewrite empties and refills the same file instead of replacing it, so the stream that is
  // still open sees the growth from 10 to 16 bytes. Its next byte is the one at position 4.
  EXPECT_EQ(file.Size(), 16u);
  file.ReadByte(byte);
  EXPECT_EQ(byte, '4');
  // A writing stream counts what it holds unflushed as well.
  TFile written(mSandbox.Path("w.bin"));
  ASSERT_TRUE(written.Open(TFile::kModeWrite));
  written.WriteInt32(7);
  EXPECT_EQ(written.Size(), 4u);
  written.Close();
  EXPECT_EQ(TFile(mSandbox.Path("missing.bin")).Size(), 0u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FileTest, FlushingWritesThroughAndClosedFilesDoNothing) {
  TFile file(mSandbox.Path("flush.bin"));
  file.Flush();  // closed: nothing to flush, no exception
  file.FlushToDisk();
  ASSERT_TRUE(file.Open(TFile::kModeWrite));
  file.WriteInt32(7);
  file.Flush();
  // Read through a second stream while the file is still open, so the four bytes count only if
  // Flush has passed them on. FlushToDisk must do the same for the fifth.
  EXPECT_EQ(mSandbox.ReadBytes("flush.bin").size(), 4u);
  file.WriteByte(1);
  file.FlushToDisk();
  EXPECT_EQ(mSandbox.ReadBytes("flush.bin").size(), 5u);
}

// ---- binary transfers

TEST_F(FileTest, ReadsApplyTheByteOrder) {
  mSandbox.WriteBytes("v.bin", {0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03});
  TFile file(mSandbox.Path("v.bin"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  int32_t value = 0;
  file.ReadInt32(value);
  // The bytes 01 02 03 04 taken lowest first give 0x04030201. The same four are then read again
  // highest first and give 0x01020304.
  EXPECT_EQ(static_cast<uint32_t>(value), 0x04030201u);
  ASSERT_TRUE(file.Skip(-4));
  {
    TFileByteOrderScope bigEndian(file, TFile::kBigEndianByteOrder);
    file.ReadInt32(value);
    EXPECT_EQ(value, 0x01020304);
    uint8_t triple[3] = {};
    // The count is in triples, not bytes. The result is kept lowest byte first, so 01 02 03 from a
    // big-endian file arrives as 03 02 01.
    file.ReadInt24Array(triple, 1);
    EXPECT_EQ(TBytes(triple, triple + 3), TBytes({0x03, 0x02, 0x01}));
  }
  EXPECT_EQ(file.ByteOrder(), TFile::kNativeByteOrder);
}

TEST_F(FileTest, TheByteOrderScopeRestoresWhenAReadThrows) {
  mSandbox.WriteBytes("short.bin", {0x01});
  TFile file(mSandbox.Path("short.bin"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  try {
    // Declared inside the try block, so that unwinding destroys it, and restores the order, before
    // the check after the handler.
    TFileByteOrderScope bigEndian(file, TFile::kBigEndianByteOrder);
    int16_t value = 0;
    file.ReadInt16(value);
    FAIL() << "a short read must throw";
  } catch (const TReadableException&) {
  }
  EXPECT_EQ(file.ByteOrder(), TFile::kNativeByteOrder);
  EXPECT_TRUE(file.IsOpen());  // the owner closes the file
}

TEST_F(FileTest, WritesAreByteExactInEitherOrderAndLeaveTheCallersData) {
  // Runs the same values through both orders; opening for writing empties w.bin, so the second
  // round starts afresh.
  for (const int order : {TFile::kNativeByteOrder, TFile::kBigEndianByteOrder}) {
    const bool big = order == TFile::kBigEndianByteOrder;
    int16_t shorts[2] = {0x0102, 0x0304};
    int32_t ints[1] = {0x05060708};
    int64_t longs[1] = {0x1112131415161718};
    // Each triple is stored lowest byte first: the native file takes A1 A2 A3 as it is, the
    // big-endian one gets A3 A2 A1.
    const uint8_t triples[6] = {0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3};
    {
      TFile file(mSandbox.Path("w.bin"));
      ASSERT_TRUE(file.Open(TFile::kModeWrite));
      file.SetByteOrder(order);
      file.WriteByte(0xEE);
      file.WriteInt16(0x0A0B);
      file.WriteInt32(0x0C0D0E0F);
      file.WriteInt16Array(shorts, 2);
      file.WriteInt32Array(ints, 1);
      file.WriteInt64Array(longs, 1);
      file.WriteInt24Array(triples, 2);
    }
    // 29 bytes in the order of the calls: 1 + 2 + 4 for the single values, then 4 + 4 + 8 + 6 for
    // the arrays. Nothing is inserted for alignment, and bytes are reversed within an element,
    // never across the array.
    const TBytes expected =
        big ? TBytes{0xEE, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                     0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0xA3, 0xA2, 0xA1, 0xB3, 0xB2, 0xB1}
            : TBytes{0xEE, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x0C, 0x02, 0x01, 0x04, 0x03, 0x08, 0x07, 0x06, 0x05,
                     0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0xA1, 0xA2, 0xA3, 0xB1, 0xB2, 0xB3};
    EXPECT_EQ(mSandbox.ReadBytes("w.bin"), expected) << order;
    // Catches a writer that swaps the bytes inside the caller's array: the big-endian round would
    // leave 0x0201 here.
    EXPECT_EQ(shorts[0], 0x0102);
    EXPECT_EQ(ints[0], 0x05060708);
    EXPECT_EQ(longs[0], 0x1112131415161718);

    TFile file(mSandbox.Path("w.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    file.SetByteOrder(order);
    uint8_t byte = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    int16_t shortsBack[2] = {};
    int32_t intsBack[1] = {};
    int64_t longsBack[1] = {};
    uint8_t triplesBack[6] = {};
    file.ReadByte(byte);
    file.ReadInt16(shortValue);
    file.ReadInt32(intValue);
    file.ReadInt16Array(shortsBack, 2);
    file.ReadInt32Array(intsBack, 1);
    file.ReadInt64Array(longsBack, 1);
    file.ReadInt24Array(triplesBack, 2);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(shortValue, 0x0A0B);
    EXPECT_EQ(intValue, 0x0C0D0E0F);
    EXPECT_EQ(shortsBack[1], 0x0304);
    EXPECT_EQ(intsBack[0], 0x05060708);
    EXPECT_EQ(longsBack[0], 0x1112131415161718);
    EXPECT_EQ(TBytes(triplesBack, triplesBack + 6), TBytes(triples, triples + 6));
  }
}

TEST_F(FileTest, EveryShortReadThrowsTheReadableText) {
  // Three bytes are too few for each read in the table, which asks for at least four, yet enough
  // that it could start. A partial read must therefore throw as well, not only one at the very
  // end.
  mSandbox.WriteBytes("three.bin", {1, 2, 3});
  TFile file(mSandbox.Path("three.bin"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  struct TRead {
    const char* mName;
    std::function<void()> mAction;
  };
  int16_t shorts[2];
  int32_t ints[1];
  int64_t longs[1];
  uint8_t bytes[8];
  float real = 0;
  uint32_t unsignedValue = 0;
  int32_t value = 0;
  const TRead reads[] = {
      {"ReadExactly", [&] { file.ReadExactly(bytes, 4); }},
      {"ReadInt32", [&] { file.ReadInt32(value); }},
      {"ReadUInt32", [&] { file.ReadUInt32(unsignedValue); }},
      {"ReadFloat", [&] { file.ReadFloat(real); }},
      {"ReadInt16Array", [&] { file.ReadInt16Array(shorts, 2); }},
      {"ReadInt24Array", [&] { file.ReadInt24Array(bytes, 2); }},
      {"ReadInt32Array", [&] { file.ReadInt32Array(ints, 1); }},
      {"ReadInt64Array", [&] { file.ReadInt64Array(longs, 1); }},
  };
  for (const TRead& read : reads) {
    // Back to the start before each read, wherever the failed one before it stopped; otherwise
    // later entries would only test reading at the end.
    ASSERT_TRUE(file.Skip(-file.Position()));
    EXPECT_EQ(ExceptionText(read.mAction), kEndOfFile) << read.mName;
  }
  // At the end even one byte is too many; a closed file reads nothing either.
  uint8_t byte = 0;
  EXPECT_EQ(ExceptionText([&] { file.ReadByte(byte); }), kEndOfFile);
  file.Close();
  EXPECT_EQ(ExceptionText([&] { file.ReadByte(byte); }), kEndOfFile);
}

TEST_F(FileTest, WritesToAClosedOrFullFileThrowTheReadableText) {
  TFile closed(mSandbox.Path("closed.bin"));
  const char* const kWriteFailed =
      "File I/O error: Please make sure that there is enough space available on the device!";
  EXPECT_EQ(ExceptionText([&] { closed.WriteInt32(1); }), kWriteFailed);
  {
    // A disk that is full from the first byte on.
    const TFileSizeLimit diskFull(0);
    // A small write waits in the stream's buffer; the disk refuses it when it is flushed.
    TFile full(mSandbox.Path("full.bin"));
    // Opening still succeeds because an empty file needs no space; the refusal comes only with the
    // data.
    ASSERT_TRUE(full.Open(TFile::kModeWrite));
    full.WriteInt32(5);
    EXPECT_EQ(ExceptionText([&] { full.Flush(); }),
              "Failed to flush the file to disk. Probably the disk is full.");
    // A write larger than the buffer reaches the disk at once.
    TFile again(mSandbox.Path("again.bin"));
    ASSERT_TRUE(again.Open(TFile::kModeWrite));
    // 100000 values of four bytes make 400000 bytes, far more than the buffer is expected to hold,
    // so the write itself fails and not a later flush.
    std::vector<int32_t> values(100000, 5);
    EXPECT_EQ(ExceptionText([&] { again.WriteInt32Array(values.data(), values.size()); }), kWriteFailed);
  }
}

// A FIFO, a device or a socket named like a user's file is refused at once in every mode: a
// FIFO without a writer would hold the reading thread for ever.
TEST_F(FileTest, OnlyRegularFilesOpen) {
  // The .wav ending shows that the kind of file decides, not its name.
  const std::string fifo = Utf8(mSandbox.Path("pipe.wav"));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = Utf8(mSandbox.Path("link.wav"));
  // The link leads to the pipe, so it must be judged by its target and refused in the same way.
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  const TFileLogRecorder log;
  for (const char* path : {fifo.c_str(), link.c_str(), "/dev/null"}) {
    for (const int mode : {TFile::kModeRead, TFile::kModeWrite, TFile::kModeUpdate, TFile::kModeAppend}) {
      SCOPED_TRACE(std::string(path) + " mode " + std::to_string(mode));
      TFile file{TString(path)};
      EXPECT_FALSE(file.Open(mode));
      EXPECT_FALSE(file.IsOpen());
    }
    // The query must agree with what Open did, and it must return without waiting for a writer at
    // the pipe.
    EXPECT_TRUE(IsSpecialFile(TString(path)));
  }
  ASSERT_FALSE(log.Lines().empty());
  // The pipe opened for reading is the first case of the loops, so the first log line has to name
  // it.
  EXPECT_EQ(log.Lines().front(), "File: " + Utf8(NoRegularFileText(TString(fifo.c_str()))));
  EXPECT_EQ(Utf8(NoRegularFileText(TString(fifo.c_str()))),
            "'" + fifo + "' is no regular file (a pipe, a device or a socket) and is not opened.");
  // A regular file, also through a link, opens as before; a folder and a missing path are no
  // special files.
  TFile plain(mSandbox.Path("plain.bin"));
  ASSERT_TRUE(plain.Open(TFile::kModeWrite));
  plain.WriteInt32(7);
  plain.Close();
  const std::string plainLink = Utf8(mSandbox.Path("plain-link.bin"));
  ASSERT_EQ(::symlink(Utf8(mSandbox.Path("plain.bin")).c_str(), plainLink.c_str()), 0);
  TFile linked{TString(plainLink.c_str())};
  ASSERT_TRUE(linked.Open(TFile::kModeRead));
  int32_t value = 0;
  linked.ReadInt32(value);
  EXPECT_EQ(value, 7);
  EXPECT_FALSE(IsSpecialFile(mSandbox.Path("plain.bin")));
  // The empty relative path names the sandbox folder itself.
  EXPECT_FALSE(IsSpecialFile(mSandbox.Path("")));
  EXPECT_FALSE(IsSpecialFile(mSandbox.Path("missing.bin")));
}

// A file made new is never written through what sits at its name: an existing file, a link to
// one (its target stays as it was) and a link to nothing all refuse it; a free name is created.
TEST_F(FileTest, AFileMadeNewRefusesEveryExistingNameAndFollowsNoLink) {
  mSandbox.WriteText("target.txt", "keep me");
  mSandbox.WriteText("existing.bin", "old");
  const std::string target = Utf8(mSandbox.Path("target.txt"));
  ASSERT_EQ(::symlink(target.c_str(), Utf8(mSandbox.Path("link.bin")).c_str()), 0);
  // The link's target does not exist. An open that followed the link would create nowhere.bin,
  // which is checked for below.
  ASSERT_EQ(::symlink(Utf8(mSandbox.Path("nowhere.bin")).c_str(), Utf8(mSandbox.Path("dangling.bin")).c_str()), 0);
  for (const char* name : {"existing.bin", "link.bin", "dangling.bin"}) {
    SCOPED_TRACE(name);
    TFile file(mSandbox.Path(name));
    EXPECT_FALSE(file.CreateNew());
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(mSandbox.ReadBytes("target.txt"), TBytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  EXPECT_EQ(mSandbox.ReadBytes("existing.bin"), TBytes({'o', 'l', 'd'}));
  EXPECT_FALSE(mSandbox.Exists("nowhere.bin"));

  TFile fresh(mSandbox.Path("fresh.bin"));
  ASSERT_TRUE(fresh.CreateNew());
  // CreateNew takes no mode; a file made by it counts as opened for writing.
  EXPECT_EQ(fresh.Mode(), TFile::kModeWrite);
  fresh.WriteByte('A');
  fresh.Close();
  EXPECT_EQ(mSandbox.ReadBytes("fresh.bin"), TBytes({'A'}));
}

TEST_F(FileTest, BlocksAndTextsRoundTrip) {
  // In UTF-8 the last three symbols take 2, 3 and 4 bytes, so with "Kick" and three spaces the
  // text has 16 bytes. A count of characters would differ from the count of bytes.
  const TString text(u"Kick \u00e9 \u20ac \U0001F941");
  {
    TFile file(mSandbox.Path("blocks.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeWrite));
    file.SetByteOrder(TFile::kBigEndianByteOrder);
    file.WriteBlock(TBytes({9, 8, 7}));
    // An empty block still writes its four-byte count of zero; without it the reader would take
    // the next count for this block.
    file.WriteBlock(TBytes());
    file.WriteUtf8String(text);
  }
  const TBytes written = mSandbox.ReadBytes("blocks.bin");
  // Stops the test if the file is too short, since the next line forms an iterator 11 bytes in.
  ASSERT_GE(written.size(), 11u);
  EXPECT_EQ(TBytes(written.begin(), written.begin() + 11), TBytes({0, 0, 0, 3, 9, 8, 7, 0, 0, 0, 0}));
  const std::string utf8 = text.ToStdString(TString::kEncodingUtf8);
  // The 15 bytes are 4 + 3 for the first block, 4 for the empty one and 4 for the count of the
  // text.
  EXPECT_EQ(written.size(), 15u + utf8.size());
  EXPECT_EQ(std::string(written.begin() + 15, written.end()), utf8);

  TFile file(mSandbox.Path("blocks.bin"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  file.SetByteOrder(TFile::kBigEndianByteOrder);
  TBytes block;
  file.ReadBlock(block);
  EXPECT_EQ(block, TBytes({9, 8, 7}));
  // Reads into the vector that still holds three bytes, so a count of zero must empty it and not
  // merely add nothing.
  file.ReadBlock(block);
  EXPECT_TRUE(block.empty());
  TString back;
  file.ReadText(back, TString::kEncodingUtf8);
  EXPECT_EQ(back, text);
}

TEST_F(FileTest, ADamagedBlockCountFailsReadablyWithoutSizingTheBuffer) {
  const std::vector<TBytes> damaged = {
      {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},  // negative
      {0x7F, 0xFF, 0xFF, 0xFF, 1, 2},  // 2 GiB in a six-byte file
      {0x00, 0x00, 0x00, 0x03, 1, 2},  // one byte more than the file holds
  };
  // Each entry is a big-endian count followed by two bytes. The count must be compared with what
  // is left in the file before memory is reserved: the last entry claims 3 with 2 left.
  for (const TBytes& bytes : damaged) {
    mSandbox.WriteBytes("damaged.bin", bytes);
    TFile file(mSandbox.Path("damaged.bin"));
    ASSERT_TRUE(file.Open(TFile::kModeRead));
    file.SetByteOrder(TFile::kBigEndianByteOrder);
    TBytes block;
    EXPECT_EQ(ExceptionText([&] { file.ReadBlock(block); }), kEndOfFile);
    // A new vector has no capacity, so zero here shows that the damaged count never reached an
    // allocation.
    EXPECT_EQ(block.capacity(), 0u);
    // Returns to the count, so that ReadText meets the same damage as ReadBlock.
    ASSERT_TRUE(file.Skip(-file.Position()));
    TString text(u"unchanged");
    EXPECT_EQ(ExceptionText([&] { file.ReadText(text, TString::kEncodingUtf8); }), kEndOfFile);
    // On failure the caller's text keeps its old value.
    EXPECT_EQ(text, TString(u"unchanged"));
  }
}

// ---- text files

TBytes Utf16(const std::u16string& text, bool bigEndian) {
  TBytes bytes;
  for (char16_t unit : text) {
    const uint8_t high = static_cast<uint8_t>(unit >> 8);
    const uint8_t low = static_cast<uint8_t>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

TBytes Utf32(const std::u32string& text, bool bigEndian) {
  TBytes bytes;
  for (char32_t code : text) {
    // Built highest byte first and reversed for little-endian: U+1F941 is 00 01 F9 41, reversed 41
    // F9 01 00.
    uint8_t b[4] = {static_cast<uint8_t>(code >> 24), static_cast<uint8_t>(code >> 16),
                    static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
    if (!bigEndian) {
      std::reverse(b, b + 4);
    }
    bytes.insert(bytes.end(), b, b + 4);
  }
  return bytes;
}

// Takes the first part by value, so the mark in the caller's table stays unchanged for its next
// use.
TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> ReadLinesOf(const TSandbox& sandbox, const TBytes& bytes, const char16_t* encoding) {
  sandbox.WriteBytes("lines.txt", bytes);
  TFile file(sandbox.Path("lines.txt"));
  // An ASSERT is not possible in a function that returns a value, so a failed open is recorded and
  // the function goes on.
  EXPECT_TRUE(file.Open(TFile::kModeRead));
  // Starts with a line already in place, so ReadLines must replace the contents and not append to
  // them.
  TStringDeque lines{u"stale"};
  file.ReadLines(lines, TString(encoding));
  std::vector<std::string> result;
  for (const TString& line : lines) {
    result.push_back(Utf8(line));
  }
  return result;
}

using TLines = std::vector<std::string>;

TEST_F(FileTest, LineBreaksAndByteOrderMarks) {
  struct TCase {
    const char* mName;
    TBytes mBytes;
    const char16_t* mEncoding;
    TLines mLines;
  };
  // A break ends a line and does not open another: "a", CR LF, CR LF, "b", LF gives three lines,
  // not four. In the invalid UTF-8 case C3 needs a continuation byte and 28 is none, so only C3
  // becomes '?' and the "(" survives. In the UTF-16 case the lone third byte is half a unit and
  // becomes one '?'.
  const TCase cases[] = {
      {"CR LF, CR LF", {'a', '\r', '\n', '\r', '\n', 'b', '\n'}, u"", {"a", "", "b"}},
      {"lone CR", {'a', '\r', 'b'}, u"", {"a", "b"}},
      {"LF CR is two breaks", {'a', '\n', '\r', 'b'}, u"", {"a", "", "b"}},
      {"empty file", {}, u"auto", {}},
      {"a mark needs one byte after it", {0xEF, 0xBB, 0xBF}, u"auto", {"\xEF\xBB\xBF"}},
      {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'x'}, u"auto", {"x"}},
      {"UTF-16LE mark", {0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x42, 0x00}, u"auto", {"A", "B"}},
      {"the mark wins over the name",
       {0xFF, 0xFE, 0x41, 0x00, 0x0D, 0x00, 0x0A, 0x00, 0x42, 0x00},
       u"UTF-8",
       {"A", "B"}},
      {"auto: first high byte leads UTF-8", {'c', 'a', 'f', 0xC3, 0xA9}, u"auto", {"caf\xC3\xA9"}},
      {"auto: E9 leads a three-byte sequence", {'x', 0xE9, 0xBE, 0x8D}, u"auto", {"x\xE9\xBE\x8D"}},
      // The system code page is UTF-8 here: a byte that leads nothing becomes U+FFFD.
      {"auto: A9 is no lead byte", {'x', 0xA9}, u"auto", {"x\xEF\xBF\xBD"}},
      {"Latin-1 by name", {'c', 'a', 'f', 0xE9, '\n', 0xA9}, u"ISO-8859-1", {"caf\xC3\xA9", "\xC2\xA9"}},
      {"an invalid byte becomes '?'", {'a', 0xC3, 0x28, 'b'}, u"utf-8", {"a?(b"}},
      {"a cut-off sequence becomes '?'", {'A', 0x00, 0x42}, u"UTF-16LE", {"A?"}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ReadLinesOf(mSandbox, c.mBytes, c.mEncoding), c.mLines) << c.mName;
  }
}

// Lines with characters of every plane, in each Unicode encoding, with and without a mark.
TEST_F(FileTest, UnicodeTextFilesReadBackExactly) {
  // The breaks are mixed on purpose, CR LF and then LF, and the last line has none, yet it must
  // still be returned.
  const std::u16string text16 = u"Pad \u00e9\r\n\u20ac 2\nDrum \U0001F941";
  const std::u32string text32 = U"Pad \u00e9\r\n\u20ac 2\nDrum \U0001F941";
  const TLines expected = {"Pad \xC3\xA9", "\xE2\x82\xAC 2", "Drum \xF0\x9F\xA5\x81"};
  const std::string utf8 = "Pad \xC3\xA9\r\n\xE2\x82\xAC 2\nDrum \xF0\x9F\xA5\x81";
  struct TCase {
    const char16_t* mEncoding;
    TBytes mMark;
    TBytes mBody;
  };
  // The UTF-32LE mark begins with FF FE, which is the whole UTF-16LE mark. Detection has to try
  // the longer one first, or the UTF-32 file would be read as UTF-16.
  const TCase cases[] = {
      {u"UTF-8", {0xEF, 0xBB, 0xBF}, TBytes(utf8.begin(), utf8.end())},
      {u"UTF-16LE", {0xFF, 0xFE}, Utf16(text16, false)},
      {u"UTF-16BE", {0xFE, 0xFF}, Utf16(text16, true)},
      {u"UTF-32LE", {0xFF, 0xFE, 0x00, 0x00}, Utf32(text32, false)},
      {u"UTF-32BE", {0x00, 0x00, 0xFE, 0xFF}, Utf32(text32, true)},
  };
  for (const TCase& c : cases) {
    const std::string name = Utf8(TString(c.mEncoding));
    EXPECT_EQ(ReadLinesOf(mSandbox, Concat(c.mMark, c.mBody), u"auto"), expected)
        << name << " with mark, auto";
    // Naming the encoding must not turn the mark into a character at the start of the first line.
    EXPECT_EQ(ReadLinesOf(mSandbox, Concat(c.mMark, c.mBody), c.mEncoding), expected) << name << " with mark";
    EXPECT_EQ(ReadLinesOf(mSandbox, c.mBody, c.mEncoding), expected) << name << " without mark";
  }
}

TEST_F(FileTest, WrittenLinesAreByteExactInEveryEncoding) {
  // The last line is empty and still gets its own ending, so the output finishes with two breaks
  // in a row.
  const TStringDeque lines{u"x", u"\u00e9\U0001F941", u""};
  struct TCase {
    const char16_t* mEncoding;
    TBytes mExpected;
  };
  const std::u16string text16 = u"x\r\n\u00e9\U0001F941\r\n\r\n";
  const std::u32string text32 = U"x\r\n\u00e9\U0001F941\r\n\r\n";
  const std::string utf8 = "x\r\n\xC3\xA9\xF0\x9F\xA5\x81\r\n\r\n";
  // No encoding writes a mark, and an empty name means UTF-8. Latin-1 has no U+1F941: the expected
  // four '?' match the four bytes of its UTF-8 form, while U+00E9 fits and becomes E9.
  const TCase cases[] = {
      {u"", TBytes(utf8.begin(), utf8.end())},
      {u"UTF-8", TBytes(utf8.begin(), utf8.end())},
      {u"UTF-16LE", Utf16(text16, false)},
      {u"UTF-16BE", Utf16(text16, true)},
      {u"UTF-32LE", Utf32(text32, false)},
      {u"UTF-32BE", Utf32(text32, true)},
      {u"ISO-8859-1", {'x', '\r', '\n', 0xE9, '?', '?', '?', '?', '\r', '\n', '\r', '\n'}},
  };
  for (const TCase& c : cases) {
    const std::string name = Utf8(TString(c.mEncoding));
    {
      TFile file(mSandbox.Path("out.txt"));
      ASSERT_TRUE(file.Open(TFile::kModeWrite));
      file.WriteLines(lines, TString(c.mEncoding), TString(u"\r\n"));
    }
    EXPECT_EQ(mSandbox.ReadBytes("out.txt"), c.mExpected) << name;
    // Only encodings that can hold the text are read back, since Latin-1 has lost a character.
    // rfind with position 0 tests for the prefix "UTF"; the second condition admits the empty
    // name.
    if (Utf8(TString(c.mEncoding)).rfind("UTF", 0) == 0 || c.mEncoding[0] == 0) {
      TFile file(mSandbox.Path("out.txt"));
      ASSERT_TRUE(file.Open(TFile::kModeRead));
      TStringDeque back;
      file.ReadLines(back, TString(c.mEncoding));
      EXPECT_TRUE(StringDequesEqual(back, lines)) << name;
    }
  }
}

TEST_F(FileTest, TheSimplestWriteAndTheLineEndInAscii) {
  {
    TFile file(mSandbox.Path("xy.txt"));
    ASSERT_TRUE(file.Open(TFile::kModeWrite));
    file.WriteLines(TStringDeque{u"x", u"y"}, TString(), TString(u"\r\n"));
  }
  EXPECT_EQ(mSandbox.ReadBytes("xy.txt"), TBytes({0x78, 0x0D, 0x0A, 0x79, 0x0D, 0x0A}));
  {
    TFile file(mSandbox.Path("xy.txt"));
    ASSERT_TRUE(file.Open(TFile::kModeWrite));
    // The ending is written as ASCII whatever the encoding of the lines: U+00B6 becomes a single
    // '?', although UTF-8 could hold it.
    file.WriteLines(TStringDeque{u"x"}, TString(u"UTF-8"), TString(u"\u00b6\n"));
  }
  EXPECT_EQ(mSandbox.ReadBytes("xy.txt"), TBytes({'x', '?', '\n'}));
}

TEST_F(FileTest, UnknownEncodingsThrowTheConvertersText) {
  mSandbox.WriteText("t.txt", "abc");
  TFile file(mSandbox.Path("t.txt"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  TStringDeque lines;
  // Reading converts from the named encoding to UTF-8 and writing the other way, so the two names
  // change places between the messages.
  EXPECT_EQ(ExceptionText([&] { file.ReadLines(lines, TString(u"NO-SUCH-SET")); }),
            "Unable to convert a string from encoding 'NO-SUCH-SET' to 'UTF-8'");
  TFile out(mSandbox.Path("u.txt"));
  ASSERT_TRUE(out.Open(TFile::kModeWrite));
  EXPECT_EQ(
      ExceptionText([&] { out.WriteLines(TStringDeque{u"a"}, TString(u"NO-SUCH-SET"), TString(u"\n")); }),
      "Unable to convert a string from encoding 'UTF-8' to 'NO-SUCH-SET'");
  // The exception does not close the file; that stays with its owner.
  EXPECT_TRUE(out.IsOpen());
}

TEST_F(FileTest, ReadingLinesFromTheMiddleIsAShortRead) {
  mSandbox.WriteText("mid.txt", "one\ntwo\n");
  TFile file(mSandbox.Path("mid.txt"));
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  // Leaves "e", a break and "two" ahead. ReadLines must report the end of the file instead of
  // returning this remainder, so callers have to start it at the beginning.
  ASSERT_TRUE(file.Skip(2));
  TStringDeque lines;
  EXPECT_EQ(ExceptionText([&] { file.ReadLines(lines, TString(u"auto")); }), kEndOfFile);
}

TEST_F(FileTest, SeekMovesToAbsolutePositionsAndTruncateCutsTheFile) {
  TFile file(mSandbox.Path("seek.bin"));
  // While the file is closed there is no position to move and nothing to cut, so both calls report
  // failure without throwing.
  EXPECT_FALSE(file.Seek(0));
  EXPECT_FALSE(file.Truncate(0));
  ASSERT_TRUE(file.Open(TFile::kModeWrite));
  file.WriteExactly("0123456789", 10);
  ASSERT_TRUE(file.Seek(4));
  EXPECT_EQ(file.Position(), 4);
  // Overwrites '4' and '5' in place and moves the position from 4 to 6; the length stays 10.
  file.WriteExactly("ab", 2);
  EXPECT_FALSE(file.Seek(-1));
  // A refused seek leaves the position where it was.
  EXPECT_EQ(file.Position(), 6);
  // Cuts off '8' and '9'. The position 6 lies before the cut and must not move.
  ASSERT_TRUE(file.Truncate(8));
  EXPECT_EQ(file.Size(), 8u);
  EXPECT_EQ(file.Position(), 6);
  file.Close();
  EXPECT_EQ(mSandbox.ReadBytes("seek.bin"), TBytes({'0', '1', '2', '3', 'a', 'b', '6', '7'}));
}

}  // namespace
