#pragma once
// Push messaging and usage analytics: our own layer, behind PushBackend so a phone's messaging SDK can
// stand in. On desktop there is no such service: the dependency check answers "unavailable" and no
// token or message ever arrives. Tests make it available and deliver tokens and messages.
//
// Everything the layer reports (the check's answer, tokens, messages) reaches game code on the main
// thread at the start of a frame, whichever thread it came from, so game code stays single-threaded.
//
//   auto& push = world.GetSystem<engine::PushMessaging>();
//   push.CheckAndFixDependenciesAsync([](engine::DependencyStatus s) { ... });
//   push.MessageReceived.Subscribe(this, [](const engine::PushMessage& m) { ... });
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/event.h"
#include "engine/core/world.h"

namespace engine {

enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);

struct PushNotification {
  std::string title;
  std::string body;
};

struct PushMessage {
  std::optional<PushNotification> notification;
  std::string from;
  std::optional<std::string> link;
  std::map<std::string, std::string> data;
};

struct PushToken {
  std::string from;
  std::string token;
};

// What a platform's messaging service offers. Calls come from the main thread; the service answers
// through the sink it is given, from any thread.
class PushBackend {
 public:
  struct Sink {
    std::function<void(DependencyStatus)> dependencies;
    std::function<void(PushToken)> token;
    std::function<void(PushMessage)> message;
  };
  virtual ~PushBackend() = default;
  virtual void Attach(Sink sink) = 0;
  virtual void CheckAndFixDependencies() = 0;
  virtual void SetAnalyticsCollectionEnabled(bool on) = 0;
  virtual void SetTokenRegistrationOnInitEnabled(bool on) = 0;
};

// The desktop's: no service. `SetAvailable(true)` (tests) makes the check answer Available; `Deliver`
// hands a token or a message in as the service would, from any thread.
class DesktopPushBackend : public PushBackend {
 public:
  void Attach(Sink sink) override;
  void CheckAndFixDependencies() override;
  void SetAnalyticsCollectionEnabled(bool on) override { analytics_ = on; }
  void SetTokenRegistrationOnInitEnabled(bool on) override { tokenOnInit_ = on; }

  void SetAvailable(bool available) { available_ = available; }
  bool analyticsCollectionEnabled() const { return analytics_; }
  bool tokenRegistrationOnInitEnabled() const { return tokenOnInit_; }
  void Deliver(PushToken token);
  void Deliver(PushMessage message);

 private:
  std::mutex mutex_;
  Sink sink_;
  bool available_ = false;
  bool analytics_ = false;
  bool tokenOnInit_ = false;
};

class PushMessaging : public WorldSystem {
 public:
  explicit PushMessaging(World& world);

  // Replaces the backend (a phone's service, or a test's). Answers not yet delivered are dropped.
  void UseBackend(std::unique_ptr<PushBackend> backend);
  PushBackend& backend() { return *backend_; }
  // The desktop backend, or null when another one is in use.
  DesktopPushBackend* desktop() { return dynamic_cast<DesktopPushBackend*>(backend_.get()); }

  // `done` runs at the start of the frame after the service answered.
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  void SetAnalyticsCollectionEnabled(bool on) { backend_->SetAnalyticsCollectionEnabled(on); }
  void SetTokenRegistrationOnInitEnabled(bool on) { backend_->SetTokenRegistrationOnInitEnabled(on); }

  Event<const PushToken&> TokenReceived{"PushMessaging.TokenReceived"};
  Event<const PushMessage&> MessageReceived{"PushMessaging.MessageReceived"};

  void BeginFrame() override;

 private:
  using Arrival = std::variant<DependencyStatus, PushToken, PushMessage>;
  struct Inbox {
    std::mutex mutex;
    std::deque<Arrival> items;
  };
  void Attach();

  std::unique_ptr<PushBackend> backend_;
  std::shared_ptr<Inbox> inbox_;
  std::deque<std::function<void(DependencyStatus)>> checks_;
};

}  // namespace engine
