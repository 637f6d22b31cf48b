#pragma once

// The native device test kit: one include for the tests of every native effect device.
//
// The fixture NativeDeviceKitTest is an engine test (a song, the player module's singletons)
// whose start binds the program's native kinds (BindNativeDeviceKinds) and runs the native
// registry once, as the API start-up does, so that a device is made the way songs, presets and
// chains make it:
//
//   CreateByTypeName("GainerDevice")      the class registry, by document type name
//   CreateByDeviceName("Gainer")          the device factory, by device name under the native path
//   CreateDsp(document)                   the audio device factory, in the Audio role
//
// What it checks, each in a table-driven form (one row per case, SCOPED_TRACE per row):
//
// - XML: SavedXml / WrittenXml write a device; XmlValue asks xmllint an XPath expression of
//   the file ("string(/*/@type)", "count(/*/Volume)"); RoundTrip reads the text into a fresh
//   device of the type, whose text must be the same; ExpectSavedMembers checks the member
//   elements' order and the round trip at once.
//
// - Old binary chunks: a chunk is a table of fields (TChunkField::Name, Byte, Int32, Float);
//   ChunkBytes writes it in either byte order (kChunkNative: the file flagged as in native
//   order; kChunkReversed: 4-byte fields byte-reversed, as most old files are) and ReadChunk
//   gives it to the device's ReadLegacyChunk, optionally cut short by some bytes, and reports
//   the position reached and the message of a TReadableException:
//
//     for (const TChunkOrder order : kChunkOrders) {
//       const TChunkReadResult result = ReadChunk(*gainer, {TChunkField::Name("Gainer01"),
//           TChunkField::Byte(0), TChunkField::Float(2.0f), TChunkField::Float(0.25f)}, order);
//       EXPECT_EQ(result.mPosition, 17);
//     }
//
//   ReadChunkBytes takes bytes made elsewhere (fixtures written with Python's struct), and
//   either reader may take the chunk (kExtrasChunk: ReadLegacyExtrasChunk). ExpectChunkCases
//   runs a table of TKitChunkCase rows in both orders and checks what each left in the device.
//
// - Direct processing: a TKitStereo block through Process (Audio role, TScopedFlushToZero);
//   ProcessingAllocations runs Process, ProcessBypassed and AdvanceIdle under the allocation
//   trap; ImpulseDelay sends an impulse through Process or ProcessBypassed and answers where
//   its largest sample came out, to be compared with LatencyInSamples.
//
// - A chain run: ExpectChainRunsAlike(setup, golden) renders a fixture signal (KitFixtureSample's
//   tones, or KitNoiseSample's noise with setup.mSignal = kKitNoise) through the device on three
//   tracks of an engine at the setup's rate, with 0, 2 and 3 mixing slaves (a thread preference
//   of 1 runs without slaves), applying the setup's edits before their blocks; every run must
//   give the same output bit for bit, match the golden file tests/data/devices/<golden>.f32
//   (raw floats, track by track, left then right; regenerated with LUMBO_UPDATE_GOLDEN_FILES=1)
//   and allocate nothing on the audio thread or the slaves after the first block. Blocks 5 and
//   6 of the signal are silent, so that the device sleeps and wakes. setup.mHostInput feeds
//   the engine's one host input pair (input devices read it).

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "devices/native/KorvaneTrackDspsFactory.h"
#include "devices/native/NativeDeviceBindings.h"
#include "devices/native/NativeDeviceKinds.h"
#include "devices/native/NativeDevicesModule.h"
#include "document/DocumentClassRegistry.h"
#include "dsp/audio/RampRateFactor.h"
#include "dsp/audio/ScopedFlushToZero.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/PresetLibraries.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "tests/base/GoldenFiles.h"
#include "tests/model/LegacyBytesSupport.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- old binary chunks

enum TChunkOrder : int { kChunkNative, kChunkReversed };
inline constexpr TChunkOrder kChunkOrders[] = {kChunkNative, kChunkReversed};

struct TChunkField {
  enum TKind : int { kName, kByte, kInt32, kFloat };

  // A chunk name and its NUL.
  static TChunkField Name(const char* name) { return {kName, name, 0}; }
  static TChunkField Byte(uint8_t value) { return {kByte, "", value}; }
  static TChunkField Int32(int32_t value) { return {kInt32, "", static_cast<uint32_t>(value)}; }
  static TChunkField Float(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {kFloat, "", bits};
  }

