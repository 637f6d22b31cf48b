// Scripts of up to 64 VST 2.4 host calls on a new instance: opcodes with edge values, text
// buffers of exactly the sizes the shell promises, event lists with odd types and offsets,
// transports, rates and block sizes at their edges, and blocks of every length up to the
// host's buffers. Every output sample must be finite, every parameter value in 0..1, every
// text end inside its buffer, and no call but making and closing an instance may take longer
// than a second.

#include "fuzz/support/ShellFuzzing.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns the input bytes into a series of host calls on a fresh effect. TScript hands the bytes out
// in order: RunCall spends one on choosing a call, and the chosen helper draws its arguments from
// the same script, so each draw shifts what later calls see. Timed wraps the calls that have a
// time limit, and the helpers check samples, values and texts that come back. The transport and
// process level outlive an input, so the target resets them at the end.
constexpr int kScriptCalls = 64;
// The host's buffers: longer than the largest block the shell takes, so that a longer block
// goes through in pieces.
constexpr int kHostFrames = 20000;

// Entries are picked by position, so inserting or reordering them changes what existing inputs and
// seeds mean. The same holds for the other tables and for the order of draws.
const int32_t kEdgeInts[] = {0,     1,     -1,    2,      7,         16,        63,       64,      127,
                             128,   255,   256,   511,    512,       1023,      1024,     4096,    8192,
                             16383, 16384, 16385, 65536,  1 << 20,   INT32_MAX, INT32_MIN, INT32_MAX - 1, -1024};
const float kEdgeFloats[] = {0.0f,      1.0f,     -1.0f,    0.5f,      std::numeric_limits<float>::quiet_NaN(),
                             INFINITY,  -INFINITY, FLT_MAX, -FLT_MAX,  FLT_MIN,
                             1e-42f,    44100.0f, 48000.0f, 96000.0f,  192000.0f,
                             8000.0f,   7999.0f,  768000.0f, 768001.0f, 1e9f,
                             1.0000001f, -0.0f,   2.0f,     0.9999999f, 22050.0f};
const double kEdgeDoubles[] = {0.0, 1.0, -1.0, 120.0, 9999.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                               INFINITY, 44100.0, 1e-310, 4.5, 16.0, 1e15};

// The script's bytes, read from the front; zeros once they run out.
class TScript {
public:
  TScript(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
  bool Done() const { return mAt >= mSize; }
  // Returning zero past the end lets a call that has begun finish drawing its arguments.
  uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
  // Lowest byte first: 01 02 00 00 gives 513.
  int32_t Raw32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value |= static_cast<uint32_t>(Byte()) << (8 * i);
    }
    return static_cast<int32_t>(value);
  }
  template <class T, std::size_t N>
  T Pick(const T (&values)[N]) {
    // Wraps round the table, whose length comes from its type: with 27 entries, byte 28 picks
    // entry 1. A table of more than 256 entries would have a tail no byte reaches.
    return values[Byte() % N];
  }
  // An edge value mostly, now and then any.
  int32_t Int() { return (Byte() & 7) == 7 ? Raw32() : Pick(kEdgeInts); }
  float Float() {
    // One selector value in eight leads here and costs five bytes in all; an edge value costs two.
    // The four bytes become the float's bit pattern, so NaNs and denormals can occur.
    if ((Byte() & 7) == 7) {
      const int32_t bits = Raw32();
      float value;
      std::memcpy(&value, &bits, sizeof(value));
      return value;
    }
    return Pick(kEdgeFloats);
  }
  // One selector value in four widens a float draw, which reads a selector of its own.
  double Double() { return (Byte() & 3) == 3 ? static_cast<double>(Float()) : Pick(kEdgeDoubles); }
  std::string Text(std::size_t most) {
    std::string text;
    for (std::size_t count = Byte() % (most + 1); count > 0; --count) {
      const char c = static_cast<char>(Byte());
      // A zero would end the text early for a reader of C strings, so it becomes 'a' and the drawn
      // length holds, even when the script runs out midway.
      text += c == 0 ? 'a' : c;
    }
    return text;
  }

private:
  const uint8_t* mData;
  std::size_t mSize;
  std::size_t mAt = 0;
};

