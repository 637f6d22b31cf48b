#include "model/prefs/PlayerPrefs.h"

TPlayerPrefs::TPlayerPrefs() { InitTypeName(); }

TPlayerPrefs::~TPlayerPrefs() = default;
