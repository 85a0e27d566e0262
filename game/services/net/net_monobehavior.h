#pragma once
// The analytics sender: the persistent behaviour that owns the web requests of the analytics client
// and of the remote configuration. At start it picks this app's logging URL and starts the client.
#include <map>
#include <string>

#include "engine/net/web_request.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "game/services/net/cs_message.h"
#include "game/services/net/log_enums.h"
#include "game/services/singleton.h"

class NetMonobehavior : public VoloSDK::Singleton::Kiva_PersistentSingleton<NetMonobehavior> {
 public:
  static constexpr const char* kIsOpenPushLogKey = "keyIsOpenPushLog";

  // Value of the "access-key" header (setting; a secret, so neither serialised nor logged).
  std::string accessKey;
  // Environment named in the remote-configuration query; the "environment" setting overrides it.
  VoloNetWork::Evironment eviroment = VoloNetWork::Evironment::RELEASED;
  // Logging URL per app package identifier and per store app id, each with the app's "apikey"
  // (settings "gameUris", "gameUrisIOS" and the secret per-app keys). Not serialised: they hold keys.
  std::map<std::string, std::string> _gameUris;
  std::map<std::string, std::string> _gameUrisIOS;
  // Time-out of every request, in seconds.
  float timeoutSeconds = 5;

  static void Reflect(engine::Fields<NetMonobehavior>& f) {
    f.Field("eviroment", &NetMonobehavior::eviroment).Field("timeoutSeconds", &NetMonobehavior::timeoutSeconds);
  }

  void Awake() override;
  void Start() override;

  // Stored under "keyIsOpenPushLog" as 1 or 0; a missing key reads as true.
  static bool IsOpenPushLog();
  static void SetIsOpenPushLog(bool value);

  // GET of the remote configuration for `keyValue` (may be empty).
  void LoadEvent(const std::string& keyValue, VoloNetWork::RequestCallback callbackSuccess,
                 VoloNetWork::RequestCallback callbackError);
  std::string RemoteConfigUrl(const std::string& keyValue) const;
  // GET with the access-key header; a network error or an HTTP error status goes to callbackFail.
  void Get(const std::string& url, VoloNetWork::RequestCallback callbackSuccess, VoloNetWork::RequestCallback callbackFail);
  // POST of a JSON body; any HTTP status goes to callbackSuccess, a network error to callbackError.
  void Send(const std::string& uri, const std::string& data, bool isRequireKey,
            VoloNetWork::RequestCallback callbackSuccess, VoloNetWork::RequestCallback callbackError = {});

 private:
  engine::Sequence PostSequence(std::string url, std::string json, bool isRequireKey,
                                VoloNetWork::RequestCallback onSuccess, VoloNetWork::RequestCallback onError);
  engine::Sequence GetSequence(std::string url, VoloNetWork::RequestCallback onSuccess,
                               VoloNetWork::RequestCallback onError);
  void LoadSettings();
};
