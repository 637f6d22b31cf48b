/*
 * Lists the commands of the volume, panning and sample-effect columns and writes a chosen one,
 * completed with a default value, into the phrase line under the cursor. Constant tables pair each
 * command's letter and texts with its default, and the lists, the defaults and the descriptions
 * read from them. A menu entry calls a setter, which opens one undo scope, edits a copy of the
 * line, puts it back, shows the column and moves the cursor onto the new value. The setter then
 * asks for the description, which is read back from the phrase at the cursor, so that call has to
 * come after the write and the move.
 */
#include "views/pattern/PatternEditorFxMenu.h"

#include "app/application/MenuEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

namespace {

// The song flag bits that make the panning column's "M" commands MIDI commands.
constexpr int kMidiCommandSongFlags = 6;
// Engines before this one know no polyphonic aftertouch in the volume column.
constexpr int kAftertouchEngineVersion = 4;

// A volume or panning command with the second character it gets when it is chosen. The digit is a
// character and not a number because the column stores a character pair: 'Q' with '6' is written
// as "Q6".
struct TVolumeRow {
  TPatternEditorFxMenu::TCommand mCommand;
  char mDefaultDigit;
};

// The rows are named constants so that the volume and the panning table share one text and one
// default per command. A change here reaches both columns, except for kPanLeft and kPanRight,
// which stand in the panning table alone.
constexpr TVolumeRow kGlide{{'G', u"Glide", u"Gx: Glide towards given note by x semitones"}, '8'};
constexpr TVolumeRow kPitchUp{{'U', u"Pitch Up", u"Ux: Slide pitch up by x semitones"}, '8'};
constexpr TVolumeRow kPitchDown{{'D', u"Pitch Down", u"Dx: Slide pitch down by x semitones"}, '8'};
constexpr TVolumeRow kFadeIn{{'I', u"Fade In", u"Ix: Fade volume in by x volume units"}, '8'};
constexpr TVolumeRow kFadeOut{{'O', u"Fade Out", u"Ox: Fade volume out by x volume units"}, '8'};
constexpr TVolumeRow kBackwards{{'B', u"Backwards", u"Bx: Play sample backwards (x = 0) or forwards (x = 1)"}, '0'};
constexpr TVolumeRow kDelay{{'Q', u"Delay", u"Qx: Delay note by x ticks (0 - TPL)"}, '6'};
constexpr TVolumeRow kRetrigger{{'R', u"Retrigger", u"Rx: Retrigger note every x ticks"}, '3'};
constexpr TVolumeRow kMaybe{{'Y', u"MaYbe", u"Yx: MaYbe trigger note with probability x"}, '8'};
constexpr TVolumeRow kCut{{'C', u"Cut", u"Cx: Cut note after x ticks (0 - TPL)"}, '6'};
constexpr TVolumeRow kPanLeft{{'J', u"Pan Left", u"Jx: Slide panning left with step x"}, '8'};
constexpr TVolumeRow kPanRight{{'K', u"Pan Right", u"Kx: Slide panning right with step x"}, '8'};

// The order of the rows is the order of the menu, since CommandsOf and CommandsMenu keep it. A
// letter may stand only once in a table: FindRow stops at the first match, so a second row with
// the same letter would be listed but never found.
constexpr TVolumeRow kVolumeRows[] = {kGlide,     kPitchUp, kPitchDown, kFadeIn, kFadeOut,
                                      kBackwards, kDelay,   kRetrigger, kMaybe,  kCut};
constexpr TVolumeRow kPanningRows[] = {kGlide,   kPitchUp,  kPitchDown, kFadeIn,    kFadeOut, kPanLeft,
                                       kPanRight, kBackwards, kDelay,     kRetrigger, kMaybe,   kCut};

// A sample command, whose letter is the second character of an effect number that starts with '0'.
// Its default is a whole byte, unlike the single digit of a volume row.
struct TSampleRow {
  TPatternEditorFxMenu::TCommand mCommand;
  uint8_t mDefaultAmount;
};

// "0Z" has two defaults (a note column's and an effect column's); the table holds the first.
constexpr char kPhraseTriggerLetter = 'Z';
// Where the text names x and y, the default packs x into the high and y into the low four bits:
// 0x5C for 'A' is an arpeggio of 5 and 12 semitones, and 0xA3 for 'C' cuts to factor A after 3
// ticks. Pitch amounts count sixteenths, so 0x10 for 'U' is one semitone and 0xA0 for 'G' is ten.
constexpr TSampleRow kSampleRows[] = {
    {{'A', u"Arpeggio", u"0Axy: Set arpeggio, x/y = first/second note offset in semitones"}, 0x5C},
    {{'U', u"Pitch Up", u"0Uxx: Slide pitch up by xx 1/16ths of a semitone"}, 0x10},
    {{'D', u"Pitch Down", u"0Dxx: Slide pitch down by xx 1/16ths of a semitone"}, 0x10},
    {{'G', u"Glide", u"0Gxx: Glide towards given note by xx 1/16ths of a semitone"}, 0xA0},
    {{'I', u"Fade In", u"0Ixx: Fade volume in by xx volume units"}, 0x10},
    {{'O', u"Fade Out", u"0Oxx: Fade volume out by xx volume units"}, 0x10},
    {{'C', u"Cut", u"0Cxy: Cut volume to x after y ticks (x = volume factor: 0=0%, F=100%)."}, 0xA3},
    {{'Q', u"Delay", u"0Qxx: Delay note by xx ticks"}, 0x06},
    {{'M', u"Volume", u"0Mxx: Set note volume to xx"}, 0x20},
    {{'S', u"Slice", u"0Sxx: Trigger sample slice number xx or offset xx"}, 0x00},
    {{'B', u"Backwards", u"0Bxx: Play sample backwards (xx = 00) or forwards (xx = 01)"}, 0x00},
    {{'R', u"Retrigger", u"0Rxy: Retrigger line every y ticks with volume factor x (see manual)"}, 0x03},
    {{'Y', u"MaYbe", u"0Yxx: MaYbe trigger line with probability xx, 00 = mutually exclusive note columns"}, 0x80},
    {{kPhraseTriggerLetter, u"PhraZe", u"0Zxx: Trigger phrase xx (00 = none, 7F = keymap) for a specific note"},
     0x00},
    {{'V', u"Vibrato", u"0Vxy: Set vibrato, x = speed, y = depth"}, 0xFA},
    {{'T', u"Tremolo", u"0Txy: Set tremolo, x = speed, y = depth"}, 0xFA},
    {{'N', u"Autopan", u"0Nxy: Set auto pan, x = speed, y = depth"}, 0xFA},
    {{'E', u"Envelope", u"0Exx: Set active envelopes' position to offset xx"}, 0x80},
};

// The letters outside the sample list that still reach the setters.
struct TExtraAmount {
  char mLetter;
  uint8_t mAmount;
};
// These letters have no row above, so no menu lists them and SampleCommandText calls them unknown.
// Only DefaultSampleCommandAmount looks here, after the table has failed to match.
constexpr TExtraAmount kExtraAmounts[] = {{'L', 0xC0}, {'P', 0x80}, {'X', 0x01}};

// Indexed by the second character of an "M" panning minus '0', so the order is part of the lookup.
// The range check in MidiCommandText has to grow or shrink with the number of texts.
const char16_t* const kMidiCommandTexts[] = {
    u"Send MIDI or VSTi CC, xxyy: xx = CCNumber 00-7F, yy = CCValue 00-7F",
    u"Send MIDI or VSTi Pitchbend, xxyy: xx = PitchValue 00-7F, yy = Fine PitchValue 00-7F",
    u"Send MIDI or VSTi ProgramChange, 00xx: xx = Program 00-7F",
    u"Send MIDI or VSTi Channel Pressure (Channel Aftertouch), 00xx: xx = Pressure 00-7F",
};

// Works for both row types because each names its command mCommand; the defaults stay behind in
// the table. N is deduced from the array, so a new row needs no count to be changed.
template <class TRow, std::size_t N>
std::vector<TPatternEditorFxMenu::TCommand> CommandsOf(const TRow (&rows)[N]) {
  std::vector<TPatternEditorFxMenu::TCommand> commands;
  commands.reserve(N);
  for (const TRow& row : rows) {
    commands.push_back(row.mCommand);
  }
  return commands;
}

// Returns a pointer into the constant table, which stays valid after the call, or null for a
// letter not listed. The match is exact, so a lower-case letter finds nothing.
template <class TRow, std::size_t N>
const TRow* FindRow(const TRow (&rows)[N], char letter) {
  for (const TRow& row : rows) {
    if (row.mCommand.mLetter == letter) {
      return &row;
    }
  }
  return nullptr;
}

// A number is described only if it starts with '0', its letter is listed and the phrase allows it.
// "1A" therefore gets the unknown text although 'A' has a row.
const char16_t* SampleCommandText(const TInstrumentPhrase& phrase, TCharacterPair number) {
  const TSampleRow* row = FirstCharacter(number) == '0' ? FindRow(kSampleRows, SecondCharacter(number)) : nullptr;
  if (!row || !phrase.IsAllowedEffectNumber(number)) {
    return u"Unknown effect number.";
  }
  return row->mCommand.mText;
}

// Null when the phrase's document root is not a song. Callers have to handle that: HasMidiCommands
// then answers no, and VolumeDescription does not treat the engine as an old one.
TKorvaneSong* SongOf(const TInstrumentPhrase& phrase) {
  return dynamic_cast<TKorvaneSong*>(phrase.GetDocumentRoot());
}

// The mask 6 covers two flag bits, 2 and 4, and either of them is enough.
bool HasMidiCommands(const TInstrumentPhrase& phrase) {
  const TKorvaneSong* song = SongOf(phrase);
  return song && (song->SongFlags() & kMidiCommandSongFlags) != 0;
}

// The MIDI text of the "M0".."M3" panning; null for another second character.
const char16_t* MidiCommandText(TCharacterPair panning) {
  const char second = SecondCharacter(panning);
  return second >= '0' && second <= '3' ? kMidiCommandTexts[second - '0'] : nullptr;
}

// Volume and panning numbers run from "00" to "80", so a first character of '0' to '8' tells a
// number from a command letter.
bool IsDigitUpTo8(char character) { return character >= '0' && character <= '8'; }

// With the cursor outside the note columns, a chosen command goes to the first note column instead
// of being refused.
int CursorNoteColumnOrFirst(const TInstrumentPhrase& phrase) {
  return phrase.IsCursorInNoteColumn() ? phrase.CursorNoteColumn() : 0;
}

// The cursor's line, changed by `edit` on a copy that then replaces it (inside the caller's
// undo step).
template <typename TEdit>
void EditCursorLine(TInstrumentPhrase& phrase, TEdit&& edit) {
  const int row = phrase.mCurrentLine.Value();
  // The line is copied, so the edit may set several fields and the phrase still sees a single
  // replacement through SetLine. An edit of the phrase's own line would bypass that call.
  TPatternLine line = phrase.GetLine(row);
  edit(line);
  phrase.SetLine(row, line, true);
}

// The counterpart for effect columns: a command chosen while the cursor stands in a note column is
// written to effect column 0.
int CursorEffectColumnOrFirst(const TInstrumentPhrase& phrase) {
  return phrase.IsCursorInEffectColumn() ? phrase.CursorEffectColumn() : 0;
}

// The empty value is tested first and gives an empty text, which ShowValueDescription takes as
// nothing to show. Then come numbers, listed letters and, for whatever is left, the list of valid
// commands.
TString VolumeDescription(const TInstrumentPhrase& phrase, TCharacterPair volume) {
  if (volume == TPatternLineNoteColumn::kEmptyVolPan) {
    return TString();
  }
  const char first = FirstCharacter(volume);
  if (IsDigitUpTo8(first)) {
    const TKorvaneSong* song = SongOf(phrase);
    // An engine version of 3 gives the shorter text, 4 and above the one with aftertouch. Without
    // a song the longer text is used.
    const bool oldEngine = song && song->GlobalSongData().mPlaybackEngineVersion.Value() < kAftertouchEngineVersion;
    return TString(oldEngine ? u"Set volume/velocity (00 - 7F, 80)"
                             : u"Set volume/velocity (00 - 7F, 80) or polyphonic aftertouch for MIDI/VST instruments");
  }
  if (const TVolumeRow* row = FindRow(kVolumeRows, first)) {
    return TString(row->mCommand.mText);
  }
  return TString(
      u"Unknown volume command. Available commands are: 0-80: SetVolume, G|U|D|I|O|B|Q|R|Y|C: Volume and sample "
      u"commands.");
}

// Needs the whole line and the column besides the value, because an "M" panning counts as a MIDI
// command only in a certain place on the line.
TString PanningDescription(const TInstrumentPhrase& phrase, const TPatternLine& line, int column,
                           TCharacterPair panning) {
  if (panning == TPatternLineNoteColumn::kEmptyVolPan) {
    return TString();
  }
  const char first = FirstCharacter(panning);
  const bool midi = HasMidiCommands(phrase);
  if (IsDigitUpTo8(first)) {
    return TString(u"Set pan, 00 = full left, 40 = center, 80 = full right");
  }
  // 'M' has no row in kPanningRows, so it is handled before the table lookup; otherwise "M0" would
  // end in the general unknown text even when the song uses MIDI commands.
  if (first == 'M') {
    if (!midi) {
      return TString(
          u"Unknown panning command. Available commands are: 0 - 80: SetPanning, J|K|B|Q|R|C: Panning and sample "
          u"commands");
    }
    // Only the last visible note column can hold the MIDI command: with four visible columns, "M1"
    // in column 3 is described as pitchbend if the phrase also takes the line for a MIDI command
    // line. In columns 0 to 2 the same value gets the hint below.
    if (column == phrase.VisibleNoteColumns() - 1 && phrase.IsMidiCommandLine(line, 0)) {
      const char16_t* text = MidiCommandText(panning);
      return text ? TString(text) : TString();
    }
    return TString(
        u"Unknown Send MIDI or VSTi Effect Number. Specify an instrument and try M0 (CC), M1 (PB), M2 (PC) or M3 "
        u"(CP).");
  }
  if (const TVolumeRow* row = FindRow(kPanningRows, first)) {
    return TString(row->mCommand.mText);
  }
  if (midi) {
    return TString(
        u"Unknown panning command. Available commands are: 0 - 80: SetPanning, G|U|D|J|K|B|Q|R|Y|C: Panning and "
        u"sample commands, M: MIDI commands.");
  }
  return TString(
      u"Unknown panning command. Available commands are: 0 - 80: SetPanning, G|U|D|J|K|B|Q|R|Y|C: Panning and "
      u"sample commands.");
}

}  // namespace

