/*
 * Puts argument checks ahead of the SDK memory stream's read and seek, and adds a second interface
 * that gives a plug-in the file name and an attribute list. Both interfaces share the base
 * stream's reference count, and the attribute list is released with the stream.
 */
#include "hosting/vst3/Vst3PresetMemoryStream.h"

#include "base/files/Path.h"
#include "hosting/vst3/Vst3Messages.h"

#include <algorithm>

using namespace Steinberg;

TVst3PresetMemoryStream::TVst3PresetMemoryStream() = default;

TVst3PresetMemoryStream::TVst3PresetMemoryStream(void* memory, TSize memorySize) : MemoryStream(memory, memorySize) {}

TVst3PresetMemoryStream::~TVst3PresetMemoryStream() {
  if (mAttributes != nullptr) {
    mAttributes->release();
  }
}

tresult PLUGIN_API TVst3PresetMemoryStream::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) {
    return kInvalidArgument;
  }
  // FUnknown is answered through IBStream: both bases derive from it, so a direct cast would be
  // ambiguous, and one object must give one FUnknown pointer.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IBStream::iid)) {
    addRef();
    *object = static_cast<IBStream*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Vst::IStreamAttributes::iid)) {
    addRef();
    *object = static_cast<Vst::IStreamAttributes*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API TVst3PresetMemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
  if (numBytesRead != nullptr) {
    *numBytesRead = 0;
  }
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) {
    return kInvalidArgument;
  }
  return MemoryStream::read(buffer, numBytes, numBytesRead);
}

tresult PLUGIN_API TVst3PresetMemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // Each mode is reduced to an absolute position: with size 100, -30 from the end becomes 70,
  // while -130 becomes -30 and is refused with the cursor unmoved.
  int64 target = pos;
  if (mode == kIBSeekCur) {
    target = cursor + pos;
  } else if (mode == kIBSeekEnd) {
    target = size + pos;
  } else if (mode != kIBSeekSet) {
    return kInvalidArgument;
  }
  if (target < 0) {
    if (result != nullptr) {
      *result = cursor;
    }
    return kInvalidArgument;
  }
  return MemoryStream::seek(target, kIBSeekSet, result);
}

tresult PLUGIN_API TVst3PresetMemoryStream::getFileName(Vst::String128 name) {
  if (mFileName.IsEmpty() || name == nullptr) {
    return kResultFalse;
  }
  const TString baseName = ExtractFileBaseNameForPatterns(mFileName, TStringDeque{TString("*.vstpreset")});
  // One of the 128 units stays free for the terminator.
  const int units = std::min(baseName.Length(), 127);
  std::copy_n(baseName.Chars(), units, reinterpret_cast<char16_t*>(name));
  name[units] = 0;
  return kResultOk;
}

Vst::IAttributeList* PLUGIN_API TVst3PresetMemoryStream::getAttributes() {
  if (mAttributes == nullptr) {
    mAttributes = new TVst3AttributeList();
  }
  // No reference is added for the caller.
  return mAttributes;
}
