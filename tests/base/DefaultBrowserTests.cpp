/*
 * Checks how the default web browser's path is found by the XDG conventions: a mimeapps.list names
 * a desktop entry, the entry's Exec line gives a command, and the executable is cut out of that
 * command. The two text steps are tested alone, then the whole lookup runs against a sandbox that
 * the XDG variables point to.
 */
#include "base/desktop/DefaultBrowser.h"
#include "base/folders/KnownFolders.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

// Quotes bound the path, and without a closing one the rest is taken. An unquoted path may contain
// spaces, so /usr/lib/my browser/run ends before -url, not at its first space. A bare name such as
// firefox is not split from its arguments.
TEST(DefaultBrowserTest, TheExecutableIsTakenFromTheCommand) {
  const struct {
    const char16_t* mCommand;
    const char16_t* mExecutable;
  } cases[] = {
      {u"\"/opt/My Browser/browser\" --new-window %u", u"/opt/My Browser/browser"},
      {u"\"/opt/unclosed browser", u"/opt/unclosed browser"},
      {u"/usr/bin/firefox-esr %u", u"/usr/bin/firefox-esr"},
      {u"/usr/lib/my browser/run -url %1", u"/usr/lib/my browser/run"},
      {u"/usr/bin/chromium", u"/usr/bin/chromium"},
      {u"firefox %u", u"firefox %u"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExecutableOfCommand(TString(c.mCommand)), TString(c.mExecutable)) << Utf8(TString(c.mCommand));
  }
}

TEST(DefaultBrowserTest, TheCommandIsTheExecOfTheDesktopEntryGroup) {
  EXPECT_EQ(
      DesktopEntryCommand("[Desktop Entry]\nName=Web\nExec=/usr/bin/web %u\n[Desktop Action new]\nExec=/x\n"),
      TString(u"/usr/bin/web %u"));
  EXPECT_EQ(DesktopEntryCommand("[Desktop Action new]\nExec=/x\n"), TString());
  EXPECT_EQ(DesktopEntryCommand("# Exec=/commented\n[Desktop Entry]\n Exec = /spaced \r\n"),
            TString(u"/spaced"));
}

TEST(DefaultBrowserTest, TheDefaultHandlerOfWebAddressesIsLookedUpInTheXdgFolders) {
  TSandbox sandbox;
  TScopedVariable configHome("XDG_CONFIG_HOME", sandbox.Native("config").string());
  TScopedVariable configDirs("XDG_CONFIG_DIRS", sandbox.Native("etc-xdg").string());
  TScopedVariable dataHome("XDG_DATA_HOME", sandbox.Native("data").string());
  TScopedVariable dataDirs("XDG_DATA_DIRS", sandbox.Native("share").string());
  // Must follow the four variables: folders cached by an earlier test would otherwise be searched
  // instead of the sandbox.
  ForgetKnownFolderCaches();

  TString none;
  EXPECT_TRUE(DefaultBrowserPath(none).IsEmpty()) << "no mimeapps.list anywhere";

  // The user's list names a missing entry first; the system-wide list is not needed then.
  sandbox.WriteText("config/mimeapps.list",
                    "[Added Associations]\nx-scheme-handler/http=added.desktop\n"
                    "[Default Applications]\ntext/html=viewer.desktop\n"
                    "x-scheme-handler/http=missing.desktop;browser.desktop;\n");
  sandbox.WriteText("etc-xdg/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/http=system.desktop\n");
  sandbox.WriteText("share/applications/browser.desktop",
                    "[Desktop Entry]\nType=Application\nExec=\"/opt/Web Browser/browser\" %u\n");
  // system.desktop does exist, so reading the wrong list would show up as /usr/bin/system-browser.
  sandbox.WriteText("share/applications/system.desktop",
                    "[Desktop Entry]\nExec=/usr/bin/system-browser %u\n");
  TString path;
  EXPECT_EQ(DefaultBrowserPath(path), TString(u"/opt/Web Browser/browser"));
  EXPECT_EQ(path, TString(u"/opt/Web Browser/browser"));

  // An entry of the user's data folder comes before the system's.
  sandbox.WriteText("data/applications/browser.desktop", "[Desktop Entry]\nExec=/home/me/bin/browser %u\n");
  // A path that is not empty counts as given and comes back unchanged, so it has to be cleared
  // before another lookup.
  path.Clear();
  EXPECT_EQ(DefaultBrowserPath(path), TString(u"/home/me/bin/browser"));

  TString given(u"/usr/bin/chosen");
  EXPECT_EQ(DefaultBrowserPath(given), TString(u"/usr/bin/chosen")) << "a given path stays";
  ForgetKnownFolderCaches();
}
