/*
 * Runs the analytics client's web requests as sequences on one persistent component. Awake lets
 * the base class settle which instance stays, and that one loads the access key, the environment
 * and the logging URLs. Start then looks up this app's URL and starts NetManager, which comes back
 * through Send and LoadEvent. Each request is a coroutine that waits for its answer, calls the
 * matching callback if there is one and then logs the outcome.
 */
#include "game/services/net/net_monobehavior.h"

#include "engine/core/log.h"
#include "engine/net/redact.h"
#include "engine/platform/device_info.h"
#include "engine/platform/settings.h"
#include "engine/prefs/prefs.h"
#include "game/services/net/net_manager.h"

SPANFOLK_REGISTER_COMPONENT(NetMonobehavior);

using VoloNetWork::RequestCallback;

namespace {
// "https://log.example:8443/" + key → "https://log.example:8443/?apikey=<key>".
std::string WithApiKey(const std::string& base, const std::string& key) {
  // With no key the URL stays as it is, without an empty "apikey=" parameter. A base that already
  // has a query, such as one ending in "?a=1", gets "&apikey=" instead of a second "?".
  if (key.empty()) return base;
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "apikey=" + engine::EscapeURL(key);
}

// "<url>: <what went wrong>", both as they may be logged (the error may quote the server).
std::string FailureLine(const std::string& url, const engine::WebRequest& request) {
  return engine::LoggableText(url) + ": " + engine::LoggableText(request.error(), VoloNetWork::NetManager::kMaxLoggedResponse);
}

// Maps each app identifier to its logging URL. A missing setting gives an empty table silently,
// one of the wrong type gives an empty table with a warning, and a bad entry loses only itself.
std::map<std::string, std::string> UriTable(const char* setting) {
  std::map<std::string, std::string> table;
  auto j = engine::Settings::Get(setting);
  if (j.is_null()) return table;
  if (!j.is_object()) {
    engine::LogWarning(std::string("Setting '") + setting + "' is not an object; no logging URLs");
    return table;
  }
  for (auto& [app, url] : j.items()) {
    if (!url.is_string()) {
      engine::LogWarning(std::string("Setting '") + setting + "': the URL of '" + app + "' is not a string; skipped");
      continue;
    }
    // From here on the stored URL contains the API key, so pass it through Redact or LoggableText
    // before logging it, as Start and FailureLine do.
    table[app] = WithApiKey(url.get<std::string>(), engine::Settings::ApiKey(app));
  }
  return table;
}
}  // namespace

// The base class must run first, because the check below compares against the `_instance` it
// settles.
void NetMonobehavior::Awake() {
  Kiva_PersistentSingleton::Awake();
  if (_instance.get() != this) return;  // a second sender removes itself
  LoadSettings();
}

// Has to finish before Start reads `_gameUris` and before a request uses `accessKey` or
// `eviroment`. Bad values only cause warnings: a malformed access key is still kept and sent, and
// an unknown environment leaves the current one in place.
void NetMonobehavior::LoadSettings() {
  accessKey = engine::Settings::AccessKey();
  if (!accessKey.empty() && !engine::DeviceInfo::IsUuid(accessKey))
    engine::LogWarning("The access key is not a lower-case GUID; the server may refuse it");
  std::string env = engine::Settings::GetString("environment");
  if (!env.empty() && !VoloNetWork::ParseEvironment(env, eviroment))
    engine::LogWarning("Setting 'environment' must be RELEASED or DEV, not '" + env + "'; keeping " +
                       VoloNetWork::NameOf(eviroment));
  _gameUris = UriTable("gameUris");
  _gameUrisIOS = UriTable("gameUrisIOS");
  std::string app = engine::DeviceInfo::PackageIdentifier();
  if (_gameUris.count(app) && engine::Settings::ApiKey(app).empty())
    engine::LogWarning("No API key configured for " + app + "; logging posts will carry none");
}

// An app with no entry in the table starts with an empty logging URL. The notify-user post and the
// configuration request do not depend on it, as their endpoints come from "remoteApiHost".
void NetMonobehavior::Start() {
  if (_instance.get() != this) return;  // a duplicate on its way out must not start the client again
  auto it = _gameUris.find(engine::DeviceInfo::PackageIdentifier());
  std::string url = it == _gameUris.end() ? std::string() : it->second;
  engine::Log("Start Connect With: " + engine::Redact(url));
  VoloNetWork::NetManager::Instance().Start(url);
}

