/*
 * Holds a convolver's impulse as document data and derives a playable buffer from it. Loading a
 * file reads it completely, scales the samples, stores them as bytes together with rate, name and
 * folder, and then rebuilds the buffer. Changes to the bytes or the rate only set a dirty flag;
 * UpdateImpulseBuffer turns that flag into one rebuild and one announcement, so it must run after
 * the last change of a group. Clearing, undo and document loading end in the same call.
 */
#include "model/devices/delay_reverb/ConvolverDevice.h"

#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentByteBag.h"
#include "dsp/converters/VolumeValueConverter.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "model/devices/NativeDeviceParameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

using TParameter = TFilterDeviceParameter;

// The two exponents are reciprocals, which makes the resample converter's two directions undo each
// other. Raising 0.5 to the first gives 1/3.
constexpr double kConvolverLog2Of3 = 1.584962500721156;
constexpr double kConvolverLog3Of2 = 0.6309297535714574;
// Applied once to each sample on loading, before it is stored: a read value of 32768 is kept as
// 0.5.
constexpr float kConvolverSampleScale = 1.0f / 65536.0f;
// Frames per read of a file whose channels are more than the two kept.
constexpr int kConvolverReadBlock = 16384;

TString ConvolverNoImpulseName() { return ExpandProductPlaceholders(TString(u"No impulse loaded")); }

float ConvolverDecibels(double decibels) {
  // Ten to the power of decibels / 20: -6 gives about 0.501 and 3 about 1.413.
  return static_cast<float>(std::exp(decibels * std::log(10.0) / 20.0));
}

TValueConverter<float>* NewConvolverConverter(float minimum, float maximum, const char16_t* unit,
                                              const char16_t* format) {
  return new TValueConverter<float>(TRange<float>(minimum, maximum), TString(unit), TString(), TString(format),
                                    TString(u"%g"));
}

TPtr<TParameter> MakeConvolverParameter(const char16_t* name, float minimum, float maximum, float defaultValue,
                                        TParameter::TParameterPolarity polarity,
                                        TValueConverter<float>* converter = nullptr) {
  return MakeDeviceParameter(TString(name), minimum, maximum, defaultValue, TParameter::kRamped, polarity,
                             TParameter::kDeviceOnly, converter);
}

// Little-endian float32, byte by byte.
std::vector<uint8_t> ConvolverBytesOf(const std::vector<float>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 4);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    uint32_t bits = 0;
    // Copying the bits avoids reading a float through an integer pointer, which the language does
    // not allow.
    std::memcpy(&bits, &samples[i], sizeof bits);
    for (int b = 0; b < 4; ++b) {
      // Shifting puts the lowest byte first whatever the machine's byte order, so documents read
      // the same everywhere. 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
      bytes[i * 4 + static_cast<std::size_t>(b)] = static_cast<uint8_t>(bits >> (8 * b));
    }
  }
  return bytes;
}

// The caller must supply at least frames * 4 bytes; no length is checked here.
std::vector<float> ConvolverSamplesOf(const uint8_t* bytes, std::size_t frames) {
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) {
      bits |= static_cast<uint32_t>(bytes[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
    }
    std::memcpy(&samples[i], &bits, sizeof bits);
  }
  return samples;
}