// The host's channel buffers, one per channel of the effect.
struct THostBuffers {
  // At least one channel is made even for a count of zero or less, so mPointers[0] exists. The
  // pointers refer to this object's own storage: resizing a channel, or using a copy after the
  // original is gone, would leave them dangling.
  explicit THostBuffers(int channels) : mStorage(static_cast<std::size_t>(std::max(channels, 1)), std::vector<float>(kHostFrames)) {
    for (auto& channel : mStorage) {
      mPointers.push_back(channel.data());
    }
  }
  std::vector<std::vector<float>> mStorage;
  std::vector<float*> mPointers;
};

const char* gCurrentCall = "";

// The longest a host call may take (LUMBO_FUZZ_CALL_SECONDS, 1 by default).
double LongestCallSeconds() {
  static const double seconds = [] {
    const char* text = std::getenv("LUMBO_FUZZ_CALL_SECONDS");
    // Text that is not a number reads as 0 in atof, so "abc", "0" and "-1" all give 1.0, while
    // "2.5" gives 2.5.
    return text && std::atof(text) > 0.0 ? std::atof(text) : 1.0;
  }();
  return seconds;
}

// The call, timed.
template <class TCall>
void Timed(const char* name, TCall&& call) {
  gCurrentCall = name;
  // The steady clock is not moved by changes to the system time. The limit is compared once the
  // call has returned.
  const auto start = std::chrono::steady_clock::now();
  call();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (seconds > LongestCallSeconds()) {
    std::fprintf(stderr, "==lumbo-fuzz== the host call %s took %.2f s\n", name, seconds);
    fuzz::Fail("a host call takes longer than a second");
  }
}

void ProcessBlock(AEffect* effect, TScript& script, bool accumulating) {
  // Both sets are new and zeroed for each block, so an accumulating call adds to finite values.
  THostBuffers inputs(effect->numInputs);
  THostBuffers outputs(effect->numOutputs);
  const int32_t wanted = script.Int();
  // Large counts are cut to the buffers' length, 65536 to 20000, but negative ones go through as
  // drawn to see how the effect takes them.
  const int frames = wanted < 0 ? wanted : std::min(wanted, kHostFrames);
  // The drawn float only chooses between two finite levels. Feeding it in directly could put NaN
  // or infinity into the input and make the check on the output meaningless.
  const float level = std::isfinite(script.Float()) ? 0.5f : -0.75f;
  for (auto& channel : inputs.mStorage) {
    std::fill(channel.begin(), channel.end(), level);
  }
  const bool inPlace = (script.Byte() & 1) != 0 && effect->numInputs > 0;
  if (inPlace) {
    // Only the first channel is shared; the other outputs keep their own buffers.
    outputs.mPointers[0] = inputs.mPointers[0];
  }
  Timed(accumulating ? "process" : "processReplacing", [&] {
    if (accumulating) {
      effect->process(effect, inputs.mPointers.data(), outputs.mPointers.data(), frames);
    } else {
      effect->processReplacing(effect, inputs.mPointers.data(), outputs.mPointers.data(), frames);
    }
  });
  for (int channel = 0; channel < effect->numOutputs; ++channel) {
    // Read through the pointer table, not mStorage, since in place the first output lies in the
    // input's buffer.
    const float* samples = outputs.mPointers[static_cast<std::size_t>(channel)];
    // A negative block has no samples to check.
    for (int frame = 0; frame < std::max(frames, 0); ++frame) {
      fuzz::Require(std::isfinite(samples[frame]), "every output sample is finite");
    }
  }
}

void SendEvents(AEffect* effect, TScript& script) {
  const int count = script.Byte() % 9;
  // Each event in a buffer of its own, larger than any event record.
  std::vector<std::unique_ptr<uint8_t[]>> storage;
  std::vector<VstEvent*> pointers;
  for (int i = 0; i < count; ++i) {
    storage.emplace_back(new uint8_t[64]());
    auto* event = reinterpret_cast<VstMidiEvent*>(storage.back().get());
    const uint8_t kind = script.Byte();
    // Of 256 byte values, 200 give a MIDI event, 30 a system exclusive one and 26 a drawn type.
    event->type = kind < 200 ? kVstMidiType : kind < 230 ? kVstSysExType : script.Int();
    event->byteSize = (script.Byte() & 3) == 0 ? script.Int() : static_cast<int32_t>(sizeof(VstMidiEvent));
    // An odd byte allows offsets that are negative or far beyond a block; an even one keeps them
    // in 0 to 255.
    event->deltaFrames = (script.Byte() & 1) ? script.Int() : script.Byte();
    for (int b = 0; b < 4; ++b) {
      event->midiData[b] = static_cast<char>(script.Byte());
    }
    pointers.push_back(reinterpret_cast<VstEvent*>(event));
  }
  // The list's record declares two pointers; the host's list holds them all.
  std::vector<uint8_t> list(sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<std::size_t>(count));
  auto* events = reinterpret_cast<VstEvents*>(list.data());
  // The list is sized for the declared pointers plus count more, so even an empty list is a whole
  // record. It, the pointers and the event buffers all live until the dispatch returns.
  events->numEvents = count;
  if (!pointers.empty()) {
    std::memcpy(events->events, pointers.data(), sizeof(VstEvent*) * pointers.size());
  }
  Timed("effProcessEvents", [&] { fuzz::Dispatch(effect, effProcessEvents, 0, 0, events); });
}

