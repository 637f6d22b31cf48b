#include "model/song/MidiMapper.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/song/KorvaneSong.h"

#include <atomic>

namespace {
std::atomic<bool> sMidiActionScriptSwitch{true};
}

TMidiMapper::TMidiMapper(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TMidiMapper::~TMidiMapper() = default;

std::vector<TWeakPtr<TMidiMapping>> TMidiMapper::FindMappings(int mappingMode, int channel,
                                                              int ccNumberOrNote) const {
  std::vector<TWeakPtr<TMidiMapping>> found;
  for (const TWeakPtr<TMidiMapping>& registered : mParameterMappings) {
    const TMidiMapping* mapping = registered.Get();
    if (mapping && mapping->mMappingMode.Value() == mappingMode && mapping->mChannel.Value() == channel &&
        mapping->mCCNumberOrNote.Value() == ccNumberOrNote) {
      found.push_back(registered);
    }
  }
  return found;
}

void TMidiMapper::RemoveMappingsOfMappedMessages(TFilterDevice& device) const {
  for (int i = 0; i < device.ParameterCount(); ++i) {
    TFilterDeviceParameter* parameter = device.ParameterAt(i);
    const TMidiMapping* mapping = parameter ? parameter->GetMidiMapping() : nullptr;
    if (mapping && !FindMappings(mapping->mMappingMode.Value(), mapping->mChannel.Value(),
                                 mapping->mCCNumberOrNote.Value())
                        .empty()) {
      parameter->RemoveMidiMapping();
    }
  }
}

void TMidiMapper::RegisterParameterMapping(TMidiMapping* mapping) {
  mParameterMappings.emplace_back(mapping);
}

void SetMidiActionScriptSwitch(bool on) { sMidiActionScriptSwitch.store(on, std::memory_order_relaxed); }

bool IsMidiActionScriptSwitchOn() { return sMidiActionScriptSwitch.load(std::memory_order_relaxed); }
