#pragma once

// The desktop's colour chooser: the dialog program of ShellDialogs.h (zenity or kdialog) with
// the start colour preselected. The calling (GUI) thread waits while it is open.
//
//   zenity   --color-selection --color=rgb(200,100,0)    answers "rgb(r,g,b)" or "#rrggbb"
//   kdialog  --getcolor --default #c86400                 answers "#rrggbb"

#include "base/desktop/ShellDialogs.h"
#include "base/values/Color.h"

#include <optional>
#include <string>

// The chosen colour, or the start colour when the user cancelled, when no dialog program or no
// display exists, or when the dialog is already open (a second call answers at once).
TColor ChooseColorWithDialog(const TColor& colour);

TStringDeque ColorDialogProgramArguments(EDialogProgram program, const TColor& colour);
// The colour of a dialog program's answer ("rgb(r,g,b)", "rgba(r,g,b,a)" or "#rrggbb", blanks
// and a final line feed allowed); nothing for any other text.
std::optional<TColor> ColorFromDialogAnswer(const std::string& answer);
