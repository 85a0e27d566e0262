/*
 * Fills in what a message knows by itself and hands it to the NetManager singleton to be sent. The
 * base constructor stamps the time, then the level, ad and resource messages copy the client's
 * country, version and platform.
 */
#include "game/services/net/cs_message.h"

#include "engine/core/log.h"
#include "engine/platform/device_info.h"
#include "engine/reflect/type_info.h"
#include "game/services/net/core_events.h"
#include "game/services/net/net_manager.h"

namespace VoloNetWork {

// Stamped when the message is created, so one that is sent later still carries the time of its
// event.
CSMessage::CSMessage() : clientTime(engine::DeviceInfo::LocalEpochMilliseconds()) {}

// typeid on a polymorphic object gives the class actually created, not CSMessage.
std::string CSMessage::TypeName() const { return engine::DottedTypeName(typeid(*this)); }

void CSMessage::Send(bool /*isImportant*/) const { NetManager::Instance().Send(*this); }

void CSMessage::Send(const std::string& url, bool isRequiredHeader) const {
  NetManager::Instance().Send(url, isRequiredHeader, *this);
}

void CSMessage::Send(const std::string& url, bool isRequiredHeader, RequestCallback callback) const {
  NetManager::Instance().Send(url, isRequiredHeader, *this, std::move(callback));
}

namespace {
// A template because the three classes declare these members separately, with no common base
// holding them. The values are copied, so later changes in the client do not reach a message
// already built.
template <class M>
void CopyClientFacts(M& m) {
  const NetManager& client = NetManager::Instance();
  m.country = client.country;
  m.version = client.version;
  m.platform = client.platform;
}
}  // namespace

CSLevelLog::CSLevelLog() { CopyClientFacts(*this); }
CSAdLog::CSAdLog() { CopyClientFacts(*this); }
CSResourceLog::CSResourceLog() { CopyClientFacts(*this); }

std::string CSLevelLog::GetEvent() const { return CoreEvents::CS_LEVEL_LOG; }
std::string CSAdLog::GetEvent() const { return CoreEvents::CS_AD_LOG; }
std::string CSResourceLog::GetEvent() const { return CoreEvents::CS_RESOURCE_LOG; }
std::string CSLoadGameLog::GetEvent() const { return CoreEvents::CS_LOAD_GAME_LOG; }
std::string CSUpdateAdLog::GetEvent() const { return CoreEvents::CS_UPDATE_AD_LOG; }

}  // namespace VoloNetWork

// Must be defined because the base declares it pure; the empty result is no usable event name.
std::string CSNotifyUser::GetEvent() const {
  engine::LogError("CSNotifyUser has no event name");
  return "";
}
