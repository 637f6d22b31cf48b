// OSC packets: the parser's verdict on each fixture (valid with its messages, or refused with
// its text), the fixtures' decoding as a real OSC peer (liblo's oscdump) prints it, the
// listener's exceptions, the argument conversions, SLIP framing, and seeded mutations of the
// fixtures, which must never read past the bytes.

#include "player/net/OpenSoundControl.h"
#include "player/net/SlipDecoder.h"
#include "player/net/SocketMessageBuffer.h"
#include "tests/player/net/SocketTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace TOpenSoundControl;

using TBytes = std::vector<uint8_t>;

// A message's decoding as oscdump prints it: the address, the tags, then each value.
std::string Decoded(const TReceivedMessage& message) {
  std::string text = message.AddressPattern();
  text += " ";
  // The tag range leaves out the comma and may be null. The blank after the address is already in
  // place, so an address alone and an address with a lone comma both give "/x ", as their fixtures
  // expect.
  if (message.mTypeTagsBegin) {
    text.append(reinterpret_cast<const char*>(message.mTypeTagsBegin),
                static_cast<std::size_t>(message.mTypeTagsEnd - message.mTypeTagsBegin));
  }
  TArgumentReader reader(message);
  TReceivedArgument argument;
  char value[64];
  while (reader.Next(argument)) {
    const uint8_t* bytes = argument.ValueBytes();
    std::string item;
    switch (argument.Tag()) {
      case 'i':
      // Both widths go through AsInt32, which keeps the low 32 bits of an 'h'. The text is
      // therefore right only for 64-bit values that fit, such as the fixture's words 0 and 5,
      // which print as 5.
      case 'h':
        item = std::to_string(argument.AsInt32());
        break;
      case 'f':
        // "%f" writes six decimals, so 1.5 becomes "1.500000". snprintf cuts a very large value to
        // the 64 bytes of the buffer rather than running past it.
        std::snprintf(value, sizeof value, "%f", argument.AsFloat());
        item = value;
        break;
      case 'd':
        std::snprintf(value, sizeof value, "%f", argument.AsDouble());
        item = value;
        break;
      case 's':
        // The length comes from ValueSize, which counts neither the terminator nor the padding, so
        // an empty string prints as two quotes although it takes 4 bytes in the packet.
        item = "\"" + std::string(reinterpret_cast<const char*>(bytes), argument.ValueSize()) + "\"";
        break;
      case 'S':
        // A symbol gets an opening quote and no closing one: the fixture expects 'sym followed
        // directly by the next value.
        item = "'" + std::string(reinterpret_cast<const char*>(bytes), argument.ValueSize());
        break;
      case 'c':
        // A character travels as a 32-bit big-endian word, so it sits in the last of the four
        // bytes: 65 arrives as 00 00 00 41 and prints as 'A'.
        item = std::string("'") + static_cast<char>(bytes[3]) + "'";
        break;
      case 'T':
        item = "#T";
        break;
      case 'F':
        item = "#F";
        break;
      case 'N':
        item = "Nil";
        break;
      case 'I':
        item = "Infinitum";
        break;
      case 't':
        // A time tag is printed as two 32-bit halves. The second half is read through a temporary
        // argument whose data pointer is moved 4 bytes on, so the words 0 and 5 give
        // 00000000.00000005.
        std::snprintf(value, sizeof value, "%08x.%08x", argument.BigEndian32(),
                      TReceivedArgument{argument.mTypeTag, argument.mData + 4}.BigEndian32());
        item = value;
        break;
      case 'm':
      case 'b': {
        // Only a blob states its length. Its ValueBytes start after the size field, so the size
        // itself is not among the listed bytes: a blob of 5 gives "[5b 0x61 ... 0x65]", and a MIDI
        // word 0x01903C7F gives four bytes in packet order.
        item = argument.Tag() == 'm' ? "MIDI [" : "[" + std::to_string(argument.ValueSize()) + "b ";
        for (std::size_t i = 0; i < argument.ValueSize(); ++i) {
          std::snprintf(value, sizeof value, "%s0x%02x", i == 0 ? "" : " ", bytes[i]);
          item += value;
        }
        item += "]";
        break;
      }
      default:
        std::snprintf(value, sizeof value, "0x%08x", argument.BigEndian32());
        item = value;
        break;
    }
    text += " " + item;
  }
  return text;
}

