#pragma once

#include <string>

// Every test program keeps its user folders to itself: before the library's load
// initialisers run, the configuration home (where the settings folder and the log live), the
// home (the documents folder with the presets) and the other XDG user folders are pointed
// into a fresh folder under the system's temporary folder, which goes when the program ends,
// so that no test writes into the real user's files. Death tests run the program
// again as a child, which keeps the parent's folder and leaves it to the parent.

namespace TestEnvironment {

void SandboxUserFolders();
// After the unload initialisers: removes the folder (in the program that made it).
void RemoveUserFolders();
// Whether an environment variable is SandboxUserFolders' own (the mark of the program that
// made the folders, or a variable it pointed into them): a child that is to make user folders
// of its own, in a temporary folder of its own, goes without these.
bool IsUserFoldersVariable(const std::string& name, const std::string& value);
// Has a first log entry written before the first test, so that the log's file is open before
// any test looks at file descriptors or log entries.
void OpenTheLogBeforeTheTests();

// Fonts: every test program resolves fonts through fontconfig from the faces the skin ships
// alone (SandboxUserFolders points it there), whatever the machine has installed.
// The skin's font folder as the plug-in ships it: its configuration and the faces it names.
std::string SkinFontsFolder();
// Lays the skin's font folder out as "Skin/Fonts" of the resource folder (ending in '/'), so
// that a font engine made afterwards draws with the skin's configured faces, as the plug-in does.
void InstallSkinFonts(const std::string& resourceFolder);

}  // namespace TestEnvironment
