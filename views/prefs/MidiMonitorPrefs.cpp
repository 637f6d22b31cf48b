/*
 * Registers the six message filters as saved members, so that each monitor's own instance keeps
 * its choice in the XML.
 */
#include "views/prefs/MidiMonitorPrefs.h"

#include "views/prefs/PreferenceMembers.h"

TMidiMonitorPrefs::TMidiMonitorPrefs() {
  LUMBO_SAVED_PREF(mNoteFilterEnabled);
  LUMBO_SAVED_PREF(mControllerFilterEnabled);
  LUMBO_SAVED_PREF(mSystemFilterEnabled);
  LUMBO_SAVED_PREF(mClockFilterEnabled);
  LUMBO_SAVED_PREF(mMmcFilterEnabled);
  LUMBO_SAVED_PREF(mActiveSensingFilterEnabled);
  InitTypeName();
}
