/*
 * Answers as an endpoint system that starts up normally but has no endpoints. Listing them
 * succeeds with an empty result, while asking for a default or a particular endpoint fails and
 * leaves the output argument empty.
 */
#include "audio_io/audio/platform/WasapiPlatform.h"

namespace {

// No endpoint system of this kind exists here: nothing is listed, nothing opens, nothing
// changes.
class TNoWasapiPlatform : public TWasapiPlatform {
public:
  int Initialize() override { return kWasapiPlatformOk; }
  int EnumerateEndpoints(EWasapiDirection, std::vector<TWasapiEndpointInfo>& endpoints) override {
    endpoints.clear();
    return kWasapiPlatformOk;
  }
  int DefaultEndpointId(EWasapiDirection, TString& id) override {
    id.Clear();
    return kWasapiPlatformEndpointCreateFailed;
  }
  int GetEndpoint(EWasapiDirection, const TString&, std::unique_ptr<TWasapiEndpoint>& endpoint) override {
    endpoint.reset();
    return kWasapiPlatformEndpointCreateFailed;
  }
  // The handler is dropped at once, so it is never called or kept alive.
  void SetDeviceChangeHandler(std::function<void()>) override {}
};

}  // namespace

std::unique_ptr<TWasapiPlatform> MakeSystemWasapiPlatform() { return std::make_unique<TNoWasapiPlatform>(); }