  TKind mKind;
  std::string mName;
  uint32_t mBits;
};

using TChunkLayout = std::vector<TChunkField>;

// The chunk's bytes: 4-byte fields little-endian (the machine's order) or byte-reversed.
inline std::vector<uint8_t> ChunkBytes(const TChunkLayout& layout, TChunkOrder order) {
  std::vector<uint8_t> bytes;
  for (const TChunkField& field : layout) {
    switch (field.mKind) {
      case TChunkField::kName:
        bytes.insert(bytes.end(), field.mName.begin(), field.mName.end());
        bytes.push_back(0);
        break;
      case TChunkField::kByte:
        bytes.push_back(static_cast<uint8_t>(field.mBits));
        break;
      case TChunkField::kInt32:
      case TChunkField::kFloat:
        for (int i = 0; i < 4; ++i) {
          const int shift = order == kChunkNative ? 8 * i : 8 * (3 - i);
          bytes.push_back(static_cast<uint8_t>(field.mBits >> shift));
        }
        break;
    }
  }
  return bytes;
}

// Which reader gets the chunk: ReadLegacyChunk, or ReadLegacyExtrasChunk (the part that the
// old-format reader hands over after reading a "DspDevice00" chunk itself).
enum TChunkPart : int { kMainChunk, kExtrasChunk };

inline const char* ChunkOrderName(TChunkOrder order) { return order == kChunkNative ? "native" : "reversed"; }

struct TChunkReadResult {
  // The message of the TReadableException thrown; empty when none was.
  std::string mError;
  int64_t mPosition = 0;
  int64_t mSize = 0;
};

// One row of ExpectChunkCases: a chunk, cut short by some bytes, and what the device holds
// after reading it (its on/off state and the parameters' audio values), or the error.
struct TKitChunkCase {
  const char* mName;
  TChunkLayout mLayout;
  int mCut;
  bool mActive;
  std::vector<float> mValues;
  const char* mError;
};

// ---- stereo blocks

