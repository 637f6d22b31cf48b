#pragma once

// AEffEditor: the editor side of the VST 2.4 interface in the shape of the classic editor base
// class. The effect's dispatcher hands the editor opcodes (get rectangle, open, close, idle,
// key down and up, knob mode) to the editor it was given; each answers what the opcode
// returns to the host.
//
// Threads: the host's GUI thread; nothing here locks.

#include "hosting/vst2/Vst2Interface.h"

class AudioEffect;

class AEffEditor {
public:
  explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Points the host at the editor's rectangle, valid until the next call.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // The host's parent window (on Linux its X11 window id, passed in the pointer).
  virtual bool open(void* parent) {
    systemWindow = parent;
    return false;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual bool isOpen() { return systemWindow != nullptr; }
  virtual void idle() {}
  // Keys the host forwards (the character, the virtual key and the modifiers of the opcode's
  // index, value and option): true when taken.
  virtual bool onKeyDown(int32_t character, VstIntPtr virtualKey, float modifiers) { return false; }
  virtual bool onKeyUp(int32_t character, VstIntPtr virtualKey, float modifiers) { return false; }
  virtual bool setKnobMode(int32_t mode) { return false; }

  AudioEffect* getEffect() const { return effect; }

protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
