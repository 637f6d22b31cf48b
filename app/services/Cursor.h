#pragma once

// TCursor: the mouse pointer as the windows ask about it. So far: which buttons are held. The
// window system installs the query that answers it; without one no button counts as held.
// GUI thread only.

class TCursor {
public:
  enum TButton : int {
    kPrimaryButton = 0,
    kSecondaryButton = 1,
    kMiddleButton = 2,
  };
  // Whether the button is held now; null uninstalls.
  using TButtonQuery = bool (*)(TButton button);

  static bool IsPrimaryButtonDown();
  static bool IsSecondaryButtonDown();
  static bool IsMiddleButtonDown();

  static void InstallButtonQuery(TButtonQuery query);
};
