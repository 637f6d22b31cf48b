/*
 * Stores typed attribute values under string keys and hands them back only when asked for the kind
 * that was set. Setters build the value first and pass it to Store, which locks; getters lock for
 * themselves and then call Find. A message creates its attribute list on demand and holds one
 * reference to it until it is destroyed.
 */
#include "hosting/vst3/Vst3Messages.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace {

// A null identifier becomes the empty key, since a std::string must not be built from a null
// pointer.
std::string Vst3MessagesKey(Vst::IAttributeList::AttrID id) { return id != nullptr ? std::string(id) : std::string(); }

}  // namespace

void TVst3AttributeList::Store(AttrID id, TValue&& value) {
  TCriticalSection::TScopedLock lock(mLock);
  mValues.insert_or_assign(Vst3MessagesKey(id), std::move(value));
}

// Takes no lock itself: callers hold it during the lookup and for as long as they use the returned
// pointer.
const TVst3AttributeList::TValue* TVst3AttributeList::Find(AttrID id) const {
  const auto found = mValues.find(Vst3MessagesKey(id));
  return found != mValues.end() ? &found->second : nullptr;
}

tresult PLUGIN_API TVst3AttributeList::setInt(AttrID id, int64 value) {
  // Names the stored kind outright instead of leaving it to conversion, because getInt later asks
  // for exactly int64_t.
  Store(id, TValue(std::in_place_type<int64_t>, value));
  return kResultOk;
}

// The stored type and the interface's type are separate parameters, as the two integer types need
// not be the same. On failure the caller's value stays untouched.
template <class TStored, class T>
tresult TVst3AttributeList::Load(AttrID id, T& value) {
  TCriticalSection::TScopedLock lock(mLock);
  const TValue* stored = Find(id);
  if (stored == nullptr || !std::holds_alternative<TStored>(*stored)) {
    return kResultFalse;
  }
  value = std::get<TStored>(*stored);
  return kResultOk;
}

tresult PLUGIN_API TVst3AttributeList::getInt(AttrID id, int64& value) { return Load<int64_t>(id, value); }

tresult PLUGIN_API TVst3AttributeList::setFloat(AttrID id, double value) {
  Store(id, TValue(std::in_place_type<double>, value));
  return kResultOk;
}

tresult PLUGIN_API TVst3AttributeList::getFloat(AttrID id, double& value) { return Load<double>(id, value); }

tresult PLUGIN_API TVst3AttributeList::setString(AttrID id, const Vst::TChar* string) {
  std::u16string text;
  // A null string is stored as an empty text, so a later getString succeeds.
  if (string != nullptr) {
    text = reinterpret_cast<const char16_t*>(string);
  }
  Store(id, TValue(std::in_place_type<std::u16string>, std::move(text)));
  return kResultOk;
}

tresult PLUGIN_API TVst3AttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
  TCriticalSection::TScopedLock lock(mLock);
  const TValue* stored = Find(id);
  if (stored == nullptr || !std::holds_alternative<std::u16string>(*stored)) {
    return kResultFalse;
  }
  if (sizeInBytes < 2 || string == nullptr) {
    return kInvalidArgument;
  }
  const std::u16string& text = std::get<std::u16string>(*stored);
  const size_t units = sizeInBytes / 2;
  // 10 bytes are 5 units, so "Hello" is copied as "Hell" plus a terminator. The size check above
  // guarantees at least one unit, which keeps the subtraction from wrapping.
  const size_t copied = std::min(text.size(), units - 1);
  std::copy_n(text.data(), copied, reinterpret_cast<char16_t*>(string));
  std::fill(string + copied, string + units, Vst::TChar(0));
  return kResultOk;
}

tresult PLUGIN_API TVst3AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
  std::vector<uint8_t> bytes;
  if (data != nullptr && sizeInBytes > 0) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes.assign(first, first + sizeInBytes);
  }
  Store(id, TValue(std::in_place_type<std::vector<uint8_t>>, std::move(bytes)));
  return kResultOk;
}

tresult PLUGIN_API TVst3AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
  TCriticalSection::TScopedLock lock(mLock);
  const TValue* stored = Find(id);
  if (stored == nullptr || !std::holds_alternative<std::vector<uint8_t>>(*stored)) {
    sizeInBytes = 0;
    return kResultFalse;
  }
  const auto& bytes = std::get<std::vector<uint8_t>>(*stored);
  // Points into the list's own storage, without a copy. Setting the same identifier again ends its
  // validity; setting others does not move it.
  data = bytes.data();
  sizeInBytes = static_cast<uint32>(bytes.size());
  return kResultOk;
}

TVst3Message::~TVst3Message() {
  if (mAttributes != nullptr) {
    // Released, not deleted: a plug-in that took its own reference can keep the list beyond the
    // message.
    mAttributes->release();
  }
}

void PLUGIN_API TVst3Message::setMessageID(FIDString id) { mId = id != nullptr ? id : ""; }

Vst::IAttributeList* PLUGIN_API TVst3Message::getAttributes() {
  if (mAttributes == nullptr) {
    mAttributes = new TVst3AttributeList();
  }
  return mAttributes;
}
