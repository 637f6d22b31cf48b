#include "model/song/MidiMapper.h"

#include "model/devices/MidiMapping.h"
#include "model/song/KorvaneSong.h"

#include <atomic>

namespace {
std::atomic<bool> sMidiActionScriptSwitch{true};
}

TMidiMapper::TMidiMapper(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TMidiMapper::~TMidiMapper() = default;

std::vector<TWeakPtr<TMidiMapping>> TMidiMapper::FindMappings(int mappingMode, int channel, int numberOrNote) const {
  (void)mappingMode;
  (void)channel;
  (void)numberOrNote;
  return {};
}

void SetMidiActionScriptSwitch(bool on) { sMidiActionScriptSwitch.store(on, std::memory_order_relaxed); }

bool IsMidiActionScriptSwitchOn() { return sMidiActionScriptSwitch.load(std::memory_order_relaxed); }