TPatternEditorFxMenu::TPatternEditorFxMenu(TInstrumentPhrase* phrase) : mPhrase(phrase) {}

// ---- the lists

std::vector<TPatternEditorFxMenu::TCommand> TPatternEditorFxMenu::VolumeCommandList() {
  return CommandsOf(kVolumeRows);
}

std::vector<TPatternEditorFxMenu::TCommand> TPatternEditorFxMenu::PanningCommandList() {
  return CommandsOf(kPanningRows);
}

std::vector<TPatternEditorFxMenu::TCommand> TPatternEditorFxMenu::SampleCommandList() {
  return CommandsOf(kSampleRows);
}

// An unlisted letter still gets a valid second character, '0', so the setters can always build a
// complete pair.
char TPatternEditorFxMenu::DefaultVolumeCommandDigit(char letter) {
  const TVolumeRow* row = FindRow(kVolumeRows, letter);
  return row ? row->mDefaultDigit : '0';
}

char TPatternEditorFxMenu::DefaultPanningCommandDigit(char letter) {
  const TVolumeRow* row = FindRow(kPanningRows, letter);
  return row ? row->mDefaultDigit : '0';
}

// 'Z' is answered before the table because its default depends on the column: 0x01 in an effect
// column, 0x00 in a note column. Other letters try the sample rows, then the extra amounts, then
// fall to zero: 'C' gives 0xA3, 'L' gives 0xC0 and an unlisted letter 0x00.
uint8_t TPatternEditorFxMenu::DefaultSampleCommandAmount(char letter, bool inEffectColumn) {
  if (letter == kPhraseTriggerLetter) {
    return inEffectColumn ? 0x01 : 0x00;
  }
  if (const TSampleRow* row = FindRow(kSampleRows, letter)) {
    return row->mDefaultAmount;
  }
  for (const TExtraAmount& extra : kExtraAmounts) {
    if (extra.mLetter == letter) {
      return extra.mAmount;
    }
  }
  return 0x00;
}

