#pragma once
// The remote configuration: tuning values fetched once per run, kept in the preferences store as
// JSON under "sc_remote_config", so a run starts with the last fetched values or the defaults.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/reflect/type_info.h"
#include "game/services/net/cs_message.h"
#include "game/services/net/field_list.h"

struct DataRemote {
  bool adr_isOpenShowPush = false;
  std::string adr_linkIconPush;
  std::string adr_linkPush;
  std::string adr_namePush;
  float levelStartShowPush = 2;
  float indexShowPush = 4;
  bool ios_isOpenShowPush = false;
  std::string ios_linkIconPush;
  std::string ios_linkPush;
  std::string ios_namePush;
  int levelFirstShowAds = 1;
  int indexShowAds = 1;
  int Ads_TimeAutoShow = 0;
  float levelStartShowRate = 3;
  float indexShowRate = 3;
  std::string version_Adr;
  std::string version_IOS;

  static constexpr auto Fields() {
    using C = DataRemote;
    using VoloNetWork::fields::Field;
    return std::make_tuple(
        Field("adr_isOpenShowPush", &C::adr_isOpenShowPush), Field("adr_linkIconPush", &C::adr_linkIconPush),
        Field("adr_linkPush", &C::adr_linkPush), Field("adr_namePush", &C::adr_namePush),
        Field("levelStartShowPush", &C::levelStartShowPush), Field("indexShowPush", &C::indexShowPush),
        Field("ios_isOpenShowPush", &C::ios_isOpenShowPush), Field("ios_linkIconPush", &C::ios_linkIconPush),
        Field("ios_linkPush", &C::ios_linkPush), Field("ios_namePush", &C::ios_namePush),
        Field("levelFirstShowAds", &C::levelFirstShowAds), Field("indexShowAds", &C::indexShowAds),
        Field("Ads_TimeAutoShow", &C::Ads_TimeAutoShow), Field("levelStartShowRate", &C::levelStartShowRate),
        Field("indexShowRate", &C::indexShowRate), Field("version_Adr", &C::version_Adr),
        Field("version_IOS", &C::version_IOS));
  }
  static void Reflect(engine::Fields<DataRemote>& f) { VoloNetWork::fields::ReflectList(f); }
};

struct RemoteConfigData {
  std::string code;
  std::string msg;
  DataRemote data;

  static constexpr auto Fields() {
    using C = RemoteConfigData;
    using VoloNetWork::fields::Field;
    return std::make_tuple(Field("code", &C::code), Field("msg", &C::msg), Field("data", &C::data));
  }
  static void Reflect(engine::Fields<RemoteConfigData>& f) { VoloNetWork::fields::ReflectList(f); }

  // The stored form: fields in declaration order, `data` nested.
  std::string ToJson() const;
  // Members missing from the text keep their defaults; unknown members are ignored; a member of the
  // wrong type (a number sent as a string), a number its field cannot hold (1e39 for a float) and a
  // count divisor (indexShowAds, indexShowPush, indexShowRate) below 1 fail the whole text. With
  // `requireData`, a text without a `data` object that names at least one known value fails too, and
  // `ignored` receives the names of unknown `data` members. On failure `why` says what was wrong.
  static std::optional<RemoteConfigData> Parse(const std::string& text, bool requireData, std::string* why = nullptr,
                                               std::vector<std::string>* ignored = nullptr);
};

class RemoteConfigManager {
 public:
  static constexpr const char* REMOTE_CONFIG_KEY = "sc_remote_config";

  // The current record, loaded on first read: the stored one, or defaults (saved at once) when
  // nothing usable is stored.
  static const RemoteConfigData& Config();
  // Replaces the record and saves it.
  static void SetConfig(const RemoteConfigData& value);
  // Drops the record held in memory, so the next read loads the store again (a new run).
  static void Forget();

 private:
  static std::optional<RemoteConfigData>& Held();
  static void Save(const RemoteConfigData& value);
};

// The remote-configuration answer as a message of the protocol's family; only ever received.
class CSRemoteConfig : public VoloNetWork::CSMessageOf<CSRemoteConfig> {
 public:
  RemoteConfigData remoteConfigData;
  VoloNetWork::fields::ojson dictData = VoloNetWork::fields::ojson::object();

  // Not an event that is sent: logs an error and returns "".
  std::string GetEvent() const override;
  // Parses a fetched answer and, when it is sound, stores it as the current configuration. Returns
  // whether it did; otherwise one warning says why and the stored configuration stays.
  bool OnData(const std::string& json);

  static constexpr auto Fields() {
    using C = CSRemoteConfig;
    using VoloNetWork::fields::Field;
    return std::make_tuple(Field("clientTime", &C::clientTime), Field("remoteConfigData", &C::remoteConfigData),
                           Field("dictData", &C::dictData));
  }
};
