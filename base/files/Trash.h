#pragma once

// The freedesktop Trash: where "moving to the recycle bin" puts files and folders.
//
// The home Trash is $XDG_DATA_HOME/Trash (default ~/.local/share/Trash). An entry on another
// file system goes to that file system's Trash at its top folder ($topdir/.Trash/$uid when
// the administrator made a sticky, unlinked .Trash there, else $topdir/.Trash-$uid), because
// a rename cannot cross file systems and copying whole folders there could take for ever.
// Each entry goes to files/<name>, described by info/<name>.trashinfo (the original path,
// percent-encoded, and the local deletion time); a name already taken gets a number
// ("take.2.wav"). The info file is made first and exclusively, so that two programs trashing
// at the same time never claim one name.

class TString;

// Moves a file, folder or link (never what a link points to) to its Trash. False when the
// path does not exist or no Trash can take it; then nothing changed.
bool MoveToTrash(const TString& path);