void ChangeTransport(TScript& script) {
  // A reference to the host's own record: nothing is sent to the effect here, and the values stay
  // for later calls until the next change.
  VstTimeInfo& transport = fuzz::HostTransport();
  transport.samplePos = script.Double();
  transport.sampleRate = script.Double();
  transport.ppqPos = script.Double();
  transport.tempo = script.Double();
  transport.barStartPos = script.Double();
  transport.cycleStartPos = script.Double();
  transport.cycleEndPos = script.Double();
  transport.timeSigNumerator = script.Int();
  transport.timeSigDenominator = script.Int();
  transport.flags = script.Raw32();
  fuzz::HostProcessLevel() = script.Byte() % 6;
}

// A text opcode and the size of its buffer.
struct TTextCall {
  int32_t mOpcode;
  int mSize;
  const char* mName;
};

// The text opcodes with buffers of the sizes the shell promises.
void AskText(AEffect* effect, TScript& script) {
  static const TTextCall kCalls[] = {
      {effGetParamName, 16, "effGetParamName"},
      {effGetParamLabel, 16, "effGetParamLabel"},
      {effGetParamDisplay, kVstMaxProgNameLen, "effGetParamDisplay"},
      {effGetProgramName, kVstMaxProgNameLen, "effGetProgramName"},
      {effGetProgramNameIndexed, kVstMaxProgNameLen, "effGetProgramNameIndexed"},
      {effGetEffectName, kVstMaxEffectNameLen, "effGetEffectName"},
      {effGetVendorString, kVstMaxVendorStrLen, "effGetVendorString"},
      {effGetProductString, kVstMaxProductStrLen, "effGetProductString"},
  };
  const TTextCall& call = script.Pick(kCalls);
  const int32_t index = script.Int();
  // Allocated at exactly the promised size, so that a memory checker such as AddressSanitizer can
  // notice a write one byte too far.
  const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(call.mSize)]);
  // A non-zero fill, so a terminator found later must have been written by the effect.
  std::memset(buffer.get(), 0x55, static_cast<std::size_t>(call.mSize));
  VstIntPtr answer = 0;
  Timed(call.mName, [&] { answer = fuzz::Dispatch(effect, call.mOpcode, index, script.Int(), buffer.get()); });
  // A buffer the effect wrote to holds a terminated text.
  if (answer != 0 || buffer[0] != 0x55) {
    fuzz::Require(::memchr(buffer.get(), 0, static_cast<std::size_t>(call.mSize)) != nullptr,
                  "a text ends inside its buffer");
  }
}

void PassText(AEffect* effect, TScript& script) {
  static const TTextCall kCalls[] = {
      {effSetProgramName, kVstMaxProgNameLen, "effSetProgramName"},
      {effCanDo, 64, "effCanDo"},
      {effString2Parameter, 64, "effString2Parameter"},
  };
  const TTextCall& call = script.Pick(kCalls);
  // One byte less than the buffer, which starts zeroed, so the text stays terminated: at most 63
  // characters in 64 bytes.
  const std::string text = script.Text(static_cast<std::size_t>(call.mSize - 1));
  const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(call.mSize)]());
  std::memcpy(buffer.get(), text.data(), text.size());
  const int32_t index = script.Int();
  Timed(call.mName, [&] { fuzz::Dispatch(effect, call.mOpcode, index, 0, buffer.get()); });
}

