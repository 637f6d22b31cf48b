#pragma once

// What a view benchmark needs of the instance's toolkit, made and torn down around it: the GUI
// role, the weak-reference registry, the shipped skin's colours and faces, and the font engine.

#include "app/graphics/fonts/FontEngine.h"
#include "base/core/WeakPtr.h"
#include "base/folders/KnownFolders.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"

#include <cstdlib>

class TViewBenchToolkit {
public:
  TViewBenchToolkit() : mRole(kThreadRoleGui) {
    mMadeRegistry = !WeakReferenceRegistryExists();
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
    ::setenv(kResourceDirectoryVariable, LUMBO_SOURCE_DIR "/resources", 1);
    TSkinColors::CreateInstance()->OnCreated();
    InitFontEngine();
    TSkin::CreateInstance();
  }
  // The views must be gone first.
  ~TViewBenchToolkit() {
    ForgetGuiInputState();
    TSingleton<TSkin>::DestroyInstance();
    TSingleton<TFontEngine>::DestroyInstance();
    TSkinColors::DestroyInstance();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
  }
  TViewBenchToolkit(const TViewBenchToolkit&) = delete;
  TViewBenchToolkit& operator=(const TViewBenchToolkit&) = delete;

private:
  const TScopedThreadRole mRole;
  bool mMadeRegistry = false;
};
