/*
 * Keeps the key name table in step with the input language and hands it to callers, with or
 * without a translator instance.
 */
#include "app/keyboard/KeyboardTranslator.h"

#include "app/events/ApplicationEvents.h"
#include "app/keyboard/KeyboardLayout.h"

TKeyboardTranslator::TKeyboardTranslator() { mTable.Build(); }

TKeyboardTranslator* TKeyboardTranslator::CreateSingleton() { return CreateInstance(); }

int32_t TKeyboardTranslator::EventMask() const { return TApplicationEvent::kApplicationEvents; }

int32_t TKeyboardTranslator::HandleEvent(TApplicationEvent* event) {
  if (dynamic_cast<TKeyboardLanguageChangedEvent*>(event)) {
    RebuildKeyNames();
  }
  return 1;
}

void TKeyboardTranslator::RebuildKeyNames() {
  // The layout must reload before the table is built, or the names would come from the old
  // mapping.
  if (TKeyboardLayout* layout = CurrentKeyboardLayout()) {
    layout->Reload();
  }
  mTable.Build();
}

const TKeyNameTable& TKeyboardTranslator::CurrentTable() {
  if (const TKeyboardTranslator* translator = Instance()) {
    return translator->Table();
  }
  // Never freed or rebuilt, so references to it stay valid but its names do not follow later
  // layout changes.
  static const TKeyNameTable* fallback = [] {
    TKeyNameTable* table = new TKeyNameTable();
    table->Build();
    return table;
  }();
  return *fallback;
}