// The first two channels of the whole file, at the engine scale; throws TReadableException.
void ConvolverReadChannels(TAudioFile& file, int channels, std::vector<float>& left, std::vector<float>& right) {
  // The channels argument must be at least 1 and no more than the file has, since blocks 0 and 1
  // are used directly below.
  const int64_t frames = file.FrameCount();
  const int fileChannels = file.Channels();
  left.assign(static_cast<std::size_t>(frames), 0.0f);
  // An empty right side marks a mono file, and the later steps rely on that.
  right.assign(channels > 1 ? static_cast<std::size_t>(frames) : 0, 0.0f);
  const TPtr<TAudioStream> stream = file.Stream();
  if (!stream) {
    throw TReadableException(TString(u"The file has no sample stream."));
  }
  // The stream is handed one buffer for each channel of the file, including those whose samples
  // are then dropped.
  std::vector<std::vector<float>> block(static_cast<std::size_t>(fileChannels));
  std::vector<float*> pointers(static_cast<std::size_t>(fileChannels));
  for (int64_t done = 0; done < frames;) {
    // The last block takes what is left: 40000 frames are read as 16384, 16384 and 7232.
    const int count = static_cast<int>(std::min<int64_t>(kConvolverReadBlock, frames - done));
    for (int c = 0; c < fileChannels; ++c) {
      // Resized and zeroed for each block, so a shorter last block copies exactly its own frames.
      // The pointers are fetched again because assigning may move the storage.
      block[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(count), 0.0f);
      pointers[static_cast<std::size_t>(c)] = block[static_cast<std::size_t>(c)].data();
    }
    stream->ReadFloatFrames(TChannelBufferSet{pointers.data(), fileChannels}, count);
    std::copy(block[0].begin(), block[0].end(), left.begin() + done);
    if (channels > 1) {
      std::copy(block[1].begin(), block[1].end(), right.begin() + done);
    }
    done += count;
  }
}

}  // namespace

// ---- resample converter

TConvolverResampleValueConverter::TConvolverResampleValueConverter()
    : TValueConverter<float>(TRange<float>(0.5f, 2.0f), TString(u"x"), TString(), TString(u"%.3f"),
                             TString(u"%g")) {
  SetSteps(0.001f, 0.01f);
}

TConvolverResampleValueConverter::~TConvolverResampleValueConverter() = default;

TString TConvolverResampleValueConverter::ValueToString(float value, const TRange<float>& range) const {
  // Zero is kept away from the logarithm, which has no finite value there. The curve places normal
  // speed in the middle: 0 shows 0.500, 0.5 gives 0.5 + 1.5 / 3 = 1.000, and 1 shows 2.000.
  const double curved = value > 0.0f ? std::exp(std::log(static_cast<double>(value)) * kConvolverLog2Of3) : value;
  return FloatToString(static_cast<float>(0.5 + 1.5 * curved), TString(u"%.3f")) + mUnit;
}

bool TConvolverResampleValueConverter::StringToValue(float& value, const TString& text,
                                                     const TRange<float>& range) const {
  float speed = 0.0f;
  if (!StringToFloat(speed, text, TString(u"%f"))) {
    return false;
  }
  // Speeds outside 0.5 to 2 are accepted and pinned to the nearer end instead of being refused.
  if (speed < 0.5f) {
    value = 0.0f;
  } else if (speed > 2.0f) {
    value = 1.0f;
  } else {
    // The inverse of the curve in ValueToString. A speed of 1 gives 0.5 * 2 / 3 = 1/3, and raising
    // that to the exponent returns 0.5.
    value = static_cast<float>(std::pow((static_cast<double>(speed) - 0.5) * 2.0 / 3.0, kConvolverLog3Of2));
  }
  return true;
}

// ---- impulse buffers

TConvolverDevice::TImpulseBuffer::TImpulseBuffer(std::vector<float> left, std::vector<float> right, int sampleRate)
    : mLeft(std::move(left)),
      mRight(std::move(right)),
      mSampleRate(sampleRate),
      mChannelCount(mLeft.empty() ? 0 : (mRight.empty() ? 1 : 2)) {}

TConvolverDevice::TImpulseBuffer::~TImpulseBuffer() = default;

TConvolverDevice::TImpulseBufferChangedObservable::~TImpulseBufferChangedObservable() = default;

// ---- document

TString TConvolverDevice::DisplayName() { return TString(u"Convolver"); }

