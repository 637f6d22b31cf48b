#pragma once

// TSystemClipboard: the desktop's clipboard, shared with other programs and other instances of
// this one, as the application clipboards (Clipboard.h) and the surfaces use it. The platform
// installs one per process (X11Clipboard.h); without one nothing can be opened and every
// exchange is a logged no-op.
//
// The content is one block in one format at a time: writing replaces whatever the program
// offered before. Text travels as UTF-8 bytes without terminator, audio as the bytes of a WAV
// file, images as the bytes of a PNG file.
//
//   if (TSystemClipboard* system = SystemClipboard(); system && system->CanOpen()) {
//     system->Write(TSystemClipboardFormat::kText, bytes);
//   }
//
// GUI thread only.

#include <cstdint>
#include <vector>

enum class TSystemClipboardFormat : int32_t {
  kText = 0,
  kWave = 1,
  kPng = 2,
};

class TSystemClipboard {
public:
  virtual ~TSystemClipboard() = default;

  // There is a connection to the desktop and a window that can own the clipboard.
  virtual bool CanOpen() = 0;
  // Counts the changes of the clipboard made by other programs; the program's own writes leave
  // it as it was, so that reading back the own export is seen as nothing new.
  virtual int32_t SequenceNumber() = 0;
  // The clipboard's owner offers the format.
  virtual bool IsFormatAvailable(TSystemClipboardFormat format) = 0;
  // The content in that format; false (and logged under "Clipboard") when it could not be had.
  virtual bool Read(TSystemClipboardFormat format, std::vector<uint8_t>& bytes) = 0;
  // Makes the bytes the clipboard's whole content; false when the program could not take the
  // clipboard (logged under "Clipboard").
  virtual bool Write(TSystemClipboardFormat format, std::vector<uint8_t> bytes) = 0;
};

// The process's clipboard; null when none is installed. The installer keeps the ownership.
TSystemClipboard* SystemClipboard();
void SetSystemClipboard(TSystemClipboard* clipboard);