// ---- menus

TPtr<TMenuEntry> TPatternEditorFxMenu::CommandsMenu(const char16_t* title, const std::vector<TCommand>& commands,
                                                    void (TPatternEditorFxMenu::*setter)(TCharacterPair),
                                                    bool sampleCommands, bool effectColumn) {
  // The setter is a member pointer, so one loop builds all four menus. An entry passes on only the
  // pair made from its letter; the default value is looked up when the entry is chosen, not while
  // the menu is built.
  TMenuEntry::TEntries entries;
  const TInstrumentPhrase* phrase = mPhrase.Get();
  // Each action copies this counted pointer. A captured raw pointer would dangle as soon as the
  // caller released the helper, while the menu is still open.
  const TPtr<TPatternEditorFxMenu> self(this);
  for (const TCommand& command : commands) {
    // The letter is the second character of a sample number and the first of a volume or panning
    // value: 'Q' becomes "0Q" or "Q0". The '0' of "Q0" only fills the place and is replaced by the
    // setter.
    const TCharacterPair value =
        sampleCommands ? MakeCharacterPair('0', command.mLetter) : MakeCharacterPair(command.mLetter, '0');
    // Sample commands are filtered by the phrase, with a different test for effect columns and for
    // note columns. If the phrase is gone the sample lists come out empty, while the volume and
    // panning lists, which are not filtered, stay complete.
    if (sampleCommands &&
        (!phrase || !(effectColumn ? phrase->IsValidEffectColumnCommand(value)
                                   : phrase->IsValidSampleEffectCommand(value)))) {
      continue;
    }
    entries.push_back(TMenuEntry::Named(command.mText, [self, setter, value] { ((*self).*setter)(value); }));
  }
  TPtr<TMenuEntry> menu(new TMenuEntry(entries));
  menu->mName = ExpandProductPlaceholders(TString(title));
  return menu;
}