// What one walk produced. An empty mRefusal means the packet was accepted, and mBundle says
// something only beside a refusal. mMessages can be filled in both cases, since messages delivered
// before a refusal stay.
struct TWalkResult {
  std::vector<std::string> mMessages;
  std::string mRefusal;
  bool mBundle = false;
};

// The walk's callback, with the TWalkResult as its context. It turns the message into text at
// once, because the message only points into the packet's buffer, and Walked frees that buffer
// when it returns.
void CollectDecoded(void* context, const TReceivedMessage& message) {
  static_cast<TWalkResult*>(context)->mMessages.push_back(Decoded(message));
}

TWalkResult Walked(const TBytes& bytes) {
  TWalkResult result;
  // An exact copy on the heap: a read past the bytes is a fault the sanitizer sees.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  // For an empty packet the buffer has one byte, left uninitialized, but the size passed to the
  // walk is still 0. The verdict must then come from the size alone.
  std::copy(bytes.begin(), bytes.end(), exact.get());
  const TPacketRefusal refusal = WalkPacket(exact.get(), bytes.size(), &CollectDecoded, &result);
  // The text is taken only from an actual refusal. A valid packet gets the empty string, the same
  // mark that TParserCase uses, so the two can be compared directly.
  result.mRefusal = refusal ? refusal.mText : "";
  result.mBundle = refusal.mBundle;
  // The walk's own count must match the callbacks made, for refused packets too: a bundle whose
  // second element is bad reports 1.
  EXPECT_EQ(refusal.mMessagesBefore, static_cast<int>(result.mMessages.size()));
  return result;
}

// A blob's size field, then `bytes` bytes: its contents, padded with zeros.
TBytes Blob(int32_t size, int bytes) {
  // The size field and the number of bytes are independent, so a fixture can state a size that its
  // bytes do not bear out. Blob(5, 8) is a correct blob with three zeros of padding, Blob(5, 4)
  // lacks its last byte and its padding, and Blob(-4, 8) is a negative size before eight zeros.
  TOscBytes blob;
  blob.Int(size);
  for (int i = 0; i < bytes; ++i) {
    blob.Bytes({static_cast<uint8_t>(i < size ? 'a' + i : 0)});
  }
  return blob;
}

// Wraps the innermost packet from the inside outwards; a depth of 0 returns it unchanged. Each
// level adds 20 bytes, 16 for the bundle header and 4 for the element's size, so the 12-byte
// message in 64 bundles makes 1292 bytes.
TBytes Nested(int depth, const TBytes& innermost) {
  TBytes bytes = innermost;
  for (int level = 0; level < depth; ++level) {
    bytes = TOscBytes().BundleHeader().Element(bytes);
  }
  return bytes;
}

// One packet with its expected verdict. mMessages lists what is delivered before any refusal, so a
// refused bundle can still have entries there.
struct TParserCase {
  const char* mName;
  TBytes mBytes;
  std::vector<std::string> mMessages;
  // Empty for a valid packet.
  const char* mRefusal;
  // Compared only when a refusal is expected and found. It tells a fault of the bundle's structure
  // from one of a message, and an element of size 0 counts as the latter although it lies inside a
  // bundle.
  bool mBundleRefusal;
  // liblo (oscdump) takes it and prints the same messages.
  bool mRealPeerTakesIt;
};

