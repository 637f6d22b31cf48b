/*
 * Brings the process-wide graphics state and the current instance's singletons up in dependency
 * order, and takes them down again. StartWindowingAndGraphics registers document classes, readies
 * FreeImage, then creates the singletons, with the font library ahead of the font engine. The
 * windowing back end, when one is installed, supplies the cursor, surface registry and graph port.
 * ShutDownWindowingAndGraphics checks what exists before it reports a singleton's end, so it also
 * copes with a start-up that had no back end or stopped halfway. Both report their steps to an
 * optional probe.
 */
#include "app/services/WindowingStartUp.h"

#include "app/application/ApplicationPreferences.h"
#include "app/application/TimerDispatcher.h"
#include "app/clipboard/Clipboards.h"
#include "app/events/ApplicationEventQueueImpl.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontSettings.h"
#include "app/graphics/fonts/FreetypeLibrary.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/software/PngPalettiser.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/graphics/text/TextCoverage.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardTranslator.h"
#include "app/platform/SystemClipboard.h"
#include "app/platform/WindowingBackend.h"
#include "app/windows/Cursor.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/core/LogEntry.h"
#include "base/text/ReadableException.h"

#include <FreeImage.h>

#include <atomic>

namespace {

// Set while this layer holds FreeImage initialised; the start-up and shut-down run on the
// thread that makes and destroys instances, one at a time.
bool gWindowingImageLibraryStarted = false;
// The release store and acquire load pair up: whatever a thread wrote before installing the probe
// is visible to the thread that calls it.
std::atomic<TWindowingStartUpProbe> gWindowingStartUpProbe{nullptr};

void WindowingStep(const char* name) {
  if (const TWindowingStartUpProbe probe = gWindowingStartUpProbe.load(std::memory_order_acquire)) {
    probe(name);
  }
}

void WindowingLog(const char16_t* text) { WriteLogEntry(TString(u"GraphPort"), TString(text)); }

void WindowingImageLibraryMessage(FREE_IMAGE_FORMAT, const char* message) {
  WriteLogEntry(TString(u"GraphPort"), TString(u"Image import error: ") + TString(message ? message : ""));
}

// The name is reported before the destruction and only for a filled slot, so the probe hears
// nothing about singletons that were not made.
template <class T>
void WindowingDestroy(const char* name) {
  if (T::Instance()) {
    WindowingStep(name);
    T::DestroyInstance();
  }
}

}  // namespace

void SetWindowingStartUpProbe(TWindowingStartUpProbe probe) {
  gWindowingStartUpProbe.store(probe, std::memory_order_release);
}

bool WindowingImageLibraryStarted() { return gWindowingImageLibraryStarted; }

