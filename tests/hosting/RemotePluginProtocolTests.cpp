/*
 * Checks the byte layout of the blocks exchanged with a remote plugin server, along with the
 * server's command line and the rule for which files it may name. Most tests write through the
 * protocol functions, compare raw bytes at fixed offsets, then read back through the matching
 * reader. Doing both matters: a writer and a reader that shared the same wrong offset would still
 * agree with each other. The literal offsets therefore pin the layout, and a change to a field's
 * size or place has to show up here. The tests share no state; each builds its own block, and the
 * last one uses a temporary folder.
 */
#include "hosting/remote/RemotePluginProtocol.h"

#include "model/devices/AudioPlugin.h"
#include "player/HostTimeInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace RemotePluginProtocol;

namespace {

// Gives the text as a std::u16string, so that the expectations compare contents.
std::u16string RpptChars(const TString& text) { return text.Chars(); }

// A zeroed block of the main channel's size.
struct TMainBlock {
  // Starting from zeros means a byte that no writer touched reads as 0, which the checks of unset
  // fields rely on.
  std::vector<uint8_t> mBytes = std::vector<uint8_t>(kMainChannelSize, 0);
  // The view refers to mBytes without owning it, so writes made through it show up in the raw
  // accessors below. It must not outlive this block.
  TRemoteBlock View() { return TRemoteBlock(mBytes.data(), static_cast<int64_t>(mBytes.size())); }
  // Copies the bytes instead of casting the pointer, so any offset works whatever its alignment,
  // and the result does not depend on TRemoteBlock's own accessors.
  int32_t Int32At(size_t offset) const {
    int32_t value;
    std::memcpy(&value, mBytes.data() + offset, 4);
    return value;
  }
  double DoubleAt(size_t offset) const {
    double value;
    std::memcpy(&value, mBytes.data() + offset, 8);
    return value;
  }
  std::u16string TextAt(size_t offset) const {
    std::u16string text;
    // Stops at the first unit whose two bytes are both zero. There is no other bound, so a zero
    // unit must follow the text within the block. Units are put together low byte first.
    for (size_t i = offset; mBytes[i] || mBytes[i + 1]; i += 2) {
      text.push_back(static_cast<char16_t>(mBytes[i] | (mBytes[i + 1] << 8)));
    }
    return text;
  }
};

TEST(RemotePluginProtocolTest, TheCreateRequestLiesAtItsOffsets) {
  TMainBlock block;
  BeginRequest(block.View(), ERequest::kCreateInstance, 3);
  TCreateRequest create;
  create.mPluginType = 2;
  create.mPath = u"/plug ins/a.vst3";
  create.mSubIdentifier = u"";
  create.mForUse = false;
  create.mSampleRate = 48000;
  create.mBlockSize = 512;
  create.mAutoSuspend = true;
  WriteCreateRequest(block.View(), create);

  EXPECT_EQ(block.Int32At(0), 17);
  EXPECT_EQ(block.Int32At(4), 3);
  EXPECT_EQ(block.Int32At(8), 2);
  // A text field takes 2048 bytes, so the path at 12 is followed by the next text at 2060 and that
  // one by the integer at 4108.
  EXPECT_EQ(block.TextAt(12), u"/plug ins/a.vst3");
  EXPECT_EQ(block.mBytes[2060], 0);  // an empty identifier is an empty field
  EXPECT_EQ(block.Int32At(4108), 0);
  EXPECT_EQ(block.Int32At(4112), 48000);
  EXPECT_EQ(block.Int32At(4116), 512);
  EXPECT_EQ(block.mBytes[4120], 0);
  EXPECT_EQ(block.mBytes[4121], 1);
  EXPECT_EQ(block.mBytes[4122], 0);

  const TCreateRequest read = ReadCreateRequest(block.View());
  EXPECT_EQ(RpptChars(read.mPath), u"/plug ins/a.vst3");
  EXPECT_EQ(read.mSampleRate, 48000);
  EXPECT_FALSE(read.mForUse);
}

TEST(RemotePluginProtocolTest, TheCreateReplyLiesAtItsOffsetsAndReadsBack) {
  TMainBlock block;
  TCreateReply reply;
  reply.mExists = true;
  reply.mName = u"Name";
  reply.mDisplayName = u"Maker: Name";
  reply.mProductName = u"Product";
  reply.mIsSynth = true;
  reply.mReceivesMidi = true;
  reply.mParameterCount = 12;
  reply.mProgramCount = 7;
  reply.mHasEditor = true;
  reply.mMultiProcessors = true;
  WriteCreateReply(block.View(), reply);

  // The flags are single bytes, checked one by one because neighbours that swapped places would
  // otherwise go unnoticed. The reply starts at 4124, behind the last request byte checked above
  // (4122), so both fit in one block.
  const struct {
    size_t mOffset;
    int mByte;
  } bytes[] = {{4124, 1}, {12318, 1}, {12319, 0}, {12320, 0}, {12321, 0}, {12322, 1},
               {12332, 0}, {12333, 0}, {12334, 1}, {12335, 0}, {12336, 1}};
  for (const auto& expected : bytes) {
    EXPECT_EQ(block.mBytes[expected.mOffset], expected.mByte) << "offset " << expected.mOffset;
  }
  EXPECT_EQ(block.TextAt(4126), u"Name");
  EXPECT_EQ(block.TextAt(6174), u"Maker: Name");
  EXPECT_EQ(block.TextAt(8222), u"Product");
  // The fourth text was never set and must be an empty field. It still takes its full 2048 bytes:
  // 10270 + 2048 = 12318, the first flag after the texts.
  EXPECT_EQ(block.TextAt(10270), u"");
  EXPECT_EQ(block.Int32At(12324), 12);
  EXPECT_EQ(block.Int32At(12328), 7);

  const TCreateReply read = ReadCreateReply(block.View());
  EXPECT_TRUE(read.mExists);
  EXPECT_EQ(RpptChars(read.mDisplayName), u"Maker: Name");
  EXPECT_EQ(read.mParameterCount, 12);
  EXPECT_TRUE(read.mHasEditor);
}

TEST(RemotePluginProtocolTest, TextsAreCutAt1022UnitsWithoutSplittingAPair) {
  TMainBlock block;
  std::u16string longText(1500, u'x');
  block.View().SetText(8, TString(longText.c_str()));
  // The field has room for 1024 units, but the writer stops at 1022, so a zero unit always follows
  // the text.
  EXPECT_EQ(block.View().Text(8).Length(), 1022);
  EXPECT_EQ(block.mBytes[8 + 2 * 1022], 0);

  std::u16string paired(1021, u'y');
  paired += u"\U0001F600z";  // the pair would take units 1022 and 1023
  block.View().SetText(8, TString(paired.c_str()));
  // Cutting at 1022 would keep only the first half of the pair, so the whole pair is dropped and
  // the 1021 units before it remain.
  EXPECT_EQ(block.View().Text(8).Length(), 1021);

  // A field without a NUL is read only up to its end.
  std::memset(block.mBytes.data() + 8, 'a', kTextFieldBytes);
  // Different bytes right behind the field: a reader that ran on would return more than 1024
  // units.
  std::memset(block.mBytes.data() + 8 + kTextFieldBytes, 'b', 16);
  EXPECT_EQ(block.View().Text(8).Length(), 1024);
}

TEST(RemotePluginProtocolTest, ReadsOutsideTheBlockAnswerEmptyValues) {
  // With every byte 0xFF, a zero or empty answer can only come from the bounds check and not from
  // the contents.
  std::vector<uint8_t> small(64, 0xFF);
  const TRemoteBlock block(small.data(), 64);
  // Four bytes from 62 would end at 66, past the 64 available. A value that lies only partly
  // inside counts as outside.
  EXPECT_EQ(block.Int32(62), 0);
  EXPECT_EQ(block.Int32(-4), 0);
  EXPECT_EQ(block.Double(60), 0.0);
  EXPECT_TRUE(block.Text(64).IsEmpty());
  // 64 - 32 leaves 32 bytes, which is 16 units. Unlike numbers, a text is shortened to what is
  // there.
  EXPECT_EQ(block.Text(32).Length(), 16);  // what of the field lies inside
  block.SetInt32(62, 0);                   // nothing written
  EXPECT_EQ(small[62], 0xFF);
  // A reply of a block that ends early is the empty reply, not a read past the end.
  const TCreateReply reply = ReadCreateReply(block);
  EXPECT_FALSE(reply.mExists);
  const TParameterDescription description = ReadParameterDescription(block);
  EXPECT_TRUE(description.mValueNames.empty());
  EXPECT_EQ(AudioInputSlot(block, 0), nullptr);
}

TEST(RemotePluginProtocolTest, ParameterValueNamesFillUpWithQuestionMarks) {
  const struct {
    const char* mCase;
    std::u16string mList;  // units from offset 4118
    int mAnnounced;
    std::vector<std::u16string> mExpected;
  } cases[] = {
      {"one of three", std::u16string(u"Soft\0\0", 6), 3, {u"Soft", u"???", u"???"}},
      {"empty names are skipped", std::u16string(u"A\0\0B\0\0", 7), 2, {u"A", u"???"}},
      {"all given", std::u16string(u"A\0B\0C\0\0", 7), 3, {u"A", u"B", u"C"}},
      {"more than announced", std::u16string(u"A\0B\0C\0\0", 7), 1, {u"A"}},
      {"none", std::u16string(u"\0\0", 2), 0, {}},
  };
  for (const auto& test : cases) {
    TMainBlock block;
    block.View().SetUInt16(4116, static_cast<uint16_t>(test.mAnnounced));
    std::memcpy(block.mBytes.data() + 4118, test.mList.data(), test.mList.size() * 2);
    // This flag lies behind the whole name area, at 4118 + 131070, so its place does not move with
    // the length of the list.
    block.View().SetBool(135188, true);
    const TParameterDescription description = ReadParameterDescription(block.View());
    std::vector<std::u16string> names;
    for (const TString& name : description.mValueNames) {
      names.push_back(name.Chars());
    }
    EXPECT_EQ(names, test.mExpected) << test.mCase;
    EXPECT_TRUE(description.mAutomatable);
  }

  // Written by the server's end: the same layout.
  TMainBlock block;
  TParameterDescription description;
  description.mName = u"Mode";
  description.mUnitLabel = u"dB";
  description.mDefaultValue = 0.25f;
  description.mList = true;
  description.mValueNames = {TString(u"Soft"), TString(u"Hard")};
  description.mAutomatable = false;
  WriteParameterDescription(block.View(), description);
  EXPECT_EQ(block.TextAt(12), u"Mode");
  EXPECT_EQ(block.TextAt(2060), u"dB");
  EXPECT_EQ(block.View().Float(4108), 0.25f);
  EXPECT_EQ(block.mBytes[4114], 1);
  EXPECT_EQ(block.View().UInt16(4116), 2);
  EXPECT_EQ(block.TextAt(4118), u"Soft");
  // "Soft" and its NUL take 5 units, or 10 bytes, so the next name starts at 4118 + 10.
  EXPECT_EQ(block.TextAt(4128), u"Hard");
  EXPECT_EQ(block.mBytes[135188], 0);
}

TEST(RemotePluginProtocolTest, TheAudioBlockCarriesTheTransportUnalignedAndAlwaysWhole) {
  // Filled with 0xEE rather than zeros, so that bytes the header writer leaves alone stay
  // recognisable.
  std::vector<uint8_t> bytes(kAudioChannelSize, 0xEE);
  const TRemoteBlock block(bytes.data(), kAudioChannelSize);
  THostTimeInfo info;
  info.mFlags.Store(THostTimeInfo::kTempoValid | THostTimeInfo::kSampleRateValid);
  info.mSampleRate.Store(48000);
  info.mSystemTime.Store(123.5);
  info.mBeatPosition.Store(4.25);
  info.mSamplePosition.Store(96000.0);
  info.mTempo.Store(133.0f);
  info.mSamplesPerLine.Store(777.0);
  info.mSignatureNumerator.Store(7);
  info.mCycleEnd.Store(16.0);
  // 300 frames and 70 inputs are deliberately over the limits; the checks below expect them to be
  // stored as 256 and 64.
  WriteAudioBlockHeader(block, &info, 300, 70, 2);
  double value;
  // The doubles start at offsets such as 28 that are not multiples of 8, so they are copied out
  // and not read through a double pointer.
  std::memcpy(&value, bytes.data() + 28, 8);
  EXPECT_EQ(value, 123.5);
  std::memcpy(&value, bytes.data() + 36, 8);
  EXPECT_EQ(value, 4.25);
  std::memcpy(&value, bytes.data() + 44, 8);
  EXPECT_EQ(value, 96000.0);
  std::memcpy(&value, bytes.data() + 72, 8);
  EXPECT_EQ(value, 777.0);
  EXPECT_EQ(block.Int32(0), 1);
  EXPECT_EQ(block.Int32(20), 48000);
  EXPECT_EQ(block.Float(60), 133.0f);
  EXPECT_EQ(block.Int32(80), 7);
  EXPECT_EQ(block.Double(108), 16.0);
  EXPECT_EQ(AudioBlockFrames(block), 256);
  EXPECT_EQ(AudioBlockInputs(block), 64);
  EXPECT_EQ(AudioBlockOutputs(block), 2);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(AudioInputSlot(block, 1)) - bytes.data(), 128 + 1024);
  // Each slot takes 1024 bytes. Inputs start at 128, and 64 of them end at 128 + 64 * 1024 =
  // 65664, where the outputs begin. Slot 63 is available although only 2 outputs were announced:
  // the limit is the channel's capacity, not the count in the header.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(AudioOutputSlot(block, 63)) - bytes.data(), 65664 + 63 * 1024);
  EXPECT_EQ(AudioOutputSlot(block, 64), nullptr);

