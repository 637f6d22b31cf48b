#pragma once

// TPhraseScriptContentChangedObservable: the committed-text event of a phrase script device.
// The device keeps a persistent one without text that the player attaches to; each commit
// that changed the text notifies a fresh one-shot copy that carries the committed text, so an
// observer on another role reads the text as it was committed.

#include "base/text/String.h"
#include "document/Observable.h"

class TPhraseScriptContentChangedObservable : public TObservableOneShotBang {
public:
  TPhraseScriptContentChangedObservable() = default;
  explicit TPhraseScriptContentChangedObservable(const TString& text) : mText(text) {}

  // Empty for the persistent event.
  const TString& Text() const { return mText; }

private:
  const TString mText;
};
