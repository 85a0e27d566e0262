/*
 * Gathers the device's facts, builds the notify-user message and passes posts and the remote
 * configuration request to the NetMonobehavior instance. Start has to run before messages are sent
 * to `uri`, since it fills that field and the ones SendNotifyUser copies. The Send overloads all
 * end in the four-argument one, which serialises, logs and hands over the message. Exceptions
 * raised while starting a request are caught and logged here, so they do not reach game code.
 */
#include "game/services/net/net_manager.h"

#include <ctime>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/platform/device_info.h"
#include "engine/platform/settings.h"
#include "game/services/net/net_monobehavior.h"
#include "game/services/net/remote_config.h"

namespace VoloNetWork {

namespace {
// Trailing slashes are stripped because the endpoints append a path that begins with one: "host//"
// becomes "host", and the user endpoint "host/api/user.jsp".
std::string RemoteApiHost() {
  std::string host = engine::Settings::GetString("remoteApiHost");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// localtime_r fills a local struct instead of the buffer that std::localtime shares between
// callers. A text such as "2024-03-05 07:08:09" takes 19 characters plus the terminator, well
// within the 32 bytes.
std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

// Throws instead of returning null, so call this only inside a try block, as LoadRemoteConfig and
// Send do.
NetMonobehavior& Sender() {
  NetMonobehavior* sender = NetMonobehavior::Instance();
  if (!sender) throw std::runtime_error("no World to run the sender in");
  return *sender;
}
}  // namespace

NetManager& NetManager::Instance() {
  static NetManager instance;
  return instance;
}

std::string NetManager::UserEndpoint() { return RemoteApiHost() + "/api/user.jsp"; }
std::string NetManager::RemoteConfigEndpoint() { return RemoteApiHost() + "/api/remote_config.jsp"; }

std::string NetManager::LoggableResponse(const std::string& text) { return engine::LoggableText(text, kMaxLoggedResponse); }

// The fields are set before SendNotifyUser, which copies version, platform and country into its
// message; called earlier it would send the defaults "1.0", "PC" and "EN".
void NetManager::Start(const std::string& uriValue) {
  uri = uriValue;
  platform = "android";
  version = engine::DeviceInfo::AppVersion();
  country = engine::DeviceInfo::RegionCode();
  SendNotifyUser();
  LoadRemoteConfig("");
}

void NetManager::SendNotifyUser() {
  CSNotifyUser message;
  const std::string id = engine::DeviceInfo::UniqueIdentifier();
  // The milliseconds followed by the device identifier: 1700000000000 and "ab" give
  // "1700000000000ab", so requests from one device differ unless made in the same millisecond.
  message.request_id = std::to_string(engine::DeviceInfo::LocalEpochMilliseconds()) + id;
  message.player_id = id;
  message.player_name = id;
  message.version = version;
  message.platform = platform;
  message.country = country;
  message.timezone = engine::DeviceInfo::TimeZoneName();
  Send(UserEndpoint(), true, message);
}

// The callbacks run after this call has returned, so they capture nothing from it. An answer that
// is empty or lacks the text "data" is dropped before OnData sees it, and OnCallback is raised
// only when OnData returns true.
void NetManager::LoadRemoteConfig(const std::string& keyValue) {
  try {
    Sender().LoadEvent(
        keyValue,
        [](const engine::WebRequest& request) {
          const std::string& text = request.text();
          if (text.empty() || text.find("data") == std::string::npos) {
            engine::LogWarning("Remote config answer has no data; the stored configuration stays");
            return;
          }
          engine::Log("---------------callback true");
          CSRemoteConfig message;
          if (message.OnData(text)) OnCallback.Raise();
        },
        [](const engine::WebRequest& request) {
          engine::Log("failed remote callback: " + LoggableResponse(request.text()));
        });
  } catch (const std::exception& e) {
    engine::LogError(std::string("LoadRemoteConfig --- Exception: ") + e.what());
  }
}

void NetManager::Send(const CSMessage& message) { Send(uri, false, message); }

void NetManager::Send(const std::string& url, bool isRequired, const CSMessage& message) {
  Send(url, isRequired, message, {});
}

// ToJson and Sender both run inside the try, so a message that cannot be serialised or has no
// sender is logged and dropped, and `callbackSuccess` is then not called.
void NetManager::Send(const std::string& url, bool isRequired, const CSMessage& message, RequestCallback callbackSuccess) {
  try {
    std::string json = message.ToJson();
    engine::LogWarning(LocalTimeText());
    engine::LogWarning(message.TypeName());
    engine::LogWarning(engine::LoggableText(json));
    Sender().Send(url, json, isRequired, std::move(callbackSuccess));
  } catch (const std::exception& e) {
    engine::LogError(std::string("<color=red>Send --- Exception: ") + e.what() + "</color>");
  }
}

}  // namespace VoloNetWork