// Three tests share this table: the verdicts, the seeded mutations and the comparison with
// oscdump. The mutations pick their seeds by index, so adding, removing or moving a case changes
// every later random packet.
std::vector<TParserCase> ParserCases() {
  // This message takes 12 bytes: 4 for the address, 4 for ",i" and its padding, 4 for the number.
  // The element size cases rest on that: 16 reaches past its end, and 5 is no multiple of 4.
  const TBytes x = OscMessage("/x", "i", TOscBytes().Int(7));
  return {
      {"an address alone", TOscBytes().String("/x"), {"/x "}, "", false, false},
      {"a comma alone", TOscBytes().String("/x").String(","), {"/x "}, "", false, true},
      {"an empty address", TOscBytes().String("").String(",i").Int(3), {" i 3"}, "", false, false},
      {"every number", OscMessage("/all", "ifdhc", TOscBytes().Int(-7).Float(1.5f).Double(2.25).Word(0).Word(5).Int(65)),
       {"/all ifdhc -7 1.500000 2.250000 5 'A'"}, "", false, true},
      {"strings, symbols, flags and times",
       OscMessage("/str", "sSTFNItm", TOscBytes().String("abc").String("sym").Word(0).Word(5).Word(0x01903C7F)),
       {"/str sSTFNItm \"abc\" 'sym #T #F Nil Infinitum 00000000.00000005 MIDI [0x01 0x90 0x3c 0x7f]"}, "", false,
       true},
      {"an empty string takes 4 bytes", OscMessage("/s", "si", TOscBytes().String("").Int(9)), {"/s si \"\" 9"}, "", false,
       true},
      {"a blob of 5 takes 12 bytes", OscMessage("/b", "bi", TOscBytes().Bytes(Blob(5, 8)).Int(3)),
       {"/b bi [5b 0x61 0x62 0x63 0x64 0x65] 3"}, "", false, true},
      {"bytes after the last argument", TOscBytes().Bytes(x).Int(99), {"/x i 7"}, "", false, false},
      {"an empty packet", TBytes(), {}, kRefusedZeroLength, false, false},
      {"5 bytes", TBytes{'/', 'x', 0, 0, 0}, {}, kRefusedMessageSize, false, false},
      {"an unclosed last group", TBytes{'/', 'a', 'b', 'c'}, {}, kRefusedUnterminatedAddress, false, false},
      {"no group closed by its last byte", TBytes{'/', 'a', 0, 'b', 'c', 'd', 'e', 'f'}, {},
       kRefusedUnterminatedAddress, false, false},
      {"no comma", TOscBytes().String("/x").String("i").Int(1), {}, kRefusedNoTypeTags, false, false},
      {"unterminated tags", TOscBytes().String("/x").Bytes({',', 'i', 'i', 'i'}), {}, kRefusedUnterminatedTypeTags,
       false, false},
      {"a number past the end", OscMessage("/x", "ii", TOscBytes().Int(1)), {}, kRefusedArgumentsExceedMessage, false,
       false},
      {"an 8-byte number cut", OscMessage("/x", "d", TOscBytes().Int(1)), {}, kRefusedArgumentsExceedMessage, false,
       false},
      {"a string at the end", OscMessage("/x", "s"), {}, kRefusedArgumentsExceedMessage, false, false},
      {"an unterminated string", OscMessage("/x", "s", TOscBytes().Bytes({'a', 'b', 'c', 'd'})), {},
       kRefusedUnterminatedString, false, false},
      {"a blob ending 4 bytes after its size", OscMessage("/b", "b", Blob(5, 4)), {}, kRefusedArgumentsExceedMessage,
       false, false},
      {"a blob without its size", OscMessage("/b", "b"), {}, kRefusedArgumentsExceedMessage, false, false},
      {"a blob of negative size", OscMessage("/b", "b", Blob(-4, 8)), {}, kRefusedArgumentsExceedMessage, false, false},
      {"an opening bracket", OscMessage("/a", "[i]", TOscBytes().Int(1)), {}, kRefusedUnknownTypeTag, false, false},
      {"a closing bracket", OscMessage("/a", "]"), {}, kRefusedUnknownTypeTag, false, false},
      {"a bundle of 16 bytes", TOscBytes().BundleHeader(), {}, "", false, true},
      {"a bundle of two messages", TOscBytes().BundleHeader().Element(x).Element(OscMessage("/y", "s", TOscBytes().String("z"))),
       {"/x i 7", "/y s \"z\""}, "", false, true},
      {"a bundle of 20 bytes with an element of size 0", TOscBytes().BundleHeader().Int(0), {}, kRefusedZeroLength,
       false, false},
      {"a bad second element after the first", TOscBytes().BundleHeader().Element(x).Int(0), {"/x i 7"},
       kRefusedZeroLength, false, false},
      {"a bundle of 8 bytes", TOscBytes().String("#bundle"), {}, kRefusedShortBundle, true, false},
      {"a bundle of 18 bytes", TOscBytes().BundleHeader().Bytes({0, 0}), {}, kRefusedBundleSize, true, false},
      {"a bad bundle address", TOscBytes().String("#bundlX").Word(0).Word(1), {}, kRefusedBundleAddress, true, false},
      {"an element size of 5", TOscBytes().BundleHeader().Int(5).Bytes(x), {}, kRefusedElementSize, true, false},
      {"an element past the end", TOscBytes().BundleHeader().Int(16).Bytes(x), {}, kRefusedShortElement, true, false},
      {"an element of negative size", TOscBytes().BundleHeader().Int(-4).Bytes(x), {}, kRefusedShortElement, true,
       false},
      {"64 nested bundles", Nested(64, x), {"/x i 7"}, "", false, false},
      {"65 nested bundles", Nested(65, x), {}, kRefusedNestingTooDeep, true, false},
      {"a nested bundle refused after a message",
       TOscBytes().BundleHeader().Element(x).Element(TOscBytes().String("#bundle")), {"/x i 7"}, kRefusedShortBundle,
       true, false},
  };
}

