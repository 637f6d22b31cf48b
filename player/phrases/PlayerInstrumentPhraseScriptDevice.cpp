#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"

#include "base/threads/ThreadManager.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"

TPlayerInstrumentPhraseScriptDevice::TPlayerInstrumentPhraseScriptDevice(TPlayerSong* song,
                                                                         TPlayerInstrumentPhrase* phrase,
                                                                         TInstrumentPhraseScriptDevice* device)
    : mpPhrase(phrase), mpDocument(device), mpSong(song) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
}

TPlayerInstrumentPhraseScriptDevice::~TPlayerInstrumentPhraseScriptDevice() = default;
