#pragma once

// TPatternEditorFxMenu: the vocabulary of volume-column, panning-column and sample-effect
// commands, acting on one phrase: the pop-up menus that list them, writing a chosen command
// with its default value into the line under the phrase's cursor, and the status-bar
// description of the value under the cursor. Made for one menu or one action and released
// afterwards; menus built from it keep it alive through their entries' actions.
//
//   const TPtr<TPatternEditorFxMenu> menu(new TPatternEditorFxMenu(phrase));
//   menu->SetVolumeCommand(MakeCharacterPair('Q', '0'));     // writes "Q6", shows the volumes
//
// Everything does nothing once the phrase is gone. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "model/pattern/CharacterPair.h"

#include <cstdint>
#include <vector>

class TInstrumentPhrase;
class TMenuEntry;

class TPatternEditorFxMenu : public TReferenceCountable {
public:
  // One command of a list: its letter (the second character of a sample command's number),
  // its name and its menu and status text.
  struct TCommand {
    char mLetter;
    const char16_t* mName;
    const char16_t* mText;
  };

  explicit TPatternEditorFxMenu(TInstrumentPhrase* phrase);

  // ---- the lists, in menu order
  static std::vector<TCommand> VolumeCommandList();
  static std::vector<TCommand> PanningCommandList();
  static std::vector<TCommand> SampleCommandList();
  // The second character a volume or panning command gets, '0' for a letter not listed.
  static char DefaultVolumeCommandDigit(char letter);
  static char DefaultPanningCommandDigit(char letter);
  // The amount of a sample command chosen by its letter alone.
  static uint8_t DefaultSampleCommandAmount(char letter, bool inEffectColumn);

  // ---- menus: a sub-menu entry titled "Volume Commands", "Panning Commands" or "Sample
  // Commands"; the sample lists hold only the numbers the phrase allows.
  TPtr<TMenuEntry> VolumeCommandsMenu();
  TPtr<TMenuEntry> PanningCommandsMenu();
  TPtr<TMenuEntry> SampleCommandsMenu();
  TPtr<TMenuEntry> EffectColumnCommandsMenu();

  // ---- writing at the cursor: the value's first character chooses the command, the default
  // completes it; the part is shown and the cursor moved onto it.
  void SetVolumeCommand(TCharacterPair value);
  void SetPanningCommand(TCharacterPair value);
  void SetSampleEffect(TCharacterPair number);
  void SetEffectColumnCommand(TCharacterPair number);

  // The description of the value under the cursor, as status information; nothing for an
  // empty value and for the parts without one.
  void ShowValueDescription();
  // The text ShowValueDescription shows; empty for none.
  TString ValueDescription() const;

private:
  void SetVolumeOrPanningCommand(char letter, bool volume);
  TPtr<TMenuEntry> CommandsMenu(const char16_t* title, const std::vector<TCommand>& commands,
                                void (TPatternEditorFxMenu::*setter)(TCharacterPair), bool sampleCommands,
                                bool effectColumn);

  TWeakPtr<TInstrumentPhrase> mPhrase;
};
