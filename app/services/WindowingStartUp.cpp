#include "app/services/WindowingStartUp.h"

#include "app/application/ApplicationEventQueueImpl.h"
#include "app/application/ApplicationPreferences.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/port/GraphPortPrefs.h"

void StartWindowingAndGraphics() {
  TSingleton<TGraphPortPrefs>::CreateInstance()->OnCreated();
  TApplicationEventQueue::CreateInstanceOf<TApplicationEventQueueImpl>()->OnCreated();
  TSingleton<TBitmapCache>::CreateInstance()->OnCreated();
}

void ShutDownWindowingAndGraphics() {
  TSingleton<TGraphPortPrefs>::DestroyInstance();
  TSingleton<TApplicationPreferences>::DestroyInstance();
  TApplicationEventQueue::DestroyInstance();
  TSingleton<TBitmapCache>::DestroyInstance();
  ForgetSkinResourceExistence();
}