TConvolverDevice::TConvolverDevice()
    : TEffectDevice(DisplayName(), DisplayName(), DisplayName()),
      mpImpulseDataLeft(new TDocumentByteBag()),
      mpImpulseDataRight(new TDocumentByteBag()),
      mpCurrentImpulseBuffer(new TImpulseBuffer()),
      mpImpulseBufferChanged(new TImpulseBufferChangedObservable()) {
  // The same limit goes to the parameter and to its converter, so that both agree on the top of
  // the range.
  const float maximumGain = ConvolverDecibels(3.0);
  mpGain = MakeConvolverParameter(u"Gain", 0.0f, maximumGain, ConvolverDecibels(-6.0), TParameter::kUnipolar,
                                  new TVolumeValueConverter(0.0f, maximumGain));
  mpStart = MakeConvolverParameter(u"Start", 0.0f, 1.0f, 0.0f, TParameter::kUnipolar,
                                   NewConvolverConverter(0.0f, 50.0f, u"%", u"%.3f"));
  mpLength = MakeConvolverParameter(u"Length", 0.01f, 1.0f, 1.0f, TParameter::kUnipolar,
                                    NewConvolverConverter(0.0f, 100.0f, u"%", u"%.3f"));
  // The default of 0.5 is the curve's middle and shows as 1.000x.
  mpResample = MakeConvolverParameter(u"Resample", 0.0f, 1.0f, 0.5f, TParameter::kBipolar,
                                      new TConvolverResampleValueConverter());
  // Only these four rebuild the impulse: no automation slot, no meta-device destination.
  for (TParameter* shaping : {mpGain.Get(), mpStart.Get(), mpLength.Get(), mpResample.Get()}) {
    shaping->SetFlags(0);
  }
  mpColor = MakeConvolverParameter(u"Color", 0.0f, 1.0f, 0.5f, TParameter::kBipolar,
                                   NewConvolverConverter(-100.0f, 100.0f, u"%", u"%.3f"));
  TValueConverter<float>* milliseconds = NewConvolverConverter(0.0f, 500.0f, u"ms", u"%.0f");
  milliseconds->SetSteps(1.0f, 10.0f);
  mpPreDelay = MakeConvolverParameter(u"Predelay", 0.0f, 500.0f, 0.0f, TParameter::kUnipolar, milliseconds);
  mpWet = MakeConvolverParameter(u"Wet Mix", 0.0f, 1.0f, 0.25f, TParameter::kUnipolar);
  mpDry = MakeConvolverParameter(u"Dry Mix", 0.0f, 1.0f, 1.0f, TParameter::kUnipolar);
  mStereo.SetValue(true);
  mImpulseDataSampleRate.SetValue(0);
  mSampleName.SetValue(ConvolverNoImpulseName());
  mSampleDirectoryPath.SetValue(TString());

  AddParameterMember(mpGain.Get(), TString(u"mpGain"));
  AddParameterMember(mpStart.Get(), TString(u"mpStart"));
  AddParameterMember(mpLength.Get(), TString(u"mpLength"));
  AddParameterMember(mpResample.Get(), TString(u"mpResample"));
  AddParameterMember(mpPreDelay.Get(), TString(u"mpPreDelay"));
  AddParameterMember(mpColor.Get(), TString(u"mpColor"));
  AddParameterMember(mpDry.Get(), TString(u"mpDry"));
  AddParameterMember(mpWet.Get(), TString(u"mpWet"));
  // The strings name the members in the saved document; changing one would cut it off from
  // documents already written.
  AddObservableMember(mStereo, TString(u"Stereo"), kXmlReadWrite | kUndoable);
  AddNodeMember(mpImpulseDataLeft.Get(), TString(u"ImpulseDataLeft"), kXmlReadWrite | kUndoable);
  AddNodeMember(mpImpulseDataRight.Get(), TString(u"ImpulseDataRight"), kXmlReadWrite | kUndoable);
  AddObservableMember(mImpulseDataSampleRate, TString(u"ImpulseDataSampleRate"), kXmlReadWrite | kUndoable);
  AddObservableMember(mSampleName, TString(u"SampleName"), kXmlReadWrite | kUndoable);
  AddObservableMember(mSampleDirectoryPath, TString(u"SampleDirectoryPath"), kXmlReadWrite | kUndoable);
  InitTypeName();
  WatchForPresetChange(mStereo);
  WatchForPresetChange(mSampleName);
  WatchForPresetChange(mSampleDirectoryPath);
  // Attached after the defaults above are set, so setting those does not mark the impulse as
  // changed. Both byte bags and the rate share one handler, since the buffer depends on all three.
  mImpulseDataSampleRate.AddDidChangeNotifier<&TConvolverDevice::OnImpulseDataChanged>(this);
  mpImpulseDataLeft->DataChangedObservable().AddDidChangeNotifier<&TConvolverDevice::OnImpulseDataChanged>(
      this);
  mpImpulseDataRight->DataChangedObservable().AddDidChangeNotifier<&TConvolverDevice::OnImpulseDataChanged>(
      this);
}

