#include "model/phrase/InstrumentPhraseGenerator.h"

#include "document/NamingRules.h"

TInstrumentPhraseGenerator::TInstrumentPhraseGenerator() : mpPhrases(new TDocumentList<TInstrumentPhrase>()) {
  AddObservableMember(mSelectedPhraseIndex, MemberNameToElementName(TString(u"mSelectedPhraseIndex")),
                      kXmlReadWrite);
  AddNodeMember(mpPhrases.Get(), MemberNameToElementName(TString(u"mpPhrases")), kXmlReadWrite | kUndoable);
  InitTypeName();
  mSelectedPhraseIndex.AddNotifier(this, &TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged);
}

TInstrumentPhraseGenerator::~TInstrumentPhraseGenerator() {
  mSelectedPhraseIndex.RemoveNotifier(this, &TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged);
}

void TInstrumentPhraseGenerator::OnSelectedPhraseIndexChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mSelectedPhraseChanged.Notify(code);
  }
}
