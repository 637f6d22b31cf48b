#pragma once

// The plug-ins of the stand-in plug-in server: small synth and effect kinds that the server
// can host without any plug-in file, so that the bridge is tested against a real server
// process. The kind comes from the file name of the requested path:
//   "stand-in-synth..."       a synth: 0 inputs, 2 outputs, one sine voice per note
//   "stand-in-effect..."      a stereo gain effect
//   "stand-in-wide-effect..." a gain effect of 70 inputs and 70 outputs
//   "stand-in-shell..."       a file holding several plug-ins (a contained-plug-ins file)
//   "stand-in-huge-effect..." the stereo effect announcing 2^31 - 1 parameters
//   "stand-in-growing-effect..." the stereo effect telling, when its "Mode" is set, that it
//                             now has 2^31 - 1 parameters
// Every other name is refused. Parameters: 0 "Gain" (twice the value), 1 "Hang" (toggle: a
// block processed while it is on never returns), 2 "Mode" (a list announcing three value names
// but naming only "Soft"). A parameter set by a request is notified back (event 5, in the
// requester's role); a program change notifies "values changed" for the GUI queue (role -1).
// The state chunk is the three values as floats. Program names take 40 ms (a slow reply).

#include "hosting/remote/RemotePluginServer.h"

#include <memory>

std::unique_ptr<TRemoteServedPlugin> CreateStandInPlugin(const RemotePluginProtocol::TCreateRequest& request);
