// The host shell base and the base behaviour of its three parts.

#include "shell/instance/AudioPluginShell.h"

#include "base/text/NumberFormatting.h"

// ---- the shell

TAudioPluginShell::TAudioPluginShell(TDocument* document, TEngine* engine, TGui* gui)
    : TObserver(kThreadRoleGui), mpDocument(document), mpEngine(engine), mpGui(gui) {
  if (mpDocument) {
    mpDocument->mpShell = this;
  }
  if (mpEngine) {
    mpEngine->mpShell = this;
  }
  if (mpGui) {
    mpGui->mpShell = this;
  }
  ForgetStateChanges();
}

void TAudioPluginShell::EndGuiFrame() {
  const uint64_t stamp = mpDocument ? mpDocument->StateStamp() : 0;
  const bool changed = stamp != mToldStateStamp;
  mToldStateStamp = stamp;
  OnGuiFrameEnded(changed);
}

int TAudioPluginShell::StateAnnouncementParameter() const {
  const int count = mpDocument ? mpDocument->ParameterCount() : 0;
  for (int index = count - 1; index >= 0; --index) {
    if (mpDocument->IsParameterUnused(index)) {
      return index;
    }
  }
  return count - 1;
}

void TAudioPluginShell::ForgetStateChanges() { mToldStateStamp = mpDocument ? mpDocument->StateStamp() : 0; }

// A part that another owner keeps alive must not call a shell that is gone: the back pointers
// are cleared before the references go.
TAudioPluginShell::~TAudioPluginShell() {
  if (mpGui) {
    mpGui->mpShell = nullptr;
    mpGui = nullptr;
  }
  if (mpEngine) {
    mpEngine->mpShell = nullptr;
    mpEngine = nullptr;
  }
  if (mpDocument) {
    mpDocument->mpShell = nullptr;
    mpDocument = nullptr;
  }
}

// ---- the document part

TAudioPluginShell::TDocument::TDocument() = default;

TAudioPluginShell::TDocument::~TDocument() = default;

void TAudioPluginShell::TDocument::BeginParameterChanges() {
  if (mpShell) {
    mpShell->BeginParameterChanges();
  }
}

void TAudioPluginShell::TDocument::EndParameterChanges() {
  if (mpShell) {
    mpShell->EndParameterChanges();
  }
}

bool TAudioPluginShell::TDocument::SaveStateInto(std::vector<uint8_t>& out) {
  out = SaveState();
  return !out.empty();
}

void TAudioPluginShell::TDocument::LoadStateFrom(std::span<const uint8_t> bytes) {
  const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  LoadState(copy);
}

// ---- the engine part

TAudioPluginShell::TEngine::TEngine(int sampleRate, int blockSize, TDocument* document)
    : TAudioPlayer(sampleRate, blockSize), mpDocument(document) {
  mIsActive = true;
  OnActivated();
}

TAudioPluginShell::TEngine::~TEngine() { mpDocument = nullptr; }

int TAudioPluginShell::TEngine::InputPairCount() const { return mpDocument->IsInstrument() ? 0 : 1; }

TString TAudioPluginShell::TEngine::InputChannelName(int channel) const { return OutputChannelName(channel); }

TString TAudioPluginShell::TEngine::OutputChannelName(int channel) const {
  return TString(u"Output ") + IntToString(channel / 2 + 1);
}

bool TAudioPluginShell::TEngine::ReceivesMidi() const { return mpDocument->IsInstrument(); }

// ---- the editor view part

TAudioPluginShell::TGui::TGui(TDocument* document) : mpDocument(document) {}

TAudioPluginShell::TGui::~TGui() { mpDocument = nullptr; }

void TAudioPluginShell::TEngine::SetActivePairs(int inputPairs, int outputPairs) {
  if (mNumInputs != inputPairs) {
    mNumInputs = inputPairs;
    SetNumInputs(inputPairs);
  }
  if (mNumOutputs != outputPairs) {
    mNumOutputs = outputPairs;
    SetNumOutputs(outputPairs);
  }
}