void OtherCall(AEffect* effect, TScript& script) {
  static const int32_t kOpcodes[] = {
      effGetProgram,    effSetProgram,       effEditGetRect,  effEditOpen,      effEditClose,       effEditIdle,
      effCanBeAutomated, effGetInputProperties, effGetOutputProperties, effGetPlugCategory, effSetBypass,
      effGetVendorVersion, effVendorSpecific, effGetTailSize, effIdle,          effGetParameterProperties,
      effKeysRequired,  effGetVstVersion,    effEditKeyDown,  effEditKeyUp,     effSetEditKnobMode,
      effSetProcessPrecision, 9, 16, 17, 18, 20, 21, 22, 28, 30, 31, 32, 36, 37, 38, 39, 40, 41, 43, 46, 54, 55,
      62, 63, 64, 65, 66, 67, 68, 70, 71, 72, 73, 74, 75, 76, 78, 200, -1};
  const int32_t opcode = script.Pick(kOpcodes);
  const int32_t index = script.Int();
  const VstIntPtr value = script.Int();
  const float opt = script.Float();
  // Room for any record these opcodes fill (pin properties, a rectangle's pointer).
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[512]());
  // effEditOpen expects a parent window in this argument, and the scratch buffer is not one.
  void* ptr = opcode == effEditOpen ? nullptr : buffer.get();
  Timed("dispatcher", [&] { fuzz::Dispatch(effect, opcode, index, value, ptr, opt); });
}

void Arrangement(AEffect* effect, TScript& script) {
  VstSpeakerArrangement input{};
  VstSpeakerArrangement output{};
  input.type = script.Int();
  // The record has room for eight speakers, so the count never claims more, while -1 keeps a
  // negative case: 65536 becomes 8 and -1024 becomes -1.
  input.numChannels = std::clamp(script.Int(), -1, 8);
  output.type = script.Int();
  output.numChannels = std::clamp(script.Int(), -1, 8);
  Timed("effSetSpeakerArrangement", [&] {
    fuzz::Dispatch(effect, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output);
  });
  VstSpeakerArrangement* inputs = nullptr;
  VstSpeakerArrangement* outputs = nullptr;
  Timed("effGetSpeakerArrangement", [&] {
    // The effect is given the addresses of two pointers to fill in, the input's through the value
    // argument and the output's through ptr.
    fuzz::Dispatch(effect, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&inputs), &outputs);
  });
}

void Chunk(AEffect* effect, TScript& script) {
  const bool preset = (script.Byte() & 1) != 0;
  fuzz::TBytes chunk = fuzz::EffectChunk(effect, preset);
  // The effect's own chunk, a few bytes changed or cut.
  for (int changes = script.Byte() % 4; changes > 0 && !chunk.empty(); --changes) {
    // The new byte is drawn before the position, as C++17 evaluates the right side of an
    // assignment first. A negative draw becomes a large unsigned number, and the remainder brings
    // it inside the chunk.
    chunk[static_cast<std::size_t>(script.Raw32()) % chunk.size()] = script.Byte();
  }
  if ((script.Byte() & 3) == 0 && !chunk.empty()) {
    // The remainder is below the old size, so this cuts at least one byte and may leave nothing,
    // which is then sent as a null pointer with size 0.
    chunk.resize(static_cast<std::size_t>(script.Raw32()) % chunk.size());
  }
  Timed("effSetChunk", [&] {
    fuzz::Dispatch(effect, effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(chunk.size()),
                   chunk.empty() ? nullptr : chunk.data());
  });
}

