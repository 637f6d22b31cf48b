#pragma once

// The server end of the plug-in server protocol: what a plug-in server program runs. It opens
// the library's main and audio channels from its command line, creates the event channel,
// answers every request with the plug-in it hosts, and sends that plug-in's notifications as
// event messages. The plug-in itself is behind TRemoteServedPlugin, which the program fills
// with the kinds it can load (a factory chooses by plug-in type and path).
//
// Threads: one serves the main channel (the thread that calls Run), one the audio channel.
// The served plug-in is called from both, as a hosted plug-in is called from the GUI and the
// audio thread; notifications may come from either and are serialised on the event channel.
// Everything read from the channels is outside input and goes through the bounds-checked codec.
// The server ends when the library disconnects, when the library's process is gone, or when
// a channel fails.

#include "hosting/remote/RemotePluginProtocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct THostTimeInfo;

// A plug-in as the server drives it. Defaults answer the empty values.
class TRemoteServedPlugin {
public:
  // Sends an event message (code, role and arguments filled by the caller).
  using TEventSink = std::function<void(const RemotePluginProtocol::TEventMessage&)>;

  virtual ~TRemoteServedPlugin() = default;
  // Fills the create reply; false when the plug-in cannot be opened.
  virtual bool Create(const RemotePluginProtocol::TCreateRequest& request,
                      RemotePluginProtocol::TCreateReply& reply) = 0;
  virtual void SetEventSink(TEventSink sink) { mEventSink = std::move(sink); }

  virtual void SetActive(bool on) {}
  virtual TString LogInfo() { return TString(); }
  virtual RemotePluginProtocol::TParameterDescription ParameterDescription(int index) { return {}; }
  virtual float ParameterValue(int index) { return 0.0f; }
  // The role of the requesting thread, so that notifications can name it.
  virtual void SetParameterValue(int index, float value, int32_t role) {}
  virtual TString ParameterDisplay(int index) { return TString(); }
  virtual int CurrentProgram() { return 0; }
  virtual void SetCurrentProgram(int program, int32_t role) {}
  virtual TString ProgramName(int program) { return TString(); }
  virtual bool UsesChunks() { return false; }
  virtual std::vector<uint8_t> StateChunk() { return {}; }
  virtual void SetStateChunk(const std::vector<uint8_t>& bytes) {}
  virtual int LatencyInSamples() { return 0; }
  virtual int InputBusCount() { return 0; }
  virtual int InputBusChannelCount(int bus) { return 0; }
  virtual int OutputBusCount() { return 0; }
  virtual int OutputBusChannelCount(int bus) { return 0; }
  virtual void SetSampleRate(int rate) {}
  virtual void Reset() {}
  virtual void SendMidiEvents(const std::vector<TMidiEvent>& events) {}
  // Channel pointers as the block holds them (at most 64 each, at most 256 frames). The
  // transport is null when the block carries none.
  virtual void Process(const float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                       int frames, const THostTimeInfo* transport) {}

protected:
  void SendEvent(const RemotePluginProtocol::TEventMessage& message) {
    if (mEventSink) {
      mEventSink(message);
    }
  }

private:
  TEventSink mEventSink;
};

// The plug-in of a create request; null when none of the program's kinds loads it.
using TRemoteServedPluginFactory =
    std::function<std::unique_ptr<TRemoteServedPlugin>(const RemotePluginProtocol::TCreateRequest&)>;

class TRemotePluginServer {
public:
  explicit TRemotePluginServer(TRemoteServedPluginFactory factory);
  ~TRemotePluginServer();
  TRemotePluginServer(const TRemotePluginServer&) = delete;
  TRemotePluginServer& operator=(const TRemotePluginServer&) = delete;

  // Parses the nine arguments after the program path, opens the two channels and serves until
  // the end; the program's exit code (0 after a disconnect, 1 on a bad command line or a
  // channel that cannot be opened, 2 when the library went away).
  int Run(const std::vector<std::string>& arguments);

  // The folder of the event channel and of the state files this server writes.
  static TString StateFolder();

private:
  class TImpl;
  std::unique_ptr<TImpl> mImpl;
};
