#pragma once

// The memory stream through which a hosted VST3 plug-in's state and preset files travel: the
// SDK's memory stream with the stream attributes a plug-in may ask for (the file name and a
// list of attributes such as "StateType"). Reads and seeks are outside input from the
// plug-in's side: a read of a negative count and a seek before the start are refused, so no
// call can reach memory outside the stream's bytes.

#include "base/text/String.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <public.sdk/source/common/memorystream.h>

class TVst3AttributeList;

class TVst3PresetMemoryStream final : public Steinberg::MemoryStream, public Steinberg::Vst::IStreamAttributes {
public:
  // Empty and growing.
  TVst3PresetMemoryStream();
  // Over the caller's bytes, which must outlive the stream; it takes no ownership.
  TVst3PresetMemoryStream(void* memory, Steinberg::TSize memorySize);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return MemoryStream::release(); }

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;

  // The file name without folder and ".vstpreset" extension; kResultFalse when none is set.
  Steinberg::tresult PLUGIN_API getFileName(Steinberg::Vst::String128 name) override;
  // Made on the first call and owned by the stream.
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

  void SetFileName(const TString& path) { mFileName = path; }
  const TString& FileName() const { return mFileName; }

private:
  ~TVst3PresetMemoryStream() override;

  TString mFileName;
  TVst3AttributeList* mAttributes = nullptr;
};