// The effect is taken by reference because one branch closes it and opens another; the caller must
// go on with the new pointer.
void RunCall(AEffect*& effect, TScript& script) {
  switch (script.Byte() % 16) {
    case 0: {
      const float rate = script.Float();
      Timed("effSetSampleRate", [&] { fuzz::Dispatch(effect, effSetSampleRate, 0, 0, nullptr, rate); });
      break;
    }
    case 1: {
      const int32_t frames = script.Int();
      Timed("effSetBlockSize", [&] { fuzz::Dispatch(effect, effSetBlockSize, 0, frames); });
      break;
    }
    case 2: {
      const VstIntPtr on = script.Byte() & 1;
      Timed("effMainsChanged", [&] { fuzz::Dispatch(effect, effMainsChanged, 0, on); });
      break;
    }
    case 3:
    case 4:
      ProcessBlock(effect, script, false);
      break;
    case 5:
      ProcessBlock(effect, script, true);
      break;
    case 6:
      SendEvents(effect, script);
      break;
    case 7: {
      // An odd byte keeps the index in 0 to 9; an even one draws an edge value, often far out of
      // range.
      const int32_t index = (script.Byte() & 1) ? script.Byte() % 10 : script.Int();
      const float value = script.Float();
      Timed("setParameter", [&] { effect->setParameter(effect, index, value); });
      break;
    }
    case 8: {
      const int32_t index = (script.Byte() & 1) ? script.Byte() % 10 : script.Int();
      float value = 0.0f;
      Timed("getParameter", [&] { value = effect->getParameter(effect, index); });
      // NaN fails both comparisons, so it is caught as well.
      fuzz::Require(value >= 0.0f && value <= 1.0f, "a parameter's value lies in 0..1");
      break;
    }
    case 9:
      AskText(effect, script);
      break;
    case 10:
      PassText(effect, script);
      break;
    case 11:
      Chunk(effect, script);
      break;
    case 12:
      ChangeTransport(script);
      break;
    case 13:
      Arrangement(effect, script);
      break;
    case 14:
      OtherCall(effect, script);
      break;
    default:
      // With one case in 16 and one byte in eight, about one call in 128 replaces the instance.
      // The old one is closed first, and the rest of the script runs on the new one.
      if ((script.Byte() & 7) == 0) {
        fuzz::CloseEffect(effect);
        effect = fuzz::OpenEffect();
        fuzz::Require(effect != nullptr, "the library makes another instance");
      } else {
        OtherCall(effect, script);
      }
      break;
  }
}

// A few scripts: start-up as hosts do it, blocks at the edges, events and a chunk round trip.
void WriteScriptSeeds(const std::string& folder) {
  fuzz::WriteSeed(folder, "startup", {0, 11, 1, 13, 2, 1, 3, 15, 3, 14, 9, 5, 0, 8, 1, 2, 2, 0});
  fuzz::WriteSeed(folder, "blocks", {1, 19, 2, 1, 3, 0, 0, 0, 3, 1, 0, 0, 3, 17, 0, 0, 3, 18, 0, 0, 4, 22, 0, 1, 5, 15, 0, 0});
  fuzz::WriteSeed(folder, "events", {2, 1, 6, 3, 0, 0, 1, 0x90, 60, 100, 0, 10, 0, 1, 3, 0x80, 60, 0, 0, 240, 4, 1, 9, 0, 0, 0, 3, 15, 0, 0});
  fuzz::WriteSeed(folder, "texts", {9, 0, 0, 0, 9, 2, 3, 0, 9, 4, 5, 0, 10, 0, 5, 'h', 'e', 'l', 'l', 'o', 10, 1, 10, 'r', 'e', 'c', 'e', 'i', 'v', 'e', 'V', 's', 't'});
  fuzz::WriteSeed(folder, "chunks", {11, 0, 1, 5, 0, 0, 0, 0, 9, 11, 1, 0, 1, 2, 7, 1, 3, 3, 8, 1, 3});
  fuzz::WriteSeed(folder, "transport", {12, 3, 9, 4, 3, 4, 0, 0, 4, 4, 0xFF, 0xFF, 0, 0, 1, 2, 1, 3, 15, 0, 0});
}

int PrepareScriptTarget() {
  fuzz::PrepareShellProcess();
  fuzz::WriteSeedsIfAsked(&WriteScriptSeeds);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return PrepareScriptTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A copy, not a reference, so the script's changes do not reach it.
  const VstTimeInfo transport = fuzz::HostTransport();
  AEffect* effect = fuzz::OpenEffect();
  fuzz::Require(effect != nullptr, "the library makes an instance");
  TScript script(data, size);
  // Done is asked only between calls, so a call chosen by the last byte still runs, on zeros. An
  // empty input makes no scripted call but still goes through the checks and closing below.
  for (int call = 0; call < kScriptCalls && !script.Done(); ++call) {
    RunCall(effect, script);
  }
  fuzz::CheckEffectAnswers(effect);
  // The script may have left the effect switched on, so it is switched off before closing.
  Timed("effMainsChanged", [&] { fuzz::Dispatch(effect, effMainsChanged, 0, 0); });
  fuzz::CloseEffect(effect);
  // One process runs many inputs, so a leftover transport would make a result depend on earlier
  // inputs and a failure hard to repeat from its own bytes.
  fuzz::HostTransport() = transport;
  fuzz::HostProcessLevel() = 0;
  return 0;
}