  THostTimeInfo read;
  EXPECT_TRUE(ReadTransport(block, read));
  EXPECT_EQ(read.mTempo.Load(), 133.0f);
  EXPECT_EQ(read.mSamplePosition.Load(), 96000.0);

  // Without transport: flags 0, and the 100 bytes are still there (zeroed), and absent.
  WriteAudioBlockHeader(block, nullptr, 16, 0, 2);
  for (int offset = 16; offset < 116; ++offset) {
    ASSERT_EQ(bytes[offset], 0) << offset;
  }
  EXPECT_FALSE(ReadTransport(block, read));
}

TEST(RemotePluginProtocolTest, MidiEventsGoInBatchesOf256InTheirOrder) {
  std::vector<TMidiEvent> events(600);
  for (int i = 0; i < 600; ++i) {
    events[i].mStatus = 0x90;
    events[i].mData1 = static_cast<uint8_t>(i % 128);
    events[i].mData2 = 100;
    events[i].mFrameOffset = i;
  }
  TMainBlock block;
  std::vector<int> counts;
  std::vector<int> offsets;
  for (int start = 0; start < 600;) {
    // The return value is the number of events taken, and the loop advances by it. 600 events go
    // as 256, 256 and 88.
    const int used = WriteMidiBatch(block.View(), events.data() + start, 600 - start);
    counts.push_back(block.Int32At(7176));
    for (const TMidiEvent& event : ReadMidiBatch(block.View())) {
      offsets.push_back(event.mFrameOffset);
    }
    start += used;
  }
  EXPECT_EQ(counts, (std::vector<int>{256, 256, 88}));
  ASSERT_EQ(offsets.size(), 600u);
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(offsets[i], i);
  }
  EXPECT_EQ(block.mBytes[8 + 0], 0x90);
  // The slots run from 8 to the count at 7176, which makes 28 bytes for each of 256 events, with
  // the frame offset 20 bytes into its slot. The block still holds the last batch, whose first
  // event is number 2 * 256 = 512.
  EXPECT_EQ(block.Int32At(8 + 20), 512);  // first slot of the third batch

  // A count outside 1..256 is no batch.
  for (int count : {0, -1, 257}) {
    block.View().SetInt32(7176, count);
    EXPECT_TRUE(ReadMidiBatch(block.View()).empty()) << count;
  }
}

