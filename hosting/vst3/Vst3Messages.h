#pragma once

// The messages and attribute lists a hosted VST3 plug-in's component and controller exchange
// through their connection points, made by the host application's createInstance.

#include "base/core/CriticalSection.h"
#include "hosting/vst3/Vst3RefCounted.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

// A map from attribute identifier to one value of four kinds. A set replaces an earlier value
// of the identifier, whatever its kind; a get of another kind answers kResultFalse. Every
// operation holds the list's lock, since the two sides may live on different threads.
class TVst3AttributeList final : public TVst3RefCounted<Steinberg::Vst::IAttributeList> {
public:
  TVst3AttributeList() = default;

  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  // A buffer of less than 2 bytes answers kInvalidArgument; otherwise at most size / 2 - 1
  // characters are copied and the rest of the buffer is zeroed.
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
  // The stored bytes stay valid while the value does.
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

private:
  using TValue = std::variant<int64_t, double, std::u16string, std::vector<uint8_t>>;
  void Store(AttrID id, TValue&& value);
  const TValue* Find(AttrID id) const;
  // The stored value of the id when it is a TStored; kResultFalse for none or another kind.
  template <class TStored, class T>
  Steinberg::tresult Load(AttrID id, T& value);

  TCriticalSection mLock;
  std::unordered_map<std::string, TValue> mValues;
};

class TVst3Message final : public TVst3RefCounted<Steinberg::Vst::IMessage> {
public:
  TVst3Message() = default;

  // Valid until the identifier changes or the message dies.
  Steinberg::FIDString PLUGIN_API getMessageID() override { return mId.c_str(); }
  // A null identifier leaves it empty.
  void PLUGIN_API setMessageID(Steinberg::FIDString id) override;
  // Made on the first call and owned by the message: the caller gets no reference of its own.
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

private:
  ~TVst3Message() override;

  std::string mId;
  TVst3AttributeList* mAttributes = nullptr;
};
