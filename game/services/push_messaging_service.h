#pragma once
// Registers with the platform's push-messaging service so the studio can send notifications. The game
// handles no message content: registration tokens and received messages are only logged (never the
// token itself). Where the service is unavailable (every desktop) messaging stays off for the run with
// one error line per process, and the game is unaffected.
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/platform/push_messaging.h"
#include "engine/reflect/type_info.h"

class PushMessagingService : public engine::Behaviour {
 public:
  static inline engine::Ref<PushMessagingService> current;

  // Data entries of one message written to the log; the rest are counted.
  static constexpr size_t kMaxLoggedData = 32;
  static constexpr size_t kMaxLoggedChars = 500;

  bool isInit = false;

  // The unavailable status this process has already reported. A platform's answer does not change
  // within a process, so a later World (tools, tests, a scene run again) repeats the error only when
  // its answer differs; tests reset it to see the line.
  static inline std::optional<engine::DependencyStatus> reportedUnavailable;

  static void Reflect(engine::Fields<PushMessagingService>&) {}

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  virtual void OnTokenReceived(const std::string& sender, const engine::PushToken& token);
  virtual void OnMessageReceived(const std::string& sender, const engine::PushMessage& message);
  void Subscribe() {}
  void UnSubcribe() {}

 private:
  void OnDependencies(engine::DependencyStatus status);
  engine::PushMessaging* messaging_ = nullptr;
};