void StartWindowingAndGraphics() {
  // 1. The layer's document classes.
  RegisterKeyBindingDocumentClasses();
  RegisterFontDocumentClasses();

  // 2. The image library, once per process.
  if (!gWindowingImageLibraryStarted) {
    WindowingLog(u"Initializing Freeimage...");
    // The flag keeps a second start-up from initialising FreeImage again. The shut-down clears it,
    // so a later start-up initialises the library anew.
    gWindowingImageLibraryStarted = true;
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(&WindowingImageLibraryMessage);
  }
  SetPngPalettiser(&ConvertPngToPalette);

  // The desktop's clipboard, over the back end's shared connection while one is open.
  TWindowingBackend* backend = InstalledWindowingBackend();
  // A clipboard that is already installed stays; the back end is asked only when there is none.
  if (!SystemClipboard() && backend) {
    SetSystemClipboard(backend->ProcessClipboard());
  }

  // 3. The first singletons.
  WindowingStep("TGraphPortPrefs");
  TSingleton<TGraphPortPrefs>::CreateInstance()->OnCreated();
  WindowingStep("TApplicationEventQueue");
  // The implementation is created through the base class, and the shut-down destroys it through
  // that same base class.
  TApplicationEventQueue::CreateInstanceOf<TApplicationEventQueueImpl>()->OnCreated();
  WindowingStep("TTimerDispatcher");
  TTimerDispatcher::CreateInstance()->OnCreated();
  // Without a back end the cursor, surface registry and graph port are not registered here;
  // everything else is still created.
  if (backend) {
    WindowingStep("TCursorImpl");
    backend->RegisterCursor();
  }
  WindowingStep("TClipboardGlobals");
  TClipboardGlobals::CreateInstance()->OnCreated();
  // The surface registry comes before the graph port, and the shut-down removes the two in the
  // opposite order.
  if (backend) {
    WindowingStep("TSurfaceImplGlobals");
    backend->RegisterSurfaceRegistry();
    WindowingStep("TGraphPortImpl");
    backend->RegisterGraphPort();
  }

  // 4.-6. The fonts' shared state.
  WindowingLog(u"Initializing the Font Engine...");
  LightTextCoverageTable();
  // Throwing here skips the font engine and all that follows, while the singletons made above stay
  // in place. No handler in this function undoes them.
  if (!FreetypeLibrary()) {
    throw TReadableException(TString(u"Failed to init the font library."));
  }

  // 7. The singletons that need the fonts and the keyboard.
  WindowingStep("TFontEngine");
  InitFontEngine();
  WindowingStep("TWinKeyboardHandler");
  TWinKeyboardHandler::CreateInstance()->OnCreated();
  WindowingStep("TBitmapCache");
  TSingleton<TBitmapCache>::CreateInstance()->OnCreated();

  // 8. A new, empty existence cache of skin files.
  ForgetSkinResourceExistence();

  // 9. The key names.
  WindowingStep("TKeyboardTranslator");
  TKeyboardTranslator::CreateSingleton();
}

void ShutDownWindowingAndGraphics() {
  WindowingDestroy<TWinKeyboardHandler>("~TWinKeyboardHandler");
  WindowingDestroy<TKeyboardTranslator>("~TKeyboardTranslator");
  // Reported on every shut-down, unlike the guarded steps, because forgetting the skin files and
  // dropping the bitmap cache are not tied to one slot test.
  WindowingStep("~bitmaps");
  ForgetSkinResourceExistence();
  TSingleton<TBitmapCache>::DestroyInstance();
  WindowingDestroy<TGraphPortPrefs>("~TGraphPortPrefs");
  // StartWindowingAndGraphics does not create this singleton itself, so its slot may well be empty
  // here.
  WindowingDestroy<TApplicationPreferences>("~TApplicationPreferences");
  // The test governs only the report: ShutDownFontEngine runs either way. The clipboards below
  // follow the same pattern.
  if (TSingleton<TFontEngine>::Instance()) {
    WindowingStep("~TFontEngine");
  }
  ShutDownFontEngine();
  WindowingDestroy<TGraphPort>("~TGraphPortImpl");
  // The back end owns the registry's slot, so it is asked whether one exists instead of going
  // through WindowingDestroy.
  if (TWindowingBackend* backend = InstalledWindowingBackend(); backend && backend->HasSurfaceRegistry()) {
    WindowingStep("~TSurfaceImplGlobals");
    backend->DestroySurfaceRegistry();
  }
  if (TClipboardGlobals::Instance()) {
    WindowingStep("~TClipboardGlobals");
  }
  ShutDownClipboardGlobals();
  WindowingDestroy<TCursor>("~TCursorImpl");
  WindowingDestroy<TTimerDispatcher>("~TTimerDispatcher");
  WindowingDestroy<TApplicationEventQueue>("~TApplicationEventQueue");
  // FreeImage goes last, after the bitmap cache and the other singletons are gone.
  if (gWindowingImageLibraryStarted) {
    WindowingStep("~FreeImage");
    gWindowingImageLibraryStarted = false;
    FreeImage_DeInitialise();
  }
}
