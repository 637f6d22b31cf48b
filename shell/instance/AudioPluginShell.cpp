// The host shell base and the base behaviour of its three parts.

#include "shell/instance/AudioPluginShell.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/Surface.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/text/NumberFormatting.h"
#include "gui/skin/SkinColors.h"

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
  // The document's present stamp counts as told, so what set-up did to the state before the shell
  // existed is not announced by the first EndGuiFrame.
  ForgetStateChanges();
}

void TAudioPluginShell::EndGuiFrame() {
  const uint64_t stamp = mpDocument ? mpDocument->StateStamp() : 0;
  const bool changed = stamp != mToldStateStamp;
  // Stored before the hook runs: an edit made inside OnGuiFrameEnded gives a newer stamp and is
  // reported by the next frame, where storing it afterwards could overwrite what a nested
  // ForgetStateChanges took.
  mToldStateStamp = stamp;
  OnGuiFrameEnded(changed);
}

// Searches from the end, so with 8 parameters of which 3 and 5 are unused the answer is 5, and
// with none unused it is 7. Without a document the count is 0, the loop is skipped and the result
// is -1.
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
  // The previous contents of `out` are replaced on failure too, so a caller cannot fall back on
  // them.
  out = SaveState();
  return !out.empty();
}

void TAudioPluginShell::TDocument::LoadStateFrom(std::span<const uint8_t> bytes) {
  // The copy dies when this call returns: a LoadState that keeps the bytes must store its own, as
  // the span it gets points into this vector.
  const std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  LoadState(copy);
}

// ---- the engine part

TAudioPluginShell::TEngine::TEngine(int sampleRate, int blockSize, TDocument* document)
    : TAudioPlayer(sampleRate, blockSize), mpDocument(document) {
  // Set before the hook, so that the hook already finds the player active. Members of a class
  // derived from TEngine are not constructed yet at this point.
  mIsActive = true;
  OnActivated();
}

TAudioPluginShell::TEngine::~TEngine() { mpDocument = nullptr; }

// Needs a document: the pointer is used unchecked, as in ReceivesMidi.
int TAudioPluginShell::TEngine::InputPairCount() const { return mpDocument->IsInstrument() ? 0 : 1; }

TString TAudioPluginShell::TEngine::InputChannelName(int channel) const { return OutputChannelName(channel); }

TString TAudioPluginShell::TEngine::OutputChannelName(int channel) const {
  // Integer division puts both channels of a pair under one number: 0 and 1 give "Output 1", 2 and
  // 3 give "Output 2".
  return TString(u"Output ") + IntToString(channel / 2 + 1);
}

bool TAudioPluginShell::TEngine::ReceivesMidi() const { return mpDocument->IsInstrument(); }

// ---- the editor view part

TAudioPluginShell::TGui::TGui(TDocument* document) : mpDocument(document) {}

TAudioPluginShell::TGui::~TGui() { mpDocument = nullptr; }

TString TAudioPluginShell::TGui::FatalErrorNoticeText() {
  return ExpandProductPlaceholders(
      TString(u"A fatal error or crash occurred: this instance of $MProductString is disabled and stays silent.\n"
              u"Save your project, then remove the plugin and load it again."));
}

void TAudioPluginShell::TGui::ShowFatalErrorNotice() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mShowsFatalErrorNotice) {
    return;
  }
  mShowsFatalErrorNotice = true;
  // Only the children are hidden; the frame itself stays visible, since its own Draw paints the
  // notice.
  for (const TPtr<TView>& child : Children()) {
    child->SetVisible(false);
  }
  Invalidate();
}

void TAudioPluginShell::TGui::Draw(TSurface& port) {
  if (!mShowsFatalErrorNotice) {
    TMainFrameView::Draw(port);
    return;
  }
  const TSkinColors* colours = TSkinColors::Instance();
  // The notice must also appear when no skin colours exist, hence the fixed fallbacks.
  const TColor back = colours ? colours->mMain_Back.Value() : TSkinColors::DefaultMainBack();
  const TColor text = colours ? colours->mMain_Font.Value() : TColor(255, 255, 255);
  port.FillRect({0, 0, Width(), Height()}, back, 1.0f);
  constexpr int kMargin = 16;
  int y = kMargin;
  for (const TString& line : FatalErrorNoticeText().SplitLines()) {
    port.DrawText({kMargin, y}, line, text, kFontRoleBold);
    // With a font height of 12 the lines are drawn at y = 16, 32, 48.
    y += port.FontHeight(kFontRoleBold) + 4;
  }
}

// Counts are pairs, not channels. Going from 1 and 1 to 1 and 2 calls SetNumOutputs alone.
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