TEST(RemotePluginProtocolTest, TheCommandLineKeepsEachPathOneArgument) {
  const TChannelNames main{TString(u"/tmp/with space/PipeMemory-0"), TString(u"KVN_PipeTrigger-1-0"),
                           TString(u"KVN_PipeWait-1-0")};
  const TChannelNames audio{TString(u"/tmp/with space/PipeMemory-1"), TString(u"KVN_PipeTrigger-1-1"),
                            TString(u"KVN_PipeWait-1-1")};
  const TStringDeque arguments = ServerArguments(4242, main, audio, true);
  std::vector<std::u16string> texts;
  for (const TString& argument : arguments) {
    texts.push_back(argument.Chars());
  }
  // The order is fixed: the number, three names for the main channel, three for the audio channel,
  // then the option and its value as separate arguments. Paths with spaces appear without added
  // quotes.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"4242", u"/tmp/with space/PipeMemory-0", u"KVN_PipeTrigger-1-0",
                                                u"KVN_PipeWait-1-0", u"/tmp/with space/PipeMemory-1",
                                                u"KVN_PipeTrigger-1-1", u"KVN_PipeWait-1-1", u"--dpiawareness",
                                                u"1"}));
}

TEST(RemotePluginProtocolTest, OnlyPlainFilesDirectlyInTheServerFolderAreAccepted) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("lumbo-protocol-" + std::to_string(::getpid()));
  fs::create_directories(root / "server dir");
  fs::create_directories(root / "other");
  std::ofstream(root / "server dir" / "state.tmp") << "x";
  std::ofstream(root / "other" / "victim") << "x";
  // The link itself lies in the server folder but leads to a file outside it.
  fs::create_symlink(root / "other" / "victim", root / "server dir" / "link.tmp");
  const auto text = [](const fs::path& path) { return TString(path.string().c_str(), TString::kEncodingUtf8); };
  const TString folder = text(root / "server dir") + u"/";

  EXPECT_TRUE(IsFileDirectlyInsideFolder(text(root / "server dir" / "state.tmp"), folder));
  EXPECT_FALSE(IsFileDirectlyInsideFolder(text(root / "other" / "victim"), folder));
  // As plain text this path begins with the server folder, so comparing prefixes alone would
  // accept it; the ".." leads out again.
  EXPECT_FALSE(IsFileDirectlyInsideFolder(text(root / "server dir" / ".." / "other" / "victim"), folder));
  EXPECT_FALSE(IsFileDirectlyInsideFolder(text(root / "server dir" / "link.tmp"), folder));
  // The folder itself is refused, since it is not a plain file inside itself.
  EXPECT_FALSE(IsFileDirectlyInsideFolder(text(root / "server dir"), folder));
  EXPECT_FALSE(IsFileDirectlyInsideFolder(TString(u"relative.tmp"), folder));
  EXPECT_FALSE(IsFileDirectlyInsideFolder(TString(), folder));
  // The checks above use EXPECT, so a failed one still lets the test get here and remove its
  // files.
  fs::remove_all(root);
}

}  // namespace
