#include "audio_io/audio/AudioIO.h"

#include "audio_io/audio/AudioIOArchitecture.h"
#include "dsp/audio/AudioPlayer.h"

TAudioIO::TAudioIO() { InitTypeName(); }

TAudioIO::~TAudioIO() {
  // The drivers go while the bangs they notify still exist.
  mpCurrentArchitecture = nullptr;
}

TAudioIOArchitecture* TAudioIO::CurrentArchitecture() const { return mpCurrentArchitecture.Get(); }

void TAudioIO::SetCurrentArchitecture(TAudioIOArchitecture* architecture) { mpCurrentArchitecture = architecture; }

void TAudioIO::InstallPlayer(TAudioPlayer* player) {
  if (TAudioPlayer* current = mpPlayer.Get()) {
    current->mIsActive = false;
    current->OnDeactivated(player);
  }
  if (player != mpPlayer.Get()) {
    mpPlayer = player;
  }
  TAudioPlayer* installed = mpPlayer.Get();
  if (!installed) {
    return;
  }
  TAudioIOArchitecture* driver = mpCurrentArchitecture.Get();
  if (driver && driver->IsRunning()) {
    const int inputs = driver->NumInputChannelPairs();
    if (installed->mNumInputs != inputs) {
      installed->mNumInputs = inputs;
      installed->SetNumInputs(inputs);
    }
    const int outputs = driver->NumOutputChannelPairs();
    if (installed->mNumOutputs != outputs) {
      installed->mNumOutputs = outputs;
      installed->SetNumOutputs(outputs);
    }
    if (installed->mBlockSize != driver->mBlockSize) {
      installed->mBlockSize = driver->mBlockSize;
      installed->SetBlockSize(driver->mBlockSize);
    }
    installed->ApplySampleRate(driver->mSampleRate);
    void* context = driver->PlayerHandle();
    if (installed->mDeviceContext != context) {
      installed->mDeviceContext = context;
      installed->SetDeviceContext(context);
    }
  }
  installed->mIsActive = true;
  installed->OnActivated();
}