struct TKitStereo {
  TKitStereo(int frames, float left, float right)
      : mLeft(static_cast<std::size_t>(frames), left), mRight(static_cast<std::size_t>(frames), right) {}
  int Frames() const { return static_cast<int>(mLeft.size()); }
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

// ---- the chain run

// The fixture signal of the chain runs, engine scale: two sines and a slow square per channel,
// different on every track; blocks 5 and 6 of every run are silent.
inline float KitFixtureSample(int track, int channel, int64_t frame) {
  const double t = static_cast<double>(frame) / 44100.0;
  const double base = 110.0 * (track + 1) + 37.0 * channel;
  const double square = (frame / 97) % 2 == 0 ? 1500.0 : -1500.0;
  return static_cast<float>(9000.0 * std::sin(2.0 * M_PI * base * t) +
                            4000.0 * std::sin(2.0 * M_PI * base * 3.01 * t + channel) + square);
}

// The noise fixture, engine scale: white noise of ±12000 from a fixed integer generator (the
// same numbers on every machine), different on every track and channel.
inline float KitNoiseSample(int track, int channel, int64_t frame) {
  uint64_t x =
      static_cast<uint64_t>(frame) * 2 + static_cast<uint64_t>(channel) + (uint64_t{0x9E3779B9} << track);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return static_cast<float>(static_cast<double>(x >> 40) / static_cast<double>(1ull << 24) * 24000.0 -
                            12000.0);
}

// The sweep fixture, engine scale: a sine of 12000 gliding exponentially from 40 Hz (more on
// later tracks and on the right) up to 16 kHz over 2048 frames, then again.
inline float KitSweepSample(int track, int channel, int64_t frame) {
  const double span = 2048.0 / 44100.0;
  const double start = 40.0 * (track + 1) + 7.0 * channel;
  const double ratio = 16000.0 / start;
  const double t = static_cast<double>(frame % 2048) / 44100.0;
  const double phase = 2.0 * M_PI * start * span / std::log(ratio) * (std::pow(ratio, t / span) - 1.0);
  return static_cast<float>(12000.0 * std::sin(phase));
}

enum TKitSignal : int { kKitTones, kKitNoise, kKitSweep };

inline float KitSignalSample(TKitSignal signal, int track, int channel, int64_t frame) {
  if (signal == kKitSweep) {
    return KitSweepSample(track, channel, frame);
  }
  return signal == kKitNoise ? KitNoiseSample(track, channel, frame)
                             : KitFixtureSample(track, channel, frame);
}

inline bool KitFixtureBlockIsSilent(int block) { return block == 5 || block == 6; }

// An edit of the document on the test thread (GUI role) before the block is processed; the
// change reaches the audio device through the engine's command queue at the block's start.
struct TKitEdit {
  int mBlock;
  std::function<void(TFilterDevice& document)> mEdit;
};

struct TKitChainSetup {
  const char* mTypeName;
  // Sets the document up before its audio device is made (may be empty).
  std::function<void(TFilterDevice& document)> mConfigure;
  std::vector<TKitEdit> mEdits;
  int mBlocks = 12;
  int mFrames = 128;
  // The engine's rate; the ramp-rate factor follows it, as the audio player sets it.
  int mSampleRate = 44100;
  // KitFixtureSample's tones, KitNoiseSample's noise or KitSweepSample's sweep.
  TKitSignal mSignal = kKitTones;
  // A device of this type after the capture (a meta device aiming at the device, which sits
  // at index 1 of each chain), set up by mConfigureMeta before its audio device is made.
  const char* mMetaTypeName = nullptr;
  std::function<void(TFilterDevice& meta)> mConfigureMeta;
  // The host's input pair of every block, (channel, frame of the run) -> sample; silence when
  // empty.
  std::function<float(int channel, int64_t frame)> mHostInput;
};

// Writes the fixture signal of its track (replacing the input) and tells the chain whether
// it carries signal.
class TKitSignalDspDevice : public TDspDevice {
public:
  TKitSignalDspDevice(TFilterDevice* document, int track, int frames, TKitSignal signal = kKitTones)
      : TDspDevice(document, kNeverSleep), mTrack(track), mBlockFrames(frames), mSignal(signal) {}
  void Process(float* left, float* right, int frames) override {
    const int block = static_cast<int>(mFrame / mBlockFrames);
    const bool silent = KitFixtureBlockIsSilent(block);
    for (int i = 0; i < frames; ++i) {
      left[i] = silent ? 0.0f : KitSignalSample(mSignal, mTrack, 0, mFrame + i);
      right[i] = silent ? 0.0f : KitSignalSample(mSignal, mTrack, 1, mFrame + i);
    }
    mFrame += frames;
    SetBlockOutputSignal(!silent);
  }

private:
  int mTrack;
  int mBlockFrames;
  TKitSignal mSignal;
  int64_t mFrame = 0;
};

// Records what reaches it, in memory reserved for the whole run.
class TKitCaptureDspDevice : public TDspDevice {
public:
  TKitCaptureDspDevice(TFilterDevice* document, int capacity) : TDspDevice(document, kNeverSleep) {
    mLeft.reserve(static_cast<std::size_t>(capacity));
    mRight.reserve(static_cast<std::size_t>(capacity));
  }
  void Process(float* left, float* right, int frames) override {
    const int room = static_cast<int>(mLeft.capacity() - mLeft.size());
    const int count = frames < room ? frames : room;
    mLeft.insert(mLeft.end(), left, left + count);
    mRight.insert(mRight.end(), right, right + count);
  }
  std::vector<float> mLeft;
  std::vector<float> mRight;
};

inline void KitFlaggedSlaveRunner(TPlayerEngineMixer::TSlaveLoop loop, void* argument) {
  const AllocationTrap::TScopedRealtimeThread realtime;
  loop(argument);
}

class NativeDeviceKitTest : public PlayerEngineTest {
protected:
  static constexpr int kKitTracks = 3;

  void SetUp() override {
    PlayerEngineTest::SetUp();
    ASSERT_TRUE(BindNativeDeviceKinds());
    RegisterNativeDeviceDocumentTypes();
    SetConfiguredUserLibraryPath(
        TDirectory(TString((TemporaryFolder() + "User/").c_str(), TString::kEncodingUtf8)));
    SetConfiguredInstalledLibrariesPath(
        TDirectory(TString((TemporaryFolder() + "Installed/").c_str(), TString::kEncodingUtf8)));
    CreateNativeDevicePrefs();
    CreateNativeDeviceRegistry()->RegisterNativeDevices();
    mKitTrackBase = Song().Tracks().Count();
  }
  void TearDown() override {
    TPlayerEngineMixer::SetSlaveRunner(nullptr);
    ReleaseNativeDeviceSingletons();
    PumpUntilIdle();
    SetConfiguredUserLibraryPath(TDirectory());
    SetConfiguredInstalledLibrariesPath(TDirectory());
    UnbindNativeDevices();
    PlayerEngineTest::TearDown();
  }