TPtr<TMenuEntry> TPatternEditorFxMenu::VolumeCommandsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CommandsMenu(u"Volume Commands", VolumeCommandList(), &TPatternEditorFxMenu::SetVolumeCommand, false,
                      false);
}

TPtr<TMenuEntry> TPatternEditorFxMenu::PanningCommandsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CommandsMenu(u"Panning Commands", PanningCommandList(), &TPatternEditorFxMenu::SetPanningCommand, false,
                      false);
}

TPtr<TMenuEntry> TPatternEditorFxMenu::SampleCommandsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CommandsMenu(u"Sample Commands", SampleCommandList(), &TPatternEditorFxMenu::SetSampleEffect, true, false);
}

// Shares title and list with SampleCommandsMenu. The last flag and the setter differ, and they
// belong together: the flag picks the validity test for the column that the setter writes to.
TPtr<TMenuEntry> TPatternEditorFxMenu::EffectColumnCommandsMenu() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CommandsMenu(u"Sample Commands", SampleCommandList(), &TPatternEditorFxMenu::SetEffectColumnCommand, true,
                      true);
}

// ---- writing

void TPatternEditorFxMenu::SetVolumeCommand(TCharacterPair value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only the first character is passed on, so the "Q0" of a menu entry is written as "Q6".
  SetVolumeOrPanningCommand(FirstCharacter(value), true);
}

