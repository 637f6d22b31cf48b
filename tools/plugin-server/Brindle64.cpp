// The stand-in plug-in server program: answers the plug-in server protocol with the stand-in
// plug-ins (StandInPlugins.h). Started by the library with the protocol's nine arguments.

#include "base/startup/LoadInitialisers.h"
#include "tools/plugin-server/StandInPlugins.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  RunLoadInitialisers();
  int result = 0;
  {
    TRemotePluginServer server(&CreateStandInPlugin);
    result = server.Run(arguments);
  }
  RunUnloadInitialisers();
  return result;
}