  // ---- creation

  // Null (reported) when the registry knows no device class of the type name.
  static TPtr<TFilterDevice> CreateByTypeName(const char* typeName) {
    const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(TString(typeName, TString::kEncodingUtf8));
    auto* device = dynamic_cast<TFilterDevice*>(node.Get());
    EXPECT_NE(device, nullptr) << "no device of the type " << typeName;
    return TPtr<TFilterDevice>(device);
  }
  template <class TDocument>
  static TPtr<TDocument> CreateAs(const char* typeName) {
    const TPtr<TFilterDevice> device = CreateByTypeName(typeName);
    auto* document = dynamic_cast<TDocument*>(device.Get());
    EXPECT_NE(document, nullptr) << typeName << " builds another class";
    return TPtr<TDocument>(document);
  }
  static TPtr<TFilterDevice> CreateByDeviceName(const char* deviceName) {
    return TFilterDeviceFactory::Instance()->CreateDevice(TString(u"Audio/Effects/Native"),
                                                          TString(deviceName, TString::kEncodingUtf8), false);
  }
  // The document's audio device from the audio device factory, made in the Audio role.
  static TPtr<TDspDevice> CreateDsp(TFilterDevice& document) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPtr<TDspDevice> device = TPlayerDspDeviceFactory::Instance()->CreateDevice(&document, 0);
    EXPECT_TRUE(device) << "no audio device for "
                        << document.CppTypeName().ToStdString(TString::kEncodingUtf8);
    return device;
  }
  template <class TDsp>
  static TPtr<TDsp> CreateDspAs(TFilterDevice& document) {
    const TPtr<TDspDevice> device = CreateDsp(document);
    auto* dsp = dynamic_cast<TDsp*>(device.Get());
    EXPECT_NE(dsp, nullptr) << "the factory builds another audio class";
    return TPtr<TDsp>(dsp);
  }

  // ---- XML

