#include "model/song/MidiMapper.h"

#include "model/song/KorvaneSong.h"

#include <atomic>

namespace {
std::atomic<bool> sMidiActionScriptSwitch{true};
}

TMidiMapper::TMidiMapper(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TMidiMapper::~TMidiMapper() = default;

void SetMidiActionScriptSwitch(bool on) { sMidiActionScriptSwitch.store(on, std::memory_order_relaxed); }

bool IsMidiActionScriptSwitchOn() { return sMidiActionScriptSwitch.load(std::memory_order_relaxed); }
