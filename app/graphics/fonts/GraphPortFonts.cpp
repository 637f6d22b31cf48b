// The graph port's font slots: they forward to the instance's font engine, which sits above the
// port (the engine reads the port's UI scale).

#include "app/graphics/port/GraphPort.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/fonts/FontEngine.h"

// The font engine's; null while the instance has none.
TPtr<TFont> TGraphPort::Font(int role) {
  const TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->Font(role) : nullptr;
}
TPtr<TFont> TGraphPort::FontWithSize(int role, const TPointT<int>& size) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->FontWithSize(role, size) : nullptr;
}
TPtr<TFont> TGraphPort::CreateFontFromDescription(const TFontDescription& description, bool scalesWithUI) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->CreateFontFromDescription(description, scalesWithUI) : nullptr;
}
TPtr<TFont> TGraphPort::CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias,
                                           bool scalesWithUI) {
  TFontEngine* engine = TSingleton<TFontEngine>::Instance();
  return engine ? engine->CreateFontFromFile(path, size, antiAlias, scalesWithUI) : nullptr;
}
