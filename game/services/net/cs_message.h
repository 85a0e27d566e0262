/*
 * Turns typed records into JSON bodies without writing code for each one. A message class passes
 * itself to CSMessageOf, whose ToJson casts back to that class and encodes its members; Send in
 * the base hands the message to the NetManager. Callers create a message, fill in its members and
 * send it. A new member has to be added to Fields() as well, and the strings there are the wire
 * names, so changing one changes the protocol.
 */
#pragma once
// The analytics messages. A message's wire body is the JSON object of its public fields in
// declaration order, `clientTime` first; the event name is not part of it.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "engine/net/web_request.h"
#include "game/services/net/field_list.h"

namespace VoloNetWork {

// Receives the finished request: status, error, response text.
using RequestCallback = std::function<void(const engine::WebRequest&)>;

// The virtual destructor lets a message be deleted through a pointer to this base.
class IMessage {
 public:
  virtual ~IMessage() = default;
  virtual std::string GetEvent() const = 0;
};

// Stays abstract: ToJson comes from CSMessageOf and GetEvent from each concrete message.
class CSMessage : public IMessage {
 public:
  // Local wall-clock milliseconds since 1970 at construction (engine::DeviceInfo::LocalEpochMilliseconds).
  int64_t clientTime;

  CSMessage();
  // The wire body.
  virtual std::string ToJson() const = 0;
  // "VoloNetWork.CSLevelLog", for log lines.
  std::string TypeName() const;

  // To this app's logging endpoint, without the access-key header and without callbacks;
  // `isImportant` changes nothing.
  void Send(bool isImportant) const;
  // Always pass the flag along with the url. A string literal on its own would convert to bool and
  // pick the overload above, sending to the default endpoint.
  void Send(const std::string& url, bool isRequiredHeader) const;
  // The callback is taken by value and moved on, so a caller may pass a temporary lambda.
  void Send(const std::string& url, bool isRequiredHeader, RequestCallback callback) const;
};

// Gives a message its wire body from its field list.
template <class T>
class CSMessageOf : public CSMessage {
 public:
  // The cast is valid only because T is the very class that derives from CSMessageOf<T>; naming
  // another class as T would be undefined behaviour.
  std::string ToJson() const override { return fields::Dump(fields::Encode(static_cast<const T&>(*this))); }
};

// The caller sets level, difficulty, duration, status and where; the remaining members are ready
// after construction.
class CSLevelLog : public CSMessageOf<CSLevelLog> {
 public:
  int level = 0;
  std::string difficulty;
  int duration = 0;
  std::string status;
  std::string where;
  std::string country;
  std::string version;
  std::string platform;

  CSLevelLog();  // country, version and platform from the client
  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSLevelLog;
    // clientTime is inherited, yet it has to be listed by hand in each message, and first, to keep
    // its place in the body.
    return std::make_tuple(fields::Field("clientTime", &C::clientTime), fields::Field("level", &C::level),
                           fields::Field("difficulty", &C::difficulty), fields::Field("duration", &C::duration),
                           fields::Field("status", &C::status), fields::Field("where", &C::where),
                           fields::Field("country", &C::country), fields::Field("version", &C::version),
                           fields::Field("platform", &C::platform));
  }
};

// Shares sessionId with CSUpdateAdLog, the only member besides clientTime that both have. The
// constructor does not set it; the caller has to.
class CSAdLog : public CSMessageOf<CSAdLog> {
 public:
  std::string sessionId;
  std::string type;
  std::string adId;
  std::string adSource;
  std::string adName;
  std::string adWhere;
  int level = 0;
  std::string country;
  std::string version;
  std::string platform;

  CSAdLog();
  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSAdLog;
    // The order here decides the order in the body, so keep it in step with the declarations
    // above.
    return std::make_tuple(fields::Field("clientTime", &C::clientTime), fields::Field("sessionId", &C::sessionId),
                           fields::Field("type", &C::type), fields::Field("adId", &C::adId),
                           fields::Field("adSource", &C::adSource), fields::Field("adName", &C::adName),
                           fields::Field("adWhere", &C::adWhere), fields::Field("level", &C::level),
                           fields::Field("country", &C::country), fields::Field("version", &C::version),
                           fields::Field("platform", &C::platform));
  }
};

// The flow, item and currency members are free text, and nothing in this class checks them.
class CSResourceLog : public CSMessageOf<CSResourceLog> {
 public:
  std::string flowType;
  std::string itemType;
  std::string itemId;
  std::string currency;
  int amount = 0;
  int level = 0;
  std::string country;
  std::string version;
  std::string platform;

  CSResourceLog();
  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSResourceLog;
    return std::make_tuple(fields::Field("clientTime", &C::clientTime), fields::Field("flowType", &C::flowType),
                           fields::Field("itemType", &C::itemType), fields::Field("itemId", &C::itemId),
                           fields::Field("currency", &C::currency), fields::Field("amount", &C::amount),
                           fields::Field("level", &C::level), fields::Field("country", &C::country),
                           fields::Field("version", &C::version), fields::Field("platform", &C::platform));
  }
};

// Has no constructor of its own: the base still stamps clientTime, but no client facts are copied
// or listed.
class CSLoadGameLog : public CSMessageOf<CSLoadGameLog> {
 public:
  // 64 bits wide, like clientTime, whereas the level is a plain int.
  int64_t timeLoadGame = 0;
  int level = 0;

  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSLoadGameLog;
    return std::make_tuple(fields::Field("clientTime", &C::clientTime), fields::Field("timeLoadGame", &C::timeLoadGame),
                           fields::Field("level", &C::level));
  }
};

// A short follow-up body that repeats none of the ad's own details, so sessionId is all it has to
// name the ad session by.
class CSUpdateAdLog : public CSMessageOf<CSUpdateAdLog> {
 public:
  std::string sessionId;
  std::string status;

  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSUpdateAdLog;
    return std::make_tuple(fields::Field("clientTime", &C::clientTime), fields::Field("sessionId", &C::sessionId),
                           fields::Field("status", &C::status));
  }
};

}  // namespace VoloNetWork

// The player announcement posted to the user endpoint. It has no event name.
class CSNotifyUser : public VoloNetWork::CSMessageOf<CSNotifyUser> {
 public:
  // The member names here use underscores and match the wire names letter for letter.
  std::string request_id;
  std::string player_id;
  std::string player_name;
  // Unlike in the log messages, version, platform and country are not copied from the client by a
  // constructor; whoever builds the message sets them.
  std::string version;
  std::string platform;
  std::string country;
  std::string timezone;

  // Not an event: logs an error and returns "".
  std::string GetEvent() const override;
  static constexpr auto Fields() {
    using C = CSNotifyUser;
    using VoloNetWork::fields::Field;
    // This class sits outside the VoloNetWork namespace, so the field helper is brought in by the
    // using line above.
    return std::make_tuple(Field("clientTime", &C::clientTime), Field("request_id", &C::request_id),
                           Field("player_id", &C::player_id), Field("player_name", &C::player_name),
                           Field("version", &C::version), Field("platform", &C::platform),
                           Field("country", &C::country), Field("timezone", &C::timezone));
  }
};
