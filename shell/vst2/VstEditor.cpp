/*
 * Joins the VST2 editor interface to the plug-in's own editor window. The host's calls to open,
 * close, idle and getRect each hold a THostCall for their duration, while a timer enters through
 * RunIdleFromTimer. mOpenForTimer links the two paths: it is true only between a successful open
 * and the start of closing.
 */
#include "shell/vst2/VstEditor.h"

#include "base/core/LogEntry.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "shell/vst2/VstTexts.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

constexpr int kVstEditorVendorTextSize = 64;

// The VST3 editor keeps its own.
THostKeyboardWorkarounds gVstEditorWorkarounds(u"VST Shell");

int16_t VstEditorRectSide(int32_t value) {
  // ERect sides are 16-bit: 40000 becomes 32767 and -5 becomes 0 instead of wrapping round.
  return static_cast<int16_t>(std::clamp<int32_t>(value, 0, std::numeric_limits<int16_t>::max()));
}

}  // namespace

TVstEditor::TVstEditor(AudioEffectX* effect, TAudioPluginShell::TGui* gui)
    : TPluginEditorWindow(gui, u"VST Shell"), AEffEditor(effect), mpEffect(effect) {}

TVstEditor::~TVstEditor() {
  // Cleared before closing, so that a later timer call runs no frame; the window is closed here
  // only if the host left it open.
  mOpenForTimer = false;
  if (IsEditorOpen()) {
    CloseEditor();
  }
}

bool TVstEditor::getRect(ERect** rect) {
  if (!rect) {
    return false;
  }
  const THostCall call(*this);
  const TAudioPluginShell::TEditorSize size = HostSize();
  mRect.top = 0;
  mRect.left = 0;
  mRect.bottom = VstEditorRectSide(size.mY);
  mRect.right = VstEditorRectSide(size.mX);
  *rect = &mRect;
  return true;
}

bool TVstEditor::open(void* parent) {
  if (!parent) {
    Log(u"Host provides no valid window parent ptr for editor");
    return false;
  }
  const THostCall call(*this);
  // The pointer carries the host's X11 window id; nothing is read through it.
  const auto windowId = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
  const uint32_t flags = static_cast<uint32_t>(HostKeyboardWorkaroundFlags());
  // Stays false while the window is being built and is set again only after success, so the timer
  // finds no half-open editor.
  mOpenForTimer = false;
  const bool opened = OpenEditor(windowId, flags);
  systemWindow = opened ? parent : nullptr;
  mOpenForTimer = opened;
  return opened;
}

void TVstEditor::close() {
  const THostCall call(*this);
  mOpenForTimer = false;
  systemWindow = nullptr;
  CloseEditor();
  EndShellFrame();
}

void TVstEditor::idle() {
  const THostCall call(*this, THostCall::kIdle);
  PumpAndIdle();
}

bool TVstEditor::RunIdleFromTimer() {
  if (!mOpenForTimer.load(std::memory_order_acquire)) {
    return false;
  }
  RunFrameFromTimer();
  return true;
}

int32_t TVstEditor::HostKeyboardWorkaroundFlags() {
  return gVstEditorWorkarounds.Flags([this] {
    char vendor[kVstEditorVendorTextSize + 1] = {};
    mpEffect->hostCallback(audioMasterGetVendorString, 0, 0, vendor);
    // Ends the text even if the host filled the whole buffer. The call passes a pointer, so
    // hostCallback never queues it and the text is there on return.
    vendor[kVstEditorVendorTextSize] = 0;
    return ReadVstText(vendor, kVstEditorVendorTextSize);
  });
}

void TVstEditor::ForgetHostKeyboardWorkaroundFlags() { gVstEditorWorkarounds.Forget(); }