// Records the messages a listener is handed.
class TRecordingPacketListener : public TSocketPacketListener {
public:
  // Decoding here keeps text instead of pointers into the packet, so the messages can still be
  // compared after the walk.
  void ProcessMessage(TSocketMessageBuffer&, const TReceivedMessage& message) override {
    mMessages.push_back(Decoded(message));
  }
  std::vector<std::string> mMessages;
};

}  // namespace

// Each packet is judged twice, by the full walk and by CheckReceivedPacket. The check is true
// exactly when at least one message is expected: a valid bundle without elements gives false,
// while a bundle refused after its first message gives true.
TEST(OpenSoundControlTest, EachFixtureIsValidWithItsMessagesOrRefusedWithItsText) {
  for (const TParserCase& test : ParserCases()) {
    const TWalkResult result = Walked(test.mBytes);
    EXPECT_EQ(result.mRefusal, test.mRefusal) << test.mName;
    EXPECT_EQ(result.mMessages, test.mMessages) << test.mName;
    if (!result.mRefusal.empty()) {
      EXPECT_EQ(result.mBundle, test.mBundleRefusal) << test.mName;
    }
    // A packet that has something to deliver passes the check on its way in.
    EXPECT_EQ(CheckReceivedPacket(test.mBytes.data(), test.mBytes.size()), !test.mMessages.empty()) << test.mName;
  }
  // The views of a message with arguments, and the bundle's count of elements.
  const TBytes message = OscMessage("/ab", "is", TOscBytes().Int(1).String("x"));
  TReceivedMessage view;
  ASSERT_EQ(ParseMessage(message.data(), message.size(), view), nullptr);
  EXPECT_EQ(view.mAddressPattern, message.data());
  // The address "/ab" with its terminator fills bytes 0 to 3 and the comma is byte 4. The tags
  // "is" are therefore the range from 5 up to, but not including, 7, and the arguments start at
  // the next multiple of 4, which is 8.
  EXPECT_EQ(view.mTypeTagsBegin, message.data() + 5);
  EXPECT_EQ(view.mTypeTagsEnd, message.data() + 7);
  EXPECT_EQ(view.mArguments, message.data() + 8);
  EXPECT_EQ(view.ArgumentCount(), 2);
  const TBytes bundle = TOscBytes().BundleHeader().Int(0).Element(message);
  TReceivedBundle bundleView;
  ASSERT_EQ(ParseBundle(bundle.data(), bundle.size(), bundleView), nullptr);
  // ParseBundle counts the element of size 0 as well and accepts the bundle. That element is
  // refused only when a walk reaches it, as the fixtures with such an element show.
  EXPECT_EQ(bundleView.mElementCount, 2u);
  EXPECT_EQ(bundleView.mTimeTag, bundle.data() + 8);
  EXPECT_EQ(bundleView.mEnd, bundle.data() + bundle.size());
}

