#include "model/phrase/InstrumentPhraseGenerator.h"

#include "base/text/NumberFormatting.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/NamingRules.h"

#include <algorithm>

TInstrumentPhraseGenerator::TInstrumentPhraseGenerator() : mpPhrases(new TDocumentList<TInstrumentPhrase>()) {
  AddObservableMember(mPlaybackMode, MemberNameToElementName(TString(u"mPlaybackMode")), kXmlReadWrite | kUndoable);
  AddObservableMember(mSelectedPhraseIndex, MemberNameToElementName(TString(u"mSelectedPhraseIndex")),
                      kXmlReadWrite);
  AddNodeMember(mpPhrases.Get(), MemberNameToElementName(TString(u"mpPhrases")), kXmlReadWrite | kUndoable);
  InitTypeName();
  mSelectedPhraseIndex.AddNotifier(this, &TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged);
  mPlaybackMode.AddNotifier(this, &TInstrumentPhraseGenerator::OnPlaybackModeChanged);
  mpPhrases->AddedObservable().AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseListChanged);
  mpPhrases->RemovedObservable().AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseListChanged);
}

TInstrumentPhraseGenerator::~TInstrumentPhraseGenerator() {
  mSelectedPhraseIndex.RemoveNotifier(this, &TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged);
}

TString TInstrumentPhraseGenerator::PhraseProgramName(int program) const {
  if (program == 0) {
    return TString(u"No Phrase");
  }
  if (program == kKeymapProgram) {
    return TString(u"Phrase Keymap");
  }
  if (program >= 1 && program <= mpPhrases->Count()) {
    return mpPhrases->At(program - 1)->mName.Value();
  }
  return IntToString(program, TString(u"%.2X")) + TString(u" - Empty");
}

void TInstrumentPhraseGenerator::SetActivePhraseProgram(int program) {
  const bool wasApplying = mApplyingProgram;
  mApplyingProgram = true;
  try {
    mActivePhraseProgram = program;
    if (program == 0) {
      mPlaybackMode = kPlaybackOff;
    } else if (program == kKeymapProgram) {
      mPlaybackMode = kPlaybackKeymap;
    } else {
      mPlaybackMode = kPlaybackSelective;
      mSelectedPhraseIndex = std::min(program, mpPhrases->Count()) - 1;
    }
  } catch (...) {
    mApplyingProgram = wasApplying;
    throw;
  }
  mApplyingProgram = wasApplying;
}

void TInstrumentPhraseGenerator::PostActivePhraseProgram(int program) {
  const TPtr<TInstrumentPhraseGenerator> generator(this);
  if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostFunction(kThreadRoleGui, [generator, program] { generator->SetActivePhraseProgram(program); });
  }
}

void TInstrumentPhraseGenerator::UpdateActivePhraseProgram() {
  if (mApplyingProgram) {
    return;
  }
  int program = 0;
  if (mpPhrases->Count() > 0) {
    switch (mPlaybackMode.Value()) {
      case kPlaybackSelective:
        program = std::max(mSelectedPhraseIndex.Value(), -1) + 1;
        break;
      case kPlaybackKeymap:
        program = kKeymapProgram;
        break;
      default:
        break;
    }
  }
  mActivePhraseProgram = program;
}

void TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mSelectedPhraseChanged.Notify(code);
  }
  if (code == TObservable::kDidChange) {
    UpdateActivePhraseProgram();
  }
}

void TInstrumentPhraseGenerator::OnPlaybackModeChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    UpdateActivePhraseProgram();
  }
}

// Every phrase of the list has the name notifier once; a removed phrase keeps its own until
// it dies or comes back.
void TInstrumentPhraseGenerator::OnPhraseListChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  for (int index = 0; index < mpPhrases->Count(); ++index) {
    TObservableBaseType<TString>& name = mpPhrases->At(index)->mName;
    if (!name.HasNotifier(this, &TInstrumentPhraseGenerator::OnPhraseNameChanged)) {
      name.AddNotifier(this, &TInstrumentPhraseGenerator::OnPhraseNameChanged);
    }
  }
  UpdateActivePhraseProgram();
}

void TInstrumentPhraseGenerator::OnPhraseNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mPhraseNamesChanged.Notify(code);
  }
}

// The phrases' notes do not follow their samples yet: the phrase lines carry no sample
// numbers that these would rewrite.
void TInstrumentPhraseGenerator::ShiftSampleIndicesInPhrases(int first, int last, int delta) {}

void TInstrumentPhraseGenerator::RemoveSampleFromPhrases(int sampleIndex) {}

void TInstrumentPhraseGenerator::SwapSamplesInPhrases(int first, int second) {}
