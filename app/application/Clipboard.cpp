#include "app/application/Clipboard.h"

#include <atomic>

namespace {

std::atomic<bool> gClipboardUsesPrivateFormat{true};

}  // namespace

void SetClipboardUsesPrivateFormat(bool on) { gClipboardUsesPrivateFormat.store(on, std::memory_order_release); }

bool ClipboardUsesPrivateFormat() { return gClipboardUsesPrivateFormat.load(std::memory_order_acquire); }