// Refusals must reach the caller as exceptions of the right type, bundle or message, and the
// messages before them must already have been handed over. Each handler checks mBundle, so a
// refusal raised as the wrong type fails.
TEST(OpenSoundControlTest, TheListenerRaisesTheRefusalAfterTheMessagesBeforeIt) {
  struct TCase {
    TBytes mBytes;
    bool mBundle;
    const char* mText;
    std::size_t mMessages;
  };
  const TBytes x = OscMessage("/x", "");
  const TCase cases[] = {
      {TOscBytes().BundleHeader().Element(x).Int(0), false, kRefusedZeroLength, 1},
      {Nested(65, x), true, kRefusedNestingTooDeep, 0},
      {OscMessage("/a", "["), false, kRefusedUnknownTypeTag, 0},
  };
  // The recording has to exist before the first exception is made, since the count after the loop
  // looks for that exception's log line.
  const TLogRecording log;
  for (const TCase& test : cases) {
    TRecordingPacketListener listener;
    TSocketMessageBuffer buffer(test.mBytes.data(), test.mBytes.size());
    try {
      listener.ProcessPacket(buffer);
      ADD_FAILURE() << test.mText;
    } catch (const TMalformedBundleException& exception) {
      EXPECT_TRUE(test.mBundle) << test.mText;
      EXPECT_EQ(Utf8Of(exception.Message()), test.mText);
    } catch (const TMalformedMessageException& exception) {
      EXPECT_FALSE(test.mBundle) << test.mText;
      EXPECT_EQ(Utf8Of(exception.Message()), test.mText);
    }
    EXPECT_EQ(listener.mMessages.size(), test.mMessages) << test.mText;
    // A checked packet is walked without a failure: the same messages, nothing raised.
    TRecordingPacketListener checked;
    // This call stands outside the try block, so an exception here would fail the test. It walks
    // the same refused packet again, and a second logged exception for the nesting case would
    // raise the count below past 1.
    checked.ProcessCheckedPacket(buffer);
    EXPECT_EQ(checked.mMessages, listener.mMessages) << test.mText;
  }
  // Each refusal was logged once, when its exception was made.
  EXPECT_EQ(TLogRecording::CountContaining(std::string("Exception: ") + kRefusedNestingTooDeep), 1u);
}

