#pragma once

// TApplicationAudioClipboard: gives the sample operations of the model the application's audio
// clipboard (the audio clipboard of app/clipboard/Clipboards.h, found again at every use so
// that it never outlives it). It registers itself as its instance's audio clipboard hook
// (model/hooks/AudioClipboardHook.h) while it lives; without the application's clipboards it
// has no content and keeps nothing.
//
//   TApplicationAudioClipboard audio;  // beside the instance's clipboards
//
// GUI thread only.

#include "model/hooks/AudioClipboardHook.h"

class TApplicationAudioClipboard : public TAudioClipboardHook {
public:
  TApplicationAudioClipboard();
  ~TApplicationAudioClipboard() override;
  TApplicationAudioClipboard(const TApplicationAudioClipboard&) = delete;
  TApplicationAudioClipboard& operator=(const TApplicationAudioClipboard&) = delete;

  bool HasContent() const override;
  void SetContent(const std::vector<uint8_t>& bytes) override;
  TString GetFilePath() const override;
  void SetFilePath(const TString& path) override;
};