void TPatternEditorFxMenu::SetPanningCommand(TCharacterPair value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetVolumeOrPanningCommand(FirstCharacter(value), false);
}

void TPatternEditorFxMenu::SetVolumeOrPanningCommand(char letter, bool volume) {
  TInstrumentPhrase* phrase = mPhrase.Get();
  if (!phrase) {
    return;
  }
  // The value, the shown part and the cursor are one step of the phrase's undo.
  const TManeuverScope step(phrase->GetDocumentRoot());
  // Fetched once, before anything moves, because the edit and the later cursor placement have to
  // use the same column.
  const int column = CursorNoteColumnOrFirst(*phrase);
  EditCursorLine(*phrase, [&](TPatternLine& line) {
    if (volume) {
      line.SetNoteColumnVolume(column, MakeCharacterPair(letter, DefaultVolumeCommandDigit(letter)));
    } else {
      line.SetNoteColumnPanning(column, MakeCharacterPair(letter, DefaultPanningCommandDigit(letter)));
    }
  });
  // The part is shown before its start is asked for, so that the cursor lands on a part that is
  // visible.
  if (volume) {
    phrase->SetVolumeColumnIsVisible(true);
  } else {
    phrase->SetPanningColumnIsVisible(true);
  }
  phrase->SetCursorInNoteColumn(column, phrase->NoteColumnPartStart(volume ? TPatternLineContainer::kPartVolume
                                                                           : TPatternLineContainer::kPartPanning));
  // Has to stay last: it describes whatever the cursor stands on, which is the new value only
  // after the move above.
  ShowValueDescription();
}