// ReadInt32 reports by its result whether an argument is a number, and AsInt32 raises an exception
// when it is not. Floats and doubles are cut towards zero and held to the int range, so -1.7 gives
// -1 and 1e20 gives INT_MAX. A string beyond the range is no number instead of saturating, and a
// character is its low byte as a signed value, so 0xFF gives -1.
TEST(OpenSoundControlTest, ArgumentsReadAsIntegersSaturateOrAreNoNumber) {
  struct TCase {
    const char* mName;
    std::string mTags;
    TBytes mData;
    bool mNumber;
    int32_t mValue;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TCase cases[] = {
      {"s 12", "s", TOscBytes().String("12"), true, 12},
      {"s x", "s", TOscBytes().String("x"), false, 0},
      {"s with white space, sign and a tail", "s", TOscBytes().String(" \t-34xyz"), true, -34},
      {"s +5", "s", TOscBytes().String("+5"), true, 5},
      {"s empty", "s", TOscBytes().String(""), false, 0},
      {"s INT_MIN", "s", TOscBytes().String("-2147483648"), true, INT_MIN},
      {"s above the range", "s", TOscBytes().String("2147483648"), false, 0},
      {"s far below the range", "s", TOscBytes().String("-99999999999999999999"), false, 0},
      {"f -1.7", "f", TOscBytes().Float(-1.7f), true, -1},
      {"f 60.9", "f", TOscBytes().Float(60.9f), true, 60},
      {"f NaN", "f", TOscBytes().Float(nan), true, INT_MIN},
      {"f 1e20", "f", TOscBytes().Float(1e20f), true, INT_MAX},
      {"d -1e12", "d", TOscBytes().Double(-1e12), true, INT_MIN},
      {"d 123.99", "d", TOscBytes().Double(123.99), true, 123},
      {"c 0xFF", "c", TOscBytes().Word(0xFF), true, -1},
      {"c 0x41", "c", TOscBytes().Word(0x12345641), true, 0x41},
      {"i", "i", TOscBytes().Int(-7), true, -7},
      {"h low 32 bits", "h", TOscBytes().Word(1).Word(5), true, 5},
      {"T", "T", TBytes(), true, 1},
      {"F", "F", TBytes(), true, 0},
      {"N", "N", TBytes(), false, 0},
      {"m", "m", TOscBytes().Word(0x007F3C90), false, 0},
      {"t", "t", TOscBytes().Word(0).Word(1), false, 0},
      {"S", "S", TOscBytes().String("12"), false, 0},
      {"b", "b", Blob(4, 4), false, 0},
  };
  const TLogRecording log;
  for (const TCase& test : cases) {
    const TBytes bytes = OscMessage("/n", test.mTags, test.mData);
    TReceivedMessage message;
    ASSERT_EQ(ParseMessage(bytes.data(), bytes.size(), message), nullptr) << test.mName;
    TArgumentReader reader(message);
    TReceivedArgument argument;
    ASSERT_TRUE(reader.Next(argument)) << test.mName;
    int32_t value = 0;
    EXPECT_EQ(argument.ReadInt32(value), test.mNumber) << test.mName;
    if (test.mNumber) {
      // The value is looked at only after a successful read; for an argument that is no number the
      // test makes no demand on it.
      EXPECT_EQ(value, test.mValue) << test.mName;
      EXPECT_EQ(argument.AsInt32(), test.mValue) << test.mName;
    } else {
      try {
        argument.AsInt32();
        ADD_FAILURE() << test.mName;
      } catch (const TWrongArgumentTypeException& exception) {
        EXPECT_EQ(Utf8Of(exception.Message()), "wrong argument type");
      }
    }
  }
  // Floats and doubles read whatever the tag.
  const TBytes bytes = OscMessage("/n", "ii", TOscBytes().Float(0.25f).Int(0));
  TReceivedMessage message;
  ASSERT_EQ(ParseMessage(bytes.data(), bytes.size(), message), nullptr);
  TArgumentReader reader(message);
  TReceivedArgument argument;
  ASSERT_TRUE(reader.Next(argument));
  // The four bytes are taken as the bits of a float, not converted from the integer the tag
  // announces: 0.25f is stored as 0x3E800000, which read as an 'i' would be 1048576000.
  EXPECT_EQ(argument.AsFloat(), 0.25f);
}

TEST(SlipDecoderTest, EndsCutPacketsEscapesStandForTheirBytesAndAnOverlongPacketGoesWhole) {
  struct TCase {
    const char* mName;
    // Each inner vector is one call of Feed on the same decoder, so a packet and even an escape
    // pair may be split: 0xDB ends one feed and 0xDC opens the next, and together they give 0xC0.
    // Bytes after the last end, such as the 'c' there, stay pending and yield no packet.
    std::vector<TBytes> mFeeds;
    std::vector<TBytes> mPackets;
  };
  const TCase cases[] = {
      {"end, message, end", {{0xC0, 'a', 'b', 0xC0}}, {{'a', 'b'}}},
      {"leading and doubled ends", {{0xC0, 0xC0, 'a', 0xC0, 0xC0, 0xC0, 'b', 0xC0}}, {{'a'}, {'b'}}},
      {"escaped end and escape", {{'a', 0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 'q', 0xC0}}, {{'a', 0xC0, 0xDB, 'q'}}},
      {"a packet across feeds", {{'a', 'b'}, {0xDB}, {0xDC, 0xC0, 'c'}}, {{'a', 'b', 0xC0}}},
      {"no end yet", {{'a', 'b'}}, {}},
  };
  for (const TCase& test : cases) {
    // Every case needs its own decoder, because some leave unfinished bytes behind that would
    // otherwise open the next case's first packet.
    TSlipDecoder decoder;
    std::vector<TBytes> packets;
    for (const TBytes& feed : test.mFeeds) {
      decoder.Feed(feed.data(), feed.size(), [&](TBytes&& packet) { packets.push_back(std::move(packet)); });
    }
    EXPECT_EQ(packets, test.mPackets) << test.mName;
  }
  // A packet that reaches the bound is dropped, up to its end; the next one arrives.
  TSlipDecoder decoder;
  std::vector<TBytes> packets;
  const auto sink = [&](TBytes&& packet) { packets.push_back(std::move(packet)); };
  const TBytes overlong(TSlipDecoder::kMaximumPacketSize, 'z');
  decoder.Feed(overlong.data(), overlong.size(), sink);
  // The bytes are discarded as soon as the bound is reached, without waiting for an end. The
  // decoder must still remember that it is inside that packet, or "tail" would come out as a
  // packet of its own.
  EXPECT_EQ(decoder.PendingSize(), 0u);
  const TBytes rest = {'t', 'a', 'i', 'l', 0xC0, 'n', 'e', 'x', 't', 0xC0};
  decoder.Feed(rest.data(), rest.size(), sink);
  EXPECT_EQ(packets, (std::vector<TBytes>{{'n', 'e', 'x', 't'}}));
}

TEST(OpenSoundControlTest, SeededMutationsOfTheFixturesNeverReadPastTheBytes) {
  std::vector<TBytes> seeds;
  for (const TParserCase& test : ParserCases()) {
    seeds.push_back(test.mBytes);
  }
  // The fixed seed makes a failure repeatable. The standard fixes the output of mt19937, and the
  // code takes remainders instead of using library distributions, whose results may differ between
  // implementations.
  std::mt19937 random(0x05C0FFEE);
  int walked = 0;
  for (int round = 0; round < 100000; ++round) {
    TBytes bytes = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int edit = 0; edit < edits; ++edit) {
      // An edit that does not suit the current bytes, such as overwriting in an empty packet,
      // falls through to the last branch, which appends four zeros. Each round therefore makes all
      // its edits, one to four of them.
      const uint32_t choice = random() % 5;
      const std::size_t at = bytes.empty() ? 0 : random() % bytes.size();
      if (choice == 0 && !bytes.empty()) {
        bytes[at] = static_cast<uint8_t>(random());
      } else if (choice == 1 && !bytes.empty()) {
        // A size or tag field: the values that steer the parser.
        const uint8_t steering[] = {0x00, 0x04, 0x7F, 0x80, 0xFF, '#', ',', 's', 'b', '['};
        bytes[at] = steering[random() % sizeof steering];
      } else if (choice == 2) {
        // Four equal bytes keep a size that is a multiple of 4 as it was in that respect, so the
        // packet can get past the size check while the fields behind the insertion move.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, static_cast<uint8_t>(random()));
      } else if (choice == 3 && bytes.size() >= 4) {
        // Cuts one to four bytes. The condition of at least 4 bytes keeps the unsigned subtraction
        // from wrapping. Cuts of one to three bytes also give sizes that are no multiple of 4.
        bytes.resize(bytes.size() - 1 - random() % 4);
      } else {
        bytes.resize(bytes.size() + 4, 0);
      }
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    struct TBounds {
      const uint8_t* mBegin;
      const uint8_t* mEnd;
      int mMessages = 0;
    } bounds{exact.get(), exact.get() + bytes.size()};
    const TPacketRefusal refusal = WalkPacket(
        exact.get(), bytes.size(),
        [](void* context, const TReceivedMessage& message) {
          // The lambda captures nothing, so the bounds and the count come through the context
          // pointer. A failed ASSERT returns only from this callback, not from the test.
          TBounds& within = *static_cast<TBounds*>(context);
          // Counted before the assertions, so that one that returns early does not also upset the
          // comparison with mMessagesBefore.
          ++within.mMessages;
          ASSERT_GE(message.mAddressPattern, within.mBegin);
          ASSERT_LE(message.mEnd, within.mEnd);
          TArgumentReader reader(message);
          TReceivedArgument argument;
          int32_t value = 0;
          while (reader.Next(argument)) {
            // Two extents are checked, because they differ: the data is what the argument occupies
            // in the packet, while the value can start later, as a blob's does after its size
            // field.
            ASSERT_LE(argument.mData + argument.DataSize(), message.mEnd);
            ASSERT_LE(argument.ValueBytes() + argument.ValueSize(), message.mEnd);
            // The result does not matter here; the call makes the conversion read the mutated
            // bytes.
            argument.ReadInt32(value);
          }
        },
        &bounds);
    ASSERT_EQ(refusal.mMessagesBefore, bounds.mMessages);
    walked += bounds.mMessages;
  }
  // The mutations reach valid messages too, not only refusals.
  EXPECT_GT(walked, 10000);
}

TEST(OpenSoundControlTest, ARealPeerDecodesTheValidFixturesAlike) {
  // A machine without either tool skips the test instead of failing it. The Python check comes
  // first, and the shell is not started when it fails.
  if (!HasPython() || std::system("command -v oscdump > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 or oscdump (liblo-tools) is missing";
  }
  // Every packet liblo takes, as its own file, and the decoding expected of each.
  const std::string folder = SocketTestFolder();
  std::string files;
  std::vector<std::string> expected;
  int index = 0;
  for (const TParserCase& test : ParserCases()) {
    // Fixtures that liblo is not expected to take, or to print alike, are left out of both the
    // files and the expected lines, which keeps the two in step.
    if (!test.mRealPeerTakesIt) {
      continue;
    }
    const std::string path = folder + "fixture" + std::to_string(index++) + ".osc";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the script opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(test.mBytes.data()),
                                                 static_cast<std::streamsize>(test.mBytes.size()));
    files += " " + path;
    // The message is copied because it is trimmed: "/x " becomes "/x", just as the script strips
    // the end of each line it reads. A bundle without elements is sent too but adds no expected
    // line.
    for (std::string message : test.mMessages) {
      // oscdump ends a line without arguments with a blank, which its reader strips.
      while (!message.empty() && message.back() == ' ') {
        message.pop_back();
      }
      expected.push_back(message);
    }
  }
  // oscdump on a free port; a probe until it listens, the fixtures, and an end marker.
  const std::string output = RunPython("oscdump-peer", R"(
import queue, socket, subprocess, sys, threading
def padded(text):
    text += b'\0'
    return text + b'\0' * (-len(text) % 4)
finder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
finder.bind(('127.0.0.1', 0))
port = finder.getsockname()[1]
finder.close()
dump = subprocess.Popen(['oscdump', '-L', str(port)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
lines = queue.Queue()
def read():
    for line in dump.stdout:
        lines.put(line.rstrip())
threading.Thread(target=read, daemon=True).start()
def wait_for(marker, timeout):
    before = []
    while True:
        try:
            line = lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if marker in line:
            return before
        before.append(line)
sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for attempt in range(300):
    sender.sendto(padded(b'/probe') + padded(b','), ('127.0.0.1', port))
    if wait_for('/probe', 0.1) is not None:
        break
for path in sys.argv[1:]:
    sender.sendto(open(path, 'rb').read(), ('127.0.0.1', port))
sender.sendto(padded(b'/end') + padded(b','), ('127.0.0.1', port))
printed = wait_for('/end', 30) or []
dump.kill()
for line in printed:
    if '/probe' not in line:
        print(line.split(' ', 1)[1] if ' ' in line else line)
)",
                                       files);
  // The script has already dropped the first word of each line and any late probe lines. If the
  // end marker does not arrive within 30 seconds it prints nothing, so the comparison fails
  // instead of passing on part of the output.
  std::vector<std::string> printed;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) {
    printed.push_back(line);
  }
  // Comparing whole lists checks text, order and number at once, so a message that is lost,
  // doubled or out of order fails as well.
  EXPECT_EQ(printed, expected) << output;
}
