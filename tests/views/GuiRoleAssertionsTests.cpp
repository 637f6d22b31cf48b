// The GUI role of the views, widgets and hosting classes: each public entry of a class whose
// header says it is GUI-thread only asserts its role, so a call from a worker (the file
// thread's role) ends the process in a debug build, whatever layer the class is in.

#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/widgets/buttons/Button.h"
#include "hosting/cache/FailedAudioPluginCache.h"
#include "tests/formats/FormatsTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/RoleAssertionChecks.h"
#include "views/frame/CpuMeterView.h"

#include <gtest/gtest.h>

namespace {

class GuiRoleAssertionDeathTest : public GuiToolkitTest {};

TEST_F(GuiRoleAssertionDeathTest, GuiOnlyEntriesStopOnAWorkerThread) {
  const TPtr<TView> view(new TView());
  const TPtr<TButton> button(new TButton());
  const TPtr<TLumboMiniCpuView> meter(
      new TLumboMiniCpuView([](TLumboMiniCpuView::TLoadRing&) { return false; }));
  const TTempFolder folder;
  TFailedAudioPluginCache failed(folder.Path("failed.db"), false);
  // On the GUI role every one of them runs.
  view->SetPosition(3, 4);
  button->SetBitmaps(nullptr, nullptr, false);
  meter->OnUpdate();
  EXPECT_FALSE(failed.Contains(folder.Path("Gain.so")));

  ExpectEachStopsOutsideItsRole(
      {{"TView::SetPosition", [&view] { view->SetPosition(5, 6); }},
       {"TButton::SetBitmaps", [&button] { button->SetBitmaps(nullptr, nullptr, true); }},
       {"TLumboMiniCpuView::OnUpdate", [&meter] { meter->OnUpdate(); }},
       {"TFailedAudioPluginCache::Contains",
        [&failed, &folder] { failed.Contains(folder.Path("Gain.so")); }}},
      kThreadRoleGui, kThreadRoleFile);
}

}  // namespace