void TConvolverDevice::OnImpulseDataChanged() {
  // Rebuilding here would run up to three times for one file, partly with mismatched channels and
  // rate. The flag defers it to UpdateImpulseBuffer.
  mImpulseDataDirty = true;
}

// Leaves the sample name and folder alone and does not rebuild the buffer; both are left to the
// caller.
void TConvolverDevice::SetNoImpulseData() {
  mImpulseDataSampleRate.SetValue(0);
  mpImpulseDataLeft->SetData(nullptr, 0);
  mpImpulseDataRight->SetData(nullptr, 0);
}

bool TConvolverDevice::LoadImpulseFile(const TString& path) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Change Impulse Data")), 0.0f);
  TPtr<TAudioFile> file;
  TString errorText;
  // The file is read into local vectors first, so a failed read returns before the current impulse
  // is touched.
  std::vector<float> left;
  std::vector<float> right;
  int sampleRate = 0;
  bool read = OpenAudioFileForReading(path, file, errorText);
  if (read) {
    try {
      const int channels = std::min(file->Channels(), 2);
      sampleRate = file->SampleRate();
      // A file without channels or frames is not an error: both vectors stay empty, and the device
      // ends with an empty impulse under the file's name.
      if (channels > 0 && file->FrameCount() > 0) {
        ConvolverReadChannels(*file, channels, left, right);
      }
    } catch (const TReadableException& exception) {
      errorText = exception.Message();
      // A failure partway through takes the same exit as a file that would not open, with the
      // exception's text in the message.
      read = false;
    }
  }
  if (!read) {
    TString message = ExpandProductPlaceholders(
        TString(u"The given file is either not a valid audio sample file or failed to load: '%s'"));
    message.ReplaceFirst(TString(u"%s"), errorText);
    ShowStatusMessage(message, 2);
    return false;
  }
  for (std::vector<float>* channel : {&left, &right}) {
    for (float& sample : *channel) {
      sample *= kConvolverSampleScale;
    }
  }
  // Both sides are emptied first. Otherwise a mono file loaded after a stereo one would keep the
  // old right channel.
  SetNoImpulseData();
  if (!right.empty()) {
    const std::vector<uint8_t> bytes = ConvolverBytesOf(right);
    mpImpulseDataRight->SetData(bytes.data(), bytes.size());
  }
  if (!left.empty()) {
    const std::vector<uint8_t> bytes = ConvolverBytesOf(left);
    mpImpulseDataLeft->SetData(bytes.data(), bytes.size());
  }
  // Must be set before the rebuild, which ignores samples that have no positive rate.
  mImpulseDataSampleRate.SetValue(sampleRate);

  // Paths of old documents may use either separator.
  const int split = std::max(path.FindChar(u'/', path.Length(), true), path.FindChar(u'\\', path.Length(), true));
  // Split at the last separator of either kind. For Halls\Big/room.wav that is position 9, so the
  // name is room.wav and the folder Halls/Big/. Without a separator the whole path is the name and
  // the folder stays empty.
  if (split < 0) {
    mSampleName.SetValue(path);
    mSampleDirectoryPath.SetValue(TString());
  } else {
    mSampleName.SetValue(path.SubString(split + 1));
    TString folder = path.SubString(0, split + 1);
    folder.ReplaceAll(TString(u"\\"), TString(u"/"));
    mSampleDirectoryPath.SetValue(TDirectory(folder).Path());
  }
  // Comes last, when both channels and the rate belong to the new file.
  UpdateImpulseBuffer();
  return true;
}