void TPatternEditorFxMenu::SetSampleEffect(TCharacterPair number) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = mPhrase.Get();
  if (!phrase) {
    return;
  }
  // A number that does not start with '0' has no default here and is written with amount 0. The
  // false stands for a note column, so "0Z" gets 0x00.
  const uint8_t amount =
      FirstCharacter(number) == '0' ? DefaultSampleCommandAmount(SecondCharacter(number), false) : 0;
  const TManeuverScope step(phrase->GetDocumentRoot());
  const int column = CursorNoteColumnOrFirst(*phrase);
  EditCursorLine(*phrase, [&](TPatternLine& line) {
    line.SetNoteColumnEffectNumber(column, number);
    line.SetNoteColumnEffectValue(column, amount);
  });
  phrase->SetSampleEffectsColumnIsVisible(true);
  // The cursor goes one place past the start of the number, onto the letter, as the first
  // character of a listed command is a fixed '0'.
  phrase->SetCursorInNoteColumn(column, phrase->NoteColumnPartStart(TPatternLineContainer::kPartEffectNumber) + 1);
  ShowValueDescription();
}

void TPatternEditorFxMenu::SetEffectColumnCommand(TCharacterPair number) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = mPhrase.Get();
  if (!phrase) {
    return;
  }
  // The true picks the effect column default, which matters for "0Z" alone: it is written with
  // 0x01 here.
  const uint8_t amount = FirstCharacter(number) == '0' ? DefaultSampleCommandAmount(SecondCharacter(number), true) : 0;
  const TManeuverScope step(phrase->GetDocumentRoot());
  const int column = CursorEffectColumnOrFirst(*phrase);
  // This is -1 when no note column is visible, which the check inside the edit has to exclude
  // before the value is used as an index.
  const int lastNoteColumn = phrase->VisibleNoteColumns() - 1;
  EditCursorLine(*phrase, [&](TPatternLine& line) {
    line.SetEffectColumnNumber(column, number);
    line.SetEffectColumnValue(column, amount);
    // The first effect column would otherwise carry the MIDI command's data.
    if (column == 0 && lastNoteColumn >= 0) {
      const TCharacterPair panning = line.NoteColumn(lastNoteColumn).mPanning;
      // Only "M0" to "M3" are cleared; an "M" with another second character is no MIDI command and
      // stays. A command written to effect column 1 or later leaves the panning alone. Clearing it
      // in the same edit keeps both changes in one undo step.
      if (FirstCharacter(panning) == 'M' && MidiCommandText(panning)) {
        line.SetNoteColumnPanning(lastNoteColumn, TPatternLineNoteColumn::kEmptyVolPan);
      }
    }
  });
  // Matters when the cursor is in a note column and no effect column is visible: column 0 then
  // needs one to be shown. The count only grows, and never beyond what the phrase permits.
  if (phrase->VisibleEffectColumns() < column + 1) {
    phrase->SetVisibleEffectColumns(std::min(column + 1, phrase->MaxEffectColumns()));
  }
  phrase->SetCursorInEffectColumn(column, 1);
  ShowValueDescription();
}

