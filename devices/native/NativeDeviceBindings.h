#pragma once

// Which native device kinds the program can build: a kind's row of the native device table
// is bound to its five creators once its classes exist, and only bound kinds take part in the
// registration runs. Process-wide, written by the start-up code before the first run (on the
// thread that starts the API) and read by every instance's registry afterwards.

#include "devices/native/NativeDeviceCreators.h"

// Binds kind `kindNumber` (1 to 63, the table's numbering). False, and nothing bound, when the
// number is out of range, a callback other than the view creator is missing, or the
// class-name getter does not name the row's class. Binding a kind again replaces its
// creators. A kind may come without its view creator: views are built in a layer above this
// one, which adds them with BindNativeDeviceView, and until then the kind has no view.
bool BindNativeDevice(int kindNumber, const TNativeDeviceCreators& creators);
// Gives a bound kind its view creator (replacing an earlier one). False, and nothing changed,
// when the number is out of range, the kind is unbound or the creator is null. Registries
// hand a creator bound after their first run to the view layer on their next run.
bool BindNativeDeviceView(int kindNumber, TNativeDeviceViewCreator creator);
// The creators of the row at the index (0 to 62); null while unbound.
const TNativeDeviceCreators* NativeDeviceBinding(int rowIndex);
// Forgets every binding (finalisation, tests).
void UnbindNativeDevices();
