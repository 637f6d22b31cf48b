/*
 * Plays the plug-in side of the server protocol with one class whose behaviour varies by kind.
 * CreateStandInPlugin picks the kind from the requested file name, and Create then describes the
 * plug-in to the host. Parameter and program changes are stored first and then announced as
 * events. Process turns the stored gain and the last note from SendMidiEvents into samples. The
 * synth generates a sine, while all other kinds scale their inputs.
 */
#include "tools/plugin-server/StandInPlugins.h"

#include "model/devices/AudioPlugin.h"

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

using namespace RemotePluginProtocol;

namespace {

// The count and the indices below also fix the order of the name table and of the floats in the
// state chunk, so they have to change together.
constexpr int kSipParameterCount = 3;
constexpr int kSipGain = 0;
constexpr int kSipHang = 1;
constexpr int kSipMode = 2;

// kShell, kHuge and kGrowing process sound like kEffect. They differ in what they announce.
enum class ESipKind { kSynth, kEffect, kWideEffect, kShell, kHuge, kGrowing };

constexpr int32_t kSipHugeCount = 2147483647;

// Values and program are atomics, so they can be set while a block is processed. The note fields
// are plain members used by SendMidiEvents and Process, so those two calls must not overlap.
class TStandInPlugin : public TRemoteServedPlugin {
public:
  explicit TStandInPlugin(ESipKind kind) : mKind(kind) {
    // Process doubles this value, so 0.5 gives a gain of 1.0. The other values start at zero.
    mValues[kSipGain].store(0.5f);
  }

  // Accepts any request, because unknown names were already turned away in CreateStandInPlugin. A
  // sample rate of zero or less becomes 44100, since Process divides by it.
  bool Create(const TCreateRequest& request, TCreateReply& reply) override {
    mSampleRate = request.mSampleRate > 0 ? request.mSampleRate : 44100;
    const bool synth = mKind == ESipKind::kSynth;
    reply.mName = synth ? u"Stand-in Synth" : u"Stand-in Effect";
    reply.mDisplayName = synth ? u"Korvane: Stand-in Synth" : u"Korvane: Stand-in Effect";
    reply.mProductName = u"Stand-in";
    reply.mIsSynth = synth;
    reply.mPassesThroughWhenInactive = !synth;
    reply.mReceivesMidi = synth;
    // The huge kind announces far more parameters than exist. Requests for index 3 and above get
    // an empty description and the value 0.
    reply.mParameterCount = mKind == ESipKind::kHuge ? kSipHugeCount : kSipParameterCount;
    reply.mProgramCount = 4;
    reply.mAutoSuspend = request.mAutoSuspend;
    reply.mMultiProcessors = request.mMultiProcessors;
    reply.mDpiAware = request.mDpiAware;
    if (mKind == ESipKind::kShell) {
      reply.mContainedPluginsPath = WriteContainedPlugins();
    }
    return true;
  }

  TString LogInfo() override { return TString(u"Stand-in plug-in"); }

  TParameterDescription ParameterDescription(int index) override {
    TParameterDescription description;
    static const char16_t* const names[kSipParameterCount] = {u"Gain", u"Hang", u"Mode"};
    if (index < 0 || index >= kSipParameterCount) {
      return description;
    }
    description.mName = names[index];
    description.mUnitLabel = index == kSipGain ? u"dB" : u"";
    description.mDefaultValue = index == kSipGain ? 0.5f : 0.0f;
    description.mToggle = index == kSipHang;
    description.mList = index == kSipMode;
    if (index == kSipMode) {
      description.mValueNames.push_back(TString(u"Soft"));
      description.mAnnouncedValueNames = 3;
    }
    return description;
  }

  float ParameterValue(int index) override {
    return index >= 0 && index < kSipParameterCount ? mValues[index].load() : 0.0f;
  }

