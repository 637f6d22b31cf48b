#include "model/song/OscMapper.h"

#include "model/song/KorvaneSong.h"

#include <atomic>

namespace {
std::atomic<bool> sOscSwitch{true};
}

TOscMapper::TOscMapper(TKorvaneSong* song) : mSong(song) { InitTypeName(); }

TOscMapper::~TOscMapper() = default;

void SetOscSwitch(bool on) { sOscSwitch.store(on, std::memory_order_relaxed); }

bool IsOscSwitchOn() { return sOscSwitch.load(std::memory_order_relaxed); }
