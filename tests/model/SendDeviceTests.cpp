// The "#Send" device document: its saved members, and reading it from the old binary formats,
// whose chunks the tests write with Python's struct module in both byte orders.

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "model/devices/CrossoverDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/SendDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"
#include "tests/model/LegacyBytesSupport.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The bytes Python's struct.pack writes for the format and values ("<" or ">" first).
std::vector<uint8_t> PythonStructBytes(const std::string& packing) {
  // The packing expression lands inside a double-quoted shell argument, so it may use single
  // quotes for its Python strings but no double quote, which would end the argument early.
  const std::string command =
      "/usr/bin/python3 -c \"import struct, sys; sys.stdout.buffer.write(" + packing + ")\"";
  std::vector<uint8_t> bytes;
  // A pipe that can't be opened leaves the vector empty, and so does an expression Python rejects,
  // since only standard output is read.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<uint8_t, 256> buffer{};
    for (std::size_t count; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
      // fread may fill just part of the buffer, whose rest still holds bytes from the round
      // before, so only the first count bytes are taken.
      bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    pclose(pipe);
  }
  return bytes;
}

class SendDeviceTest : public SongTest {
protected:
  std::unique_ptr<TFile> LegacyFile(const std::vector<uint8_t>& bytes, bool bigEndian) {
    std::unique_ptr<TFile> file = OpenLegacyBytes(TemporaryFolder() + "send.bin", bytes);
    // Only the big-endian order is set; little-endian chunks rely on the order the file opens
    // with.
    if (bigEndian) {
      file->SetByteOrder(TFile::kBigEndianByteOrder);
    }
    return file;
  }
};

TEST_F(SendDeviceTest, OldChunksInBothByteOrdersFillTheOutput) {
  for (const char order : {'<', '>'}) {
    SCOPED_TRACE(order);
    const std::string o(1, order);
    const TPtr<TSendDevice> plain(new TSendDevice());
    // Set against the expected result: the chunk without a name has no mute byte, and the false
    // found after reading shows that the read resets the flag.
    plain->Output(0).mMuteSource = true;
    const std::vector<uint8_t> bytes = PythonStructBytes("struct.pack('" + o + "fi', 1.6, 2)");
    ASSERT_EQ(bytes.size(), 8u);
    plain->ReadLegacyChunk(*LegacyFile(bytes, order == '>'));
    // This layout stores the amount at twice the parameter's scale, so 1.6 becomes 0.8. The named
    // layout below takes its 0.7 unchanged.
    EXPECT_FLOAT_EQ(plain->Output(0).Amount().AudioValue().Value(), 0.8f);
    EXPECT_FLOAT_EQ(plain->Output(0).Receiver().AudioValue().Value(), 2.0f);
    EXPECT_FLOAT_EQ(plain->Output(0).Panning().AudioValue().Value(), 0.5f);
    EXPECT_FALSE(plain->Output(0).mMuteSource.Value());
    EXPECT_FALSE(plain->mApplyPostVolume.Value());

    const TPtr<TSendDevice> second(new TSendDevice());
    // The backslash is escaped twice: the C++ literal leaves two, the shell's double quotes leave
    // one, and Python then reads the zero byte that ends the name. The order sign turns off
    // struct's padding and the space in the format is ignored, so 1 + 4 + 4 + 1 = 10 bytes follow
    // the name: active, amount, receiver, mute.
    const std::vector<uint8_t> named =
        PythonStructBytes("b'SendDevice2\\\\x00' + struct.pack('" + o + "Bfi B', 0, 0.7, 1, 1)");
    second->ReadLegacyChunk(*LegacyFile(named, order == '>'));
    EXPECT_FALSE(second->IsActive());
    EXPECT_FLOAT_EQ(second->Output(0).Amount().AudioValue().Value(), 0.7f);
    EXPECT_FLOAT_EQ(second->Output(0).Receiver().AudioValue().Value(), 1.0f);
    EXPECT_TRUE(second->Output(0).mMuteSource.Value());
  }
}

TEST_F(SendDeviceTest, ACutChunkThrowsAndKeepsTheParametersButAnAppliedActiveByte) {
  const TPtr<TSendDevice> send(new TSendDevice());
  const float amount = send->Output(0).Amount().AudioValue().Value();
  const std::vector<uint8_t> full = TLegacyBytes().Name("SendDevice2").Byte(0).Float(0.3f).Int(1).Byte(1).Data();
  // Cutting three bytes takes the mute byte and half of the four-byte receiver. The amount 0.3 is
  // still complete in the file, yet it must not reach the parameter.
  const std::vector<uint8_t> cut(full.begin(), full.end() - 3);
  try {
    send->ReadLegacyChunk(*LegacyFile(cut, false));
    ADD_FAILURE() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
  }
  EXPECT_FLOAT_EQ(send->Output(0).Amount().AudioValue().Value(), amount);
  // The active byte takes effect as soon as it is read and is not rolled back by the later
  // failure.
  EXPECT_FALSE(send->IsActive());
}

TEST_F(SendDeviceTest, TheXmlHoldsTheSendMembers) {
  const TPtr<TSendDevice> send(new TSendDevice());
  const std::string path = WrittenFile("send.xml", SavedText(*send, 0));
  const std::vector<std::string> names = XmllintElementNames(path, "/*/*");
  std::vector<std::string> members;
  // Names are collected in document order and with repeats, so the comparison checks the order and
  // that each member is saved once. Other children of the root are passed over.
  for (const std::string& name : names) {
    for (const char* wanted : {"SendAmount", "SendPan", "DestSendTrack", "MuteSource", "SmoothParameterChanges",
                               "ApplyPostVolume"}) {
      if (name == wanted) {
        members.push_back(name);
      }
    }
  }
  EXPECT_EQ(members, (std::vector<std::string>{"SendAmount", "SendPan", "DestSendTrack", "MuteSource",
                                               "SmoothParameterChanges", "ApplyPostVolume"}));
}

TEST_F(SendDeviceTest, TheMultibandSendsMembersAndParametersComeInOrder) {
  const TPtr<TCrossoverDevice> multiband(new TCrossoverDevice());
  const std::string path = WrittenFile("multiband.xml", SavedText(*multiband, 0));
  std::vector<std::string> expected;
  // The saved names count the outputs from 1, Out1SendAmount to Out3MuteSource, while Output()
  // counts from 0.
  for (int output = 1; output <= 3; ++output) {
    for (const char* name : {"SendAmount", "DestSendTrack", "MuteSource"}) {
      expected.push_back("Out" + std::to_string(output) + name);
    }
  }
  for (const char* name : {"SmoothParameterChanges", "ApplyPostVolume", "GraphVisible", "LowFrequency",
                           "HighFrequency", "CrossoverType"}) {
    expected.push_back(name);
  }
  std::vector<std::string> members;
  for (const std::string& name : XmllintElementNames(path, "/*/*")) {
    if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
      members.push_back(name);
    }
  }
  EXPECT_EQ(members, expected);
  EXPECT_EQ(XmllintValue(path, "string(/*/CrossoverType)"), "LR8");
  EXPECT_NEAR(multiband->LowFrequency().DefaultValue(), 0.331f, 1e-3f);
  EXPECT_NEAR(multiband->HighFrequency().DefaultValue(), 0.784f, 1e-3f);
  // The stored amount is not the linear gain: -48 dB is a gain of about 0.004, yet it is stored as
  // 0.5.
  multiband->SetOutputAmountDb(0, -48.0f);
  EXPECT_FLOAT_EQ(multiband->Output(0).Amount().mValue.Value(), 0.5f);
}

}  // namespace
