#pragma once

// TApplicationClipboard: one of the application's clipboards as the model sees it: the bytes
// of its selected slot. The application keeps one clipboard per kind of document content,
// named after the document type name of the nodes it carries ("FilterDeviceClipboard"); the
// model writes and reads them only through ApplicationClipboardHook.h.
//
// GUI thread only.

#include <cstdint>
#include <vector>

class TApplicationClipboard {
public:
  virtual ~TApplicationClipboard() = default;

  // The selected slot holds bytes.
  virtual bool HasContent() const = 0;
  // A copy of the selected slot's bytes.
  virtual std::vector<uint8_t> GetContent() const = 0;
  // Replaces the selected slot's bytes; the application announces the change.
  virtual void SetContent(const std::vector<uint8_t>& bytes) = 0;
};