  static std::string SavedXml(TFilterDevice& device) { return SavedText(device, 0); }
  std::string WrittenXml(TFilterDevice& device, const std::string& name) const {
    return WrittenFile(name, SavedXml(device));
  }
  static std::string XmlValue(const std::string& path, const std::string& xpath) {
    return XmllintValue(path, xpath);
  }
  // The device's saved members after "IsActive" are the elements, in this order, and its text
  // reads back into a fresh device unchanged.
  void ExpectSavedMembers(TFilterDevice& device, const std::vector<std::string>& elements) const {
    const std::string path = WrittenXml(device, "members.xml");
    std::string previous = "IsActive";
    for (const std::string& element : elements) {
      EXPECT_EQ(XmlValue(path, "name(/*/" + previous + "/following-sibling::*[1])"), element) << SavedXml(device);
      previous = element;
    }
    const TPtr<TFilterDevice> copy = RoundTrip(device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(SavedXml(*copy), SavedXml(device));
  }
  // A fresh device of the same type that read the device's text.
  static TPtr<TFilterDevice> RoundTrip(TFilterDevice& device) {
    const TPtr<TFilterDevice> copy =
        CreateByTypeName(device.DocumentTypeName().ToStdString(TString::kEncodingUtf8).c_str());
    if (copy) {
      LoadText(*copy, SavedXml(device));
    }
    return copy;
  }

  // ---- old binary chunks

  // Reads the chunk's bytes, less the last `cutBytes`, into the device.
  TChunkReadResult ReadChunk(TFilterDevice& device, const TChunkLayout& layout, TChunkOrder order,
                             int cutBytes = 0, TChunkPart part = kMainChunk) {
    std::vector<uint8_t> bytes = ChunkBytes(layout, order);
    bytes.resize(bytes.size() -
                 static_cast<std::size_t>(std::min<int>(cutBytes, static_cast<int>(bytes.size()))));
    return ReadChunkBytes(device, bytes, order, part);
  }
  // The same for bytes made elsewhere (a fixture file written with Python's struct).
  TChunkReadResult ReadChunkBytes(TFilterDevice& device, const std::vector<uint8_t>& bytes, TChunkOrder order,
                                  TChunkPart part = kMainChunk) {
    const std::unique_ptr<TFile> file =
        OpenLegacyBytes(TemporaryFolder() + "chunk" + std::to_string(++mChunkFiles) + ".bin", bytes);
    file->SetByteOrder(order == kChunkNative ? TFile::kNativeByteOrder : TFile::kBigEndianByteOrder);
    TChunkReadResult result;
    result.mSize = static_cast<int64_t>(bytes.size());
    try {
      if (part == kMainChunk) {
        device.ReadLegacyChunk(*file);
      } else {
        device.ReadLegacyExtrasChunk(*file);
      }
    } catch (const TReadableException& exception) {
      result.mError = exception.Message().ToStdString(TString::kEncodingUtf8);
    }
    result.mPosition = file->Position();
    return result;
  }

  // Every case in both byte orders, each into a fresh device: the error, the position a whole
  // chunk reaches (`size`), the on/off state and the values of the parameters `parameters`
  // names, both audio and GUI side.
  template <class TDevice>
  void ExpectChunkCases(TPtr<TDevice> (*create)(), int64_t size, const std::vector<TKitChunkCase>& cases,
                        std::vector<TFilterDeviceParameter*> (*parameters)(TDevice&)) {
    for (const TChunkOrder order : kChunkOrders) {
      for (const TKitChunkCase& c : cases) {
        SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
        const TPtr<TDevice> device = create();
        const TChunkReadResult result = ReadChunk(*device, c.mLayout, order, c.mCut);
        EXPECT_EQ(result.mError, c.mError);
        if (result.mError.empty()) {
          EXPECT_EQ(result.mPosition, size);
        }
        EXPECT_EQ(device->IsActive(), c.mActive);
        const std::vector<TFilterDeviceParameter*> read = parameters(*device);
        ASSERT_EQ(read.size(), c.mValues.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
          EXPECT_EQ(read[i]->AudioValue().Value(), c.mValues[i]) << i;
          EXPECT_EQ(read[i]->mValue.Value(), c.mValues[i]) << i;
        }
      }
    }
  }
  // The parameters after "IsActive" carry these display names, in this order.
  static void ExpectParameterNames(TFilterDevice& device, const std::vector<std::string>& names) {
    ASSERT_EQ(device.ParameterCount(), static_cast<int>(names.size()) + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(device.ParameterAt(static_cast<int>(i) + 1)->DisplayName().Value().ToStdString(TString::kEncodingUtf8),
                names[i]);
    }
  }

  // ---- parameter values and texts
  // A change on the audio side, as the engine delivers it between blocks: the device glides.
  static void SetAudioValue(TFilterDeviceParameter& parameter, float value) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  // What the parameter's converter shows for a value.
  static std::string ParameterText(const TFilterDeviceParameter& parameter, float value) {
    return parameter.ValueConverter()->ValueToString(value, parameter.ValueRange()).ToStdString(TString::kEncodingUtf8);
  }
  // The fixture signal of track 0, `frames` long from frame `start`.
  static TKitStereo FixtureBlock(int frames, int64_t start = 0) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, start + i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 1, start + i);
    }
    return block;
  }

  // ---- direct processing (Audio role, flush-to-zero)

  static void Process(TDspDevice& device, TKitStereo& block) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    const TScopedFlushToZero flushToZero;
    device.Process(block.mLeft.data(), block.mRight.data(), block.Frames());
  }
  // What Process, ProcessBypassed and AdvanceIdle allocated together over a block of noise.
  static int64_t ProcessingAllocations(TDspDevice& device, int frames) {
    TKitStereo block(frames, 0.0f, 0.0f);
    for (int i = 0; i < frames; ++i) {
      block.mLeft[static_cast<std::size_t>(i)] = KitFixtureSample(0, 0, i);
      block.mRight[static_cast<std::size_t>(i)] = KitFixtureSample(0, 1, i);
    }
    const TScopedFlushToZero flushToZero;
    return AudioRoleAllocations([&] {
      device.Process(block.mLeft.data(), block.mRight.data(), frames);
      device.ProcessBypassed(block.mLeft.data(), block.mRight.data(), frames);
      device.AdvanceIdle(block.mLeft.data(), block.mRight.data(), frames);
    });
  }
  // Where the largest sample of an impulse at frame 0 comes out on the left, through Process
  // or ProcessBypassed; -1 when nothing comes out.
  static int ImpulseDelay(TDspDevice& device, bool bypassed, int frames = 4096) {
    TKitStereo block(frames, 0.0f, 0.0f);
    block.mLeft[0] = 10000.0f;
    block.mRight[0] = 10000.0f;
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      const TScopedFlushToZero flushToZero;
      bypassed ? device.ProcessBypassed(block.mLeft.data(), block.mRight.data(), frames)
               : device.Process(block.mLeft.data(), block.mRight.data(), frames);
    }
    int where = -1;
    float largest = 0.0f;
    for (int i = 0; i < frames; ++i) {
      const float size = std::fabs(block.mLeft[static_cast<std::size_t>(i)]);
      if (size > largest) {
        largest = size;
        where = i;
      }
    }
    return where;
  }

  // ---- the chain run

  // The output of the run, track by track, left then right; the allocations of the audio
  // thread and the slaves after the first block go to `allocations`.
  std::vector<float> RenderChains(const TKitChainSetup& setup, int threadPreference, int64_t* allocations) {
    while (Song().Tracks().Count() < mKitTrackBase + kKitTracks) {
      InsertTrack(Song(), 0, u"Kit");
    }
    Prefs().mNumberOfConcurrentAudioThreads = threadPreference;
    TPlayerEngineMixer::SetSlaveRunner(&KitFlaggedSlaveRunner);
    TPlayerEngine& engine = MakeEngine();
    SetPairs(engine, 1, 1);
    SetBlockSize(engine, setup.mFrames);
    engine.SetSampleRate(setup.mSampleRate);
    SetRampRateFactor(44100.0f / static_cast<float>(setup.mSampleRate));

    std::vector<TPtr<TFilterDevice>> documents;
    std::vector<TPtr<TFilterDevice>> metaDocuments;
    std::vector<TPtr<TDspDevice>> devices;
    std::vector<TKitCaptureDspDevice*> captures;
    std::vector<TPtr<TPlayerDspDeviceChain>> chains;
    const TPtr<TSpyDspDocument> helperDocument(new TSpyDspDocument());
    for (int track = 0; track < kKitTracks; ++track) {
      const TPtr<TFilterDevice> document = CreateByTypeName(setup.mTypeName);
      if (!document) {
        return {};
      }
      if (setup.mConfigure) {
        setup.mConfigure(*document);
      }
      PumpUntilIdle();
      documents.push_back(document);
      const TPtr<TDspDevice> device = CreateDsp(*document);
      if (!device) {
        return {};
      }
      TPtr<TDspDevice> meta;
      if (setup.mMetaTypeName) {
        const TPtr<TFilterDevice> metaDocument = CreateByTypeName(setup.mMetaTypeName);
        if (!metaDocument) {
          return {};
        }
        if (setup.mConfigureMeta) {
          setup.mConfigureMeta(*metaDocument);
        }
        PumpUntilIdle();
        metaDocuments.push_back(metaDocument);
        meta = CreateDsp(*metaDocument);
        if (!meta) {
          return {};
        }
      }
      const TScopedThreadRole audio(kThreadRoleAudio);
      TPlayerTrack& player = *engine.PlayerSong().Track(track);
      const TPtr<TPlayerDspDeviceChain> chain(new TPlayerDspDeviceChain(
          &engine.PlayerSong(), &player, nullptr, nullptr, &player.Document().FilterDevices()));
      chain->Build();
      player.SetDeviceChain(chain.Get());
      chains.push_back(chain);
      const TPtr<TDspDevice> signal(
          new TKitSignalDspDevice(helperDocument.Get(), track, setup.mFrames, setup.mSignal));
      auto* capture = new TKitCaptureDspDevice(helperDocument.Get(), setup.mBlocks * setup.mFrames);
      const TPtr<TDspDevice> captureHeld(capture);
      for (TDspDevice* step : {signal.Get(), device.Get(), captureHeld.Get()}) {
        chain->InsertDevice(step, chain->DeviceCount());
        step->ChangeMaxBlockSize(setup.mFrames);
      }
      signal->WakeUp();
      captureHeld->WakeUp();
      devices.insert(devices.end(), {signal, device, captureHeld});
      captures.push_back(capture);
      if (meta) {
        chain->InsertDevice(meta.Get(), chain->DeviceCount());
        meta->ChangeMaxBlockSize(setup.mFrames);
        devices.push_back(meta);
      }
    }
    engine.Mixer().mNeedsReplan = true;

    TEngineTestChannels inputs(1, setup.mFrames);
    TEngineTestChannels outputs(1, setup.mFrames);
    const int64_t slavesBefore = AllocationTrap::RealtimeAllocationCount();
    int64_t audioAllocations = 0;
    for (int block = 0; block < setup.mBlocks; ++block) {
      if (setup.mHostInput) {
        for (int i = 0; i < setup.mFrames; ++i) {
          const int64_t frame = static_cast<int64_t>(block) * setup.mFrames + i;
          inputs.LeftChannel(0)[i] = setup.mHostInput(0, frame);
          inputs.RightChannel(0)[i] = setup.mHostInput(1, frame);
        }
      }
      bool edited = false;
      for (const TKitEdit& edit : setup.mEdits) {
        if (edit.mBlock == block) {
          for (const TPtr<TFilterDevice>& document : documents) {
            edit.mEdit(*document);
          }
          edited = true;
        }
      }
      if (block == 0 || edited) {
        ProcessBlock(engine, inputs, outputs, setup.mFrames, nullptr);
      } else {
        audioAllocations += AudioRoleAllocations([&] {
          engine.ProcessWithoutDenormals(inputs.Left(), inputs.Right(), outputs.Left(), outputs.Right(),
                                         setup.mFrames, nullptr);
        });
      }
    }
    *allocations = audioAllocations + AllocationTrap::RealtimeAllocationCount() - slavesBefore;
    EXPECT_EQ(engine.Mixer().SlaveCount(), threadPreference > 1 ? threadPreference : 0);

    std::vector<float> rendered;
    for (const TKitCaptureDspDevice* capture : captures) {
      EXPECT_EQ(static_cast<int>(capture->mLeft.size()), setup.mBlocks * setup.mFrames);
      rendered.insert(rendered.end(), capture->mLeft.begin(), capture->mLeft.end());
      rendered.insert(rendered.end(), capture->mRight.begin(), capture->mRight.end());
    }
    captures.clear();
    devices.clear();
    chains.clear();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    documents.clear();
    metaDocuments.clear();
    TPlayerEngineMixer::SetSlaveRunner(nullptr);
    SetRampRateFactor(1.0f);
    return rendered;
  }

  // The run with 0, 2 and 3 slaves: the same output, the golden file's, no allocations.
  // Answers the output (empty when a run failed), so that a test can look at samples of it.
  std::vector<float> ExpectChainRunsAlike(const TKitChainSetup& setup, const std::string& golden) {
    int64_t allocations = -1;
    const std::vector<float> reference = RenderChains(setup, 0, &allocations);
    if (reference.size() != static_cast<std::size_t>(kKitTracks * 2 * setup.mBlocks * setup.mFrames)) {
      ADD_FAILURE() << "the run without slaves gave " << reference.size() << " samples";
      return {};
    }
    EXPECT_EQ(allocations, 0) << "without slaves";
    for (const int threads : {2, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " slaves");
      const std::vector<float> rendered = RenderChains(setup, threads, &allocations);
      EXPECT_EQ(rendered.size(), reference.size());
      EXPECT_TRUE(rendered.size() == reference.size() &&
                  std::memcmp(rendered.data(), reference.data(), reference.size() * sizeof(float)) == 0);
      EXPECT_EQ(allocations, 0);
    }
    ExpectMatchesGoldenFile(
        "devices/" + golden + ".f32",
        std::string(reinterpret_cast<const char*>(reference.data()), reference.size() * sizeof(float)));
    return reference;
  }
  // A sample of a run's output.
  static float RenderedSample(const std::vector<float>& rendered, const TKitChainSetup& setup, int track,
                              int channel, int frame) {
    const std::size_t length = static_cast<std::size_t>(setup.mBlocks * setup.mFrames);
    return rendered[(static_cast<std::size_t>(track) * 2 + static_cast<std::size_t>(channel)) * length +
                    static_cast<std::size_t>(frame)];
  }

private:
  int mChunkFiles = 0;
  // The song's own tracks, which stay behind the kit's.
  int mKitTrackBase = 0;
};