void TConvolverDevice::ClearImpulseData() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear Impulse Data")), 0.0f);
  SetNoImpulseData();
  mSampleName.SetValue(ConvolverNoImpulseName());
  mSampleDirectoryPath.SetValue(TString());
  // With no frames left, this installs an empty buffer and announces it.
  UpdateImpulseBuffer();
}

void TConvolverDevice::UpdateImpulseBuffer() {
  // Unchanged data costs nothing: no new buffer and no announcement.
  if (!mImpulseDataDirty) {
    return;
  }
  // Cleared before building, so data that cannot be used is logged once and not tried again until
  // it changes.
  mImpulseDataDirty = false;
  // Four bytes make a sample and a partial one at the end is dropped: 10 bytes give 2 frames. The
  // left channel sets the length for both.
  const std::size_t frames = mpImpulseDataLeft->Size() / 4;
  const int sampleRate = mImpulseDataSampleRate.Value();
  TPtr<TImpulseBuffer> buffer;
  if (frames > 0 && sampleRate <= 0) {
    WriteLogEntry(TString(u"Convolver"),
                  TString(u"Ignoring the impulse data of a document without a valid sample rate."));
  } else if (frames > 0) {
    try {
      std::vector<float> left = ConvolverSamplesOf(mpImpulseDataLeft->Data(), frames);
      // A right channel shorter than the left one counts as missing.
      std::vector<float> right = mpImpulseDataRight->Size() / 4 >= frames
                                     ? ConvolverSamplesOf(mpImpulseDataRight->Data(), frames)
                                     : std::vector<float>();
      // If memory runs out anywhere in this block, the buffer pointer stays null and the empty
      // buffer below takes over.
      buffer = new TImpulseBuffer(std::move(left), std::move(right), sampleRate);
    } catch (const std::bad_alloc&) {
      WriteLogEntry(TString(u"Convolver"), TString(u"Out of memory while allocating a temp impulse buffer!"));
    }
  }
  // A buffer is replaced, not altered, so whoever still holds the previous one keeps it intact.
  // The pointer is not left null: without usable data it gets an empty buffer.
  mpCurrentImpulseBuffer = buffer ? buffer : TPtr<TImpulseBuffer>(new TImpulseBuffer());
  // The listeners are registered on the permanent observable, but the change is sent by a
  // temporary one that carries the new buffer, so its notifiers are copied over first. The local
  // pointer keeps it alive until they have all been called.
  if (mpImpulseBufferChanged->HasNotifiers()) {
    const TPtr<TImpulseBufferChangedObservable> announcement(
        new TImpulseBufferChangedObservable(mpCurrentImpulseBuffer));
    announcement->CopyNotifiersFrom(*mpImpulseBufferChanged);
    announcement->Notify(TObservable::kDidChange);
  }
}

void TConvolverDevice::ResetPropertiesToDefaults() {
  mStereo.SetValue(true);
  // Also restores the placeholder name and rebuilds the buffer, so nothing more is needed here.
  ClearImpulseData();
}

// One undo step may change both channels and the rate; the buffer is rebuilt once, after all of
// them are back.
void TConvolverDevice::OnEndUndoRedo() { UpdateImpulseBuffer(); }

// Runs for a failed load too; the checks in UpdateImpulseBuffer cope with missing samples or a
// missing rate.
void TConvolverDevice::OnAfterLoading(bool succeeded) { UpdateImpulseBuffer(); }