  // An index out of range is ignored and sends no event. Otherwise the value is stored before the
  // events go out, so whoever reacts to one reads the new value.
  void SetParameterValue(int index, float value, int32_t role) override {
    if (index < 0 || index >= kSipParameterCount) {
      return;
    }
    mValues[index].store(value);
    // The growing kind announces its new count ahead of the ordinary change event for the same
    // call.
    if (mKind == ESipKind::kGrowing && index == kSipMode) {
      TEventMessage grown = MakeEventMessage(EServerEvent::kParameterCountChanged, -1);
      grown.Arguments().SetInt32(8, kSipHugeCount);
      SendEvent(grown);
    }
    TEventMessage message = MakeEventMessage(EServerEvent::kParameterChanged, role);
    message.Arguments().SetInt32(8, mProgram.load());
    message.Arguments().SetInt32(12, index);
    message.Arguments().SetFloat(16, value);
    SendEvent(message);
  }

  TString ParameterDisplay(int index) override {
    // Shows the value in rounded hundredths: 0.5 reads "50", and an index out of range reads "0".
    return TString(std::to_string(static_cast<int>(std::lround(ParameterValue(index) * 100))).c_str());
  }

  int CurrentProgram() override { return mProgram.load(); }
  // The event goes out with role -1 whatever role is passed in. The parameter values themselves
  // are not touched.
  void SetCurrentProgram(int program, int32_t role) override {
    mProgram.store(program);
    TEventMessage message = MakeEventMessage(EServerEvent::kParameterValuesChanged, -1);
    message.Arguments().SetInt32(8, program);
    SendEvent(message);
  }
  // Slow on purpose: the library waits several steps for this reply.
  TString ProgramName(int program) override {
    ::usleep(40000);
    // Programs count from 0 but are named from 1, so program 0 is "Program 1".
    return TString(("Program " + std::to_string(program + 1)).c_str());
  }

  bool UsesChunks() override { return true; }
  // Three floats make 12 bytes, in parameter order and in the machine's own byte order.
  std::vector<uint8_t> StateChunk() override {
    std::vector<uint8_t> bytes(kSipParameterCount * sizeof(float));
    for (int i = 0; i < kSipParameterCount; ++i) {
      const float value = mValues[i].load();
      std::memcpy(bytes.data() + i * sizeof(float), &value, sizeof value);
    }
    return bytes;
  }
  void SetStateChunk(const std::vector<uint8_t>& bytes) override {
    // Reads whole floats as far as the chunk goes. With 10 bytes, two values are set and the third
    // keeps its old one, because it would need 12. Extra bytes are ignored, and no events are
    // sent.
    for (int i = 0; i < kSipParameterCount && (i + 1) * sizeof(float) <= bytes.size(); ++i) {
      float value;
      std::memcpy(&value, bytes.data() + i * sizeof(float), sizeof value);
      mValues[i].store(value);
    }
  }

  int InputBusCount() override { return mKind == ESipKind::kSynth ? 0 : 1; }
  int InputBusChannelCount(int bus) override { return bus == 0 && InputBusCount() > 0 ? Width() : 0; }
  int OutputBusCount() override { return 1; }
  int OutputBusChannelCount(int bus) override { return bus == 0 ? Width() : 0; }
  void SetSampleRate(int rate) override {
    if (rate > 0) {
      mSampleRate = rate;
    }
  }

  // One voice: a new note replaces the sounding one, and a release counts only for the current
  // note. After on 60, on 64, off 60, note 64 goes on. The mask drops the channel, and a note-on
  // with velocity 0 is a release, as usual in MIDI.
  void SendMidiEvents(const std::vector<TMidiEvent>& events) override {
    for (const TMidiEvent& event : events) {
      if ((event.mStatus & 0xF0) == 0x90 && event.mData2 > 0) {
        mNote = event.mData1;
        mVelocity = event.mData2;
        // A negative offset starts the note with the block. Process uses the offset once and then
        // resets it.
        mNoteStart = std::max(0, event.mFrameOffset);
        mPhase = 0.0;
      } else if ((event.mStatus & 0xF0) == 0x80 || (event.mStatus & 0xF0) == 0x90) {
        if (event.mData1 == mNote) {
          mNote = -1;
        }
      }
    }
  }