// ---- description

TString TPatternEditorFxMenu::ValueDescription() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = mPhrase.Get();
  if (!phrase) {
    return TString();
  }
  const TPatternLine& line = phrase->GetLine(phrase->mCurrentLine.Value());
  if (phrase->IsCursorInEffectColumn()) {
    const int column = phrase->CursorEffectColumn();
    // On a MIDI command line the first effect column holds the command's data, not an effect
    // number, so the text comes from the panning of the last visible note column. The test has to
    // come before SampleCommandText, which would read that data as a number. Later effect columns
    // are described as usual.
    if (HasMidiCommands(*phrase) && column == 0 && phrase->IsMidiCommandLine(line, 0)) {
      const char16_t* text = MidiCommandText(line.NoteColumn(phrase->VisibleNoteColumns() - 1).mPanning);
      return text ? TString(text) : TString();
    }
    return TString(SampleCommandText(*phrase, line.EffectColumn(column).mNumber));
  }
  if (!phrase->IsCursorInNoteColumn()) {
    return TString();
  }
  const int column = phrase->CursorNoteColumn();
  const TPatternLineNoteColumn& note = line.NoteColumn(column);
  // The instrument and delay texts depend on the part alone, the other three on the value as well.
  // A part without a case gives the empty text.
  switch (phrase->GetNoteColumnPartAt(phrase->CursorNoteSubColumn())) {
    case TPatternLineContainer::kPartInstrument:
      return TString(u"Set instrument (00 - FE)");
    case TPatternLineContainer::kPartVolume:
      return VolumeDescription(*phrase, note.mVolume);
    case TPatternLineContainer::kPartPanning:
      return PanningDescription(*phrase, line, column, note.mPanning);
    case TPatternLineContainer::kPartDelay:
      return TString(u"Set note delay in steps of 1/256ths of a line (00 - FF)");
    case TPatternLineContainer::kPartEffectNumber:
      return TString(SampleCommandText(*phrase, note.mEffectNumber));
    default:
      return TString();
  }
}

void TPatternEditorFxMenu::ShowValueDescription() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString text = ValueDescription();
  // An empty text sends no message at all, so moving onto an empty value does not replace the
  // status shown before.
  if (!text.IsEmpty()) {
    ShowStatusMessage(ExpandProductPlaceholders(text), 0);
  }
}
