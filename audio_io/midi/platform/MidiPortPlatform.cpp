/*
 * Supplies a MIDI platform without ports: counts are zero, opening fails, and output arguments are
 * cleared so that callers keep no stale object or name. Enumerating code needs no special case, as
 * it simply finds nothing.
 */
#include "audio_io/midi/platform/MidiPortPlatform.h"

namespace {

// No port of either kind exists here, and nothing ever changes.
class TNoMidiPortPlatform : public TMidiPortPlatform {
public:
  // Answers success, so a caller goes on and learns of the absence from CreateMusicInterface.
  int InitializeApartment() override { return 0; }
  void UninitializeApartment() override {}
  int CreateMusicInterface(std::shared_ptr<TDirectMusicInterface>& music) override {
    music.reset();
    return kMidiPortNoMusicInterface;
  }
  int NumMmeInputs() override { return 0; }
  int NumMmeOutputs() override { return 0; }
  int MmeInputName(int, TString& name) override { return Unnamed(name); }
  int MmeOutputName(int, TString& name) override { return Unnamed(name); }
  int OpenMmeInput(int, TMmeInputCallback, void*, std::unique_ptr<TMmeMidiInput>& input) override {
    input.reset();
    return kMidiPortFailed;
  }
  int OpenMmeOutput(int, std::unique_ptr<TMmeMidiOutput>& output) override {
    output.reset();
    return kMidiPortFailed;
  }
  // The handler is dropped, not stored, so nothing it captured is kept alive.
  void SetDeviceChangeHandler(std::function<void()>) override {}

private:
  static int Unnamed(TString& name) {
    name.Clear();
    return kMidiPortFailed;
  }
};

}  // namespace

std::unique_ptr<TMidiPortPlatform> MakeSystemMidiPortPlatform() { return std::make_unique<TNoMidiPortPlatform>(); }
