#pragma once
// The analytics client: a plain object created on first use that lives for the run. It builds the
// notify-user message, asks for the remote configuration and hands every message to the sender
// (NetMonobehavior), which owns the web requests.
#include <string>

#include "engine/core/event.h"
#include "game/services/net/cs_message.h"

namespace VoloNetWork {

class NetManager {
 public:
  static NetManager& Instance();

  std::string uri;                // this app's logging endpoint
  std::string platform = "PC";    // "android" from Start on
  std::string version = "1.0";    // the app's version from Start on
  std::string country = "EN";     // the device's region from Start on

  // Raised after a fetched remote configuration has been stored.
  static inline engine::Event<> OnCallback;

  // Takes the logging URL and the device's facts, announces the player and asks for the remote
  // configuration with an empty key.
  void Start(const std::string& uri);
  void SendNotifyUser();
  void LoadRemoteConfig(const std::string& keyValue);

  // Posts a message: to `uri` without the access-key header, or to `url` with the header when
  // `isRequired`. Three warning lines show the time, the type and the body first. A failure to start
  // the post is logged and the message is dropped.
  void Send(const CSMessage& message);
  void Send(const std::string& url, bool isRequired, const CSMessage& message);
  void Send(const std::string& url, bool isRequired, const CSMessage& message, RequestCallback callbackSuccess);

  // The remote-API server's endpoints (setting "remoteApiHost").
  static std::string UserEndpoint();          // <host>/api/user.jsp
  static std::string RemoteConfigEndpoint();  // <host>/api/remote_config.jsp

  // A server's answer as it may be logged: keys redacted, control characters escaped, then cut after
  // kMaxLoggedResponse characters.
  static constexpr size_t kMaxLoggedResponse = 2000;
  static std::string LoggableResponse(const std::string& text);
};

}  // namespace VoloNetWork
