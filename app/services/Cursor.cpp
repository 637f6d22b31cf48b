#include "app/services/Cursor.h"

namespace {
TCursor::TButtonQuery gCursorButtonQuery = nullptr;

bool CursorButtonDown(TCursor::TButton button) { return gCursorButtonQuery && gCursorButtonQuery(button); }
}  // namespace

bool TCursor::IsPrimaryButtonDown() { return CursorButtonDown(kPrimaryButton); }
bool TCursor::IsSecondaryButtonDown() { return CursorButtonDown(kSecondaryButton); }
bool TCursor::IsMiddleButtonDown() { return CursorButtonDown(kMiddleButton); }

void TCursor::InstallButtonQuery(TButtonQuery query) { gCursorButtonQuery = query; }
