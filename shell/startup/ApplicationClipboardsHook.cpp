/*
 * Passes the model's copy and paste on to the application's XML clipboards, looked up by document
 * type name. The model registers a type first, then asks for its clipboard and gets a small
 * forwarding object that the hook owns, creates on the first request and hands out again later. A
 * clipboard that is no longer found reads as empty and ignores writes.
 */
#include "shell/startup/ApplicationClipboardsHook.h"

#include "app/clipboard/Clipboards.h"
#include "model/hooks/ApplicationClipboard.h"

// The model's view of one XML clipboard, found again by name at every use so that it never
// outlives the clipboard it stands for.
class TApplicationClipboardsHook::TXmlClipboardAccess : public TApplicationClipboard {
public:
  explicit TXmlClipboardAccess(const TString& name) : mName(name) {}

  const TString& Name() const { return mName; }

  bool HasContent() const override {
    const TClipboard* clipboard = FindXmlClipboard(mName);
    return clipboard && clipboard->HasContent();
  }
  std::vector<uint8_t> GetContent() const override {
    const TClipboard* clipboard = FindXmlClipboard(mName);
    return clipboard ? clipboard->GetContent() : std::vector<uint8_t>();
  }
  void SetContent(const std::vector<uint8_t>& bytes) override {
    if (TClipboard* clipboard = FindXmlClipboard(mName)) {
      clipboard->SetContent(bytes.data(), bytes.size());
    }
  }

private:
  const TString mName;
};

TApplicationClipboardsHook::TApplicationClipboardsHook() { TApplicationClipboardHook::Register(this); }

TApplicationClipboardsHook::~TApplicationClipboardsHook() { TApplicationClipboardHook::Unregister(this); }

void TApplicationClipboardsHook::RegisterClipboardType(const TString& documentTypeName) {
  RegisterXmlClipboard(documentTypeName);
}

// Null while no XML clipboard has that name, so the type must be registered first. The accesses
// are held by pointer, so one returned earlier stays valid when the vector grows.
TApplicationClipboard* TApplicationClipboardsHook::FindClipboardOfType(const TString& documentTypeName) {
  if (!FindXmlClipboard(documentTypeName)) {
    return nullptr;
  }
  for (const std::unique_ptr<TXmlClipboardAccess>& access : mAccesses) {
    if (access->Name() == documentTypeName) {
      return access.get();
    }
  }
  mAccesses.push_back(std::make_unique<TXmlClipboardAccess>(documentTypeName));
  return mAccesses.back().get();
}

// Slot 0 stands in while the clipboard globals do not exist.
int TApplicationClipboardsHook::SelectedSlot() const {
  const TClipboardGlobals* globals = TClipboardGlobals::Instance();
  return globals ? globals->SelectedSlot() : 0;
}