// A preference that was never stored reads as 1, so the push log counts as open until
// SetIsOpenPushLog(false) stores 0.
bool NetMonobehavior::IsOpenPushLog() { return engine::Prefs::GetInt(kIsOpenPushLogKey, 1) == 1; }
void NetMonobehavior::SetIsOpenPushLog(bool value) { engine::Prefs::SetInt(kIsOpenPushLogKey, value ? 1 : 0); }

// An empty key leaves out the "key" parameter altogether, giving "?player_id=<id>&environment=DEV"
// after the endpoint. The identifier and key are escaped because characters such as "&" would
// otherwise split the query.
std::string NetMonobehavior::RemoteConfigUrl(const std::string& keyValue) const {
  std::string url = VoloNetWork::NetManager::RemoteConfigEndpoint() +
                    "?player_id=" + engine::EscapeURL(engine::DeviceInfo::UniqueIdentifier());
  if (!keyValue.empty()) url += "&key=" + engine::EscapeURL(keyValue);
  url += std::string("&environment=") + VoloNetWork::NameOf(eviroment);
  return url;
}

void NetMonobehavior::LoadEvent(const std::string& keyValue, RequestCallback callbackSuccess,
                                RequestCallback callbackError) {
  std::string url = RemoteConfigUrl(keyValue);
  engine::Log("_url: " + engine::LoggableText(url));
  Get(url, std::move(callbackSuccess), std::move(callbackError));
}

void NetMonobehavior::Get(const std::string& url, RequestCallback callbackSuccess, RequestCallback callbackFail) {
  StartSequence(GetSequence(url, std::move(callbackSuccess), std::move(callbackFail)));
}

void NetMonobehavior::Send(const std::string& uri, const std::string& data, bool isRequireKey,
                           RequestCallback callbackSuccess, RequestCallback callbackError) {
  StartSequence(PostSequence(uri, data, isRequireKey, std::move(callbackSuccess), std::move(callbackError)));
}

// The strings are taken by value so that the coroutine owns them: the caller's references may be
// gone by the time it resumes after co_await, and `url` is still needed for the failure line.
engine::Sequence NetMonobehavior::PostSequence(std::string url, std::string json, bool isRequireKey,
                                               RequestCallback onSuccess, RequestCallback onError) {
  auto request = engine::WebRequest::Post(url, std::move(json), "application/json");
  request->SetRequestHeader("Accept", "text/json");
  request->SetRequestHeader("Content-Type", "application/json");
  request->SetChunkedTransfer(true);
  // The access key goes only to callers that ask for it; posts to the app's logging URL go
  // without, and the request is marked as carrying a secret only when the header is set.
  if (isRequireKey) {
    request->SetRequestHeader("access-key", accessKey);
    request->SetCarriesSecret(true);
  }
  request->SetTimeout(timeoutSeconds);
  request->SendWebRequest();
  co_await request->Done();

  if (request->isNetworkError()) {
    if (onError) onError(*request);
    engine::LogWarning(FailureLine(url, *request));
  } else {
    // Any HTTP status, 4xx and 5xx included, counts as delivered.
    if (onSuccess) onSuccess(*request);
    engine::Log("Response-Send: " + VoloNetWork::NetManager::LoggableResponse(request->text()) + " ");
  }
}

// Sends the access key every time, and unlike PostSequence treats an HTTP error status as a
// failure: a 500 calls `onError` here but `onSuccess` there. For the remote configuration this
// keeps an error page from reaching the code that stores it.
engine::Sequence NetMonobehavior::GetSequence(std::string url, RequestCallback onSuccess, RequestCallback onError) {
  auto request = engine::WebRequest::Get(url);
  request->SetRequestHeader("access-key", accessKey);
  request->SetCarriesSecret(true);
  request->SetTimeout(timeoutSeconds);
  request->SendWebRequest();
  co_await request->Done();

  if (request->isNetworkError() || request->isHttpError()) {
    if (onError) onError(*request);
    engine::LogWarning(FailureLine(url, *request));
  } else {
    if (onSuccess) onSuccess(*request);
    engine::Log("Response-Get: " + VoloNetWork::NetManager::LoggableResponse(request->text()) + " ");
  }
}