  void Process(const float* const* inputs, int inputCount, float* const* outputs, int outputCount, int frames,
               const THostTimeInfo*) override {
    // The value is read again on each turn, so the block goes on once "Hang" is back at 0.5 or
    // below.
    while (mValues[kSipHang].load() > 0.5f) {
      ::usleep(10000);  // a plug-in that stopped answering; the library must not wait for it
    }
    const float gain = 2.0f * mValues[kSipGain].load();
    if (mKind == ESipKind::kSynth) {
      // Phase advance per sample, in cycles. Note 69 gives 440 / 44100, about 0.00998, and 12
      // notes higher doubles it.
      const double step = mNote < 0 ? 0.0 : 440.0 * std::pow(2.0, (mNote - 69) / 12.0) / mSampleRate;
      for (int i = 0; i < frames; ++i) {
        float sample = 0.0f;
        // Samples before the note's offset stay silent and do not advance the phase, so the sine
        // starts at zero on its first sample.
        if (mNote >= 0 && i >= mNoteStart) {
          sample = gain * static_cast<float>(mVelocity) / 127.0f * static_cast<float>(std::sin(6.283185307179586 * mPhase));
          mPhase += step;
        }
        for (int c = 0; c < outputCount; ++c) {
          outputs[c][i] = sample;
        }
      }
      // The offset belonged to this block. Kept, it would cut a gap into the start of the next
      // one.
      mNoteStart = 0;
      return;
    }
    for (int c = 0; c < outputCount; ++c) {
      for (int i = 0; i < frames; ++i) {
        // Outputs without a matching input are silenced, not left with what the buffer held.
        outputs[c][i] = c < inputCount ? gain * inputs[c][i] : 0.0f;
      }
    }
  }

private:
  int Width() const { return mKind == ESipKind::kWideEffect ? 70 : 2; }

  // One sub-plug-in identifier per line, in the server's state folder.
  static TString WriteContainedPlugins() {
    // The process id keeps servers running side by side from writing the same file.
    const std::string path = TRemotePluginServer::StateFolder().ToStdString(TString::kEncodingUtf8) + "shell-" +
                             std::to_string(::getpid()) + ".txt";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // The three lines end in CR LF, LF and CR, so a reader has to handle all of them. The binary
    // mode keeps the bytes as written.
    file << "First\r\nSecond\nThird\r";
    // If the file could not be opened, the path is empty.
    return file ? TString(path.c_str(), TString::kEncodingUtf8) : TString();
  }

  ESipKind mKind;
  std::atomic<float> mValues[kSipParameterCount] = {};
  std::atomic<int> mProgram{0};
  int mSampleRate = 44100;
  int mNote = -1;
  int mVelocity = 0;
  int mNoteStart = 0;
  // Counted in cycles, not radians. Process multiplies by two pi when it takes the sine.
  double mPhase = 0.0;
};

}  // namespace

std::unique_ptr<TRemoteServedPlugin> CreateStandInPlugin(const TCreateRequest& request) {
  const TString& path = request.mPath;
  // Keeps what follows the last slash, so folders in the path have no say in the kind.
  const TString name = path.SubString(path.FindChar(u'/', path.Length() - 1, true) + 1);
  // The stand-in a file is, by the start of its name.
  static constexpr struct {
    const char16_t* mPrefix;
    ESipKind mKind;
  } kKinds[] = {
      {u"stand-in-synth", ESipKind::kSynth},
      {u"stand-in-wide-effect", ESipKind::kWideEffect},
      {u"stand-in-effect", ESipKind::kEffect},
      {u"stand-in-huge-effect", ESipKind::kHuge},
      {u"stand-in-growing-effect", ESipKind::kGrowing},
      {u"stand-in-shell", ESipKind::kShell},
  };
  // No prefix in the table is the start of another, so the order of the entries does not affect
  // the result.
  for (const auto& kind : kKinds) {
    if (name.StartsWith(TString(kind.mPrefix))) {
      return std::make_unique<TStandInPlugin>(kind.mKind);
    }
  }
  // Null is how an unknown name is refused.
  return nullptr;
}
