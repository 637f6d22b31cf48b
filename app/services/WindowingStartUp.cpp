#include "app/services/WindowingStartUp.h"

#include "app/application/ApplicationEventQueueImpl.h"
#include "app/application/ApplicationPreferences.h"
#include "app/clipboard/Clipboards.h"
#include "app/clipboard/SystemClipboard.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/X11Clipboard.h"

void StartWindowingAndGraphics() {
  // The desktop's clipboard, over the program's shared X11 connection while one is open.
  if (!SystemClipboard()) {
    SetSystemClipboard(ProcessX11Clipboard());
  }
  TSingleton<TGraphPortPrefs>::CreateInstance()->OnCreated();
  TApplicationEventQueue::CreateInstanceOf<TApplicationEventQueueImpl>()->OnCreated();
  TClipboardGlobals::CreateInstance()->OnCreated();
}

void ShutDownWindowingAndGraphics() {
  TSingleton<TGraphPortPrefs>::DestroyInstance();
  TSingleton<TApplicationPreferences>::DestroyInstance();
  ShutDownClipboardGlobals();
  TApplicationEventQueue::DestroyInstance();
}
