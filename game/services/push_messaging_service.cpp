/*
 * Starts push messaging for the one registered service object and logs what arrives. Start asks
 * the messaging system for its dependency status, and the answer comes back to OnDependencies,
 * which either reports the failure or subscribes both handlers. isInit is set only after the
 * subscriptions exist, and OnDestroy relies on it to know whether there is anything to undo.
 */
#include "game/services/push_messaging_service.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/redact.h"
#include "game/publish.h"

SPANFOLK_REGISTER_COMPONENT(PushMessagingService);

namespace {
std::string Loggable(const std::string& text) { return engine::LoggableText(text, PushMessagingService::kMaxLoggedChars); }
}  // namespace

void PushMessagingService::Awake() {
  // A second service object (the first scene loaded again) leaves before it starts anything.
  if (!Spanfolk::PublishOrLeave(*this, current)) return;
  engine::DontDestroyOnLoad(&gameObject());
}

void PushMessagingService::Start() {
  // An object that lost the registration in Awake must not subscribe as well, or each message
  // would be logged twice.
  if (current.get() != this) return;
  engine::World* world = engine::World::Current();
  if (!world) return;
  messaging_ = &world->GetSystem<engine::PushMessaging>();
  // The answer may arrive after this object is gone, so the callback holds a Ref and tests it
  // instead of using a bare this.
  engine::Ref<PushMessagingService> self = this;
  messaging_->CheckAndFixDependenciesAsync([self](engine::DependencyStatus status) {
    if (self) self->OnDependencies(status);
  });
}

void PushMessagingService::OnDependencies(engine::DependencyStatus status) {
  if (status != engine::DependencyStatus::Available) {
    // An empty optional equals no status, so the first failure is reported; the same status again
    // is silent, a different one is logged.
    if (reportedUnavailable == status) return;
    reportedUnavailable = status;
    engine::LogError(std::string("Could not resolve all push messaging dependencies: ") +
                     engine::DependencyStatusName(status) + "; messaging stays off");
    return;
  }
  messaging_->SetAnalyticsCollectionEnabled(true);
  messaging_->SetTokenRegistrationOnInitEnabled(true);
  // The lambdas call virtual methods, so an override in a derived class receives the events.
  // Passing this as the owner is what lets OnDestroy unsubscribe.
  messaging_->TokenReceived.Subscribe(this, [this](const engine::PushToken& t) { OnTokenReceived(t.from, t); });
  messaging_->MessageReceived.Subscribe(this, [this](const engine::PushMessage& m) { OnMessageReceived(m.from, m); });
  engine::Log("Push messaging initialized");
  isInit = true;
}

void PushMessagingService::OnDestroy() {
  if (!isInit || !messaging_) return;
  // The system outlives every object of its World, so it is still there to unsubscribe from.
  messaging_->TokenReceived.Unsubscribe(this);
  messaging_->MessageReceived.Unsubscribe(this);
  isInit = false;
}

void PushMessagingService::OnTokenReceived(const std::string& sender, const engine::PushToken& token) {
  engine::Log("Received a push registration token");
}

void PushMessagingService::OnMessageReceived(const std::string& sender, const engine::PushMessage& message) {
  engine::Log("Received a new message");
  if (message.notification) {
    engine::Log("title: " + Loggable(message.notification->title));
    engine::Log("body: " + Loggable(message.notification->body));
  }
  if (!sender.empty()) engine::Log("from: " + Loggable(sender));
  if (message.link) engine::Log("link: " + Loggable(*message.link));
  if (message.data.empty()) return;
  engine::Log("data:");
  size_t n = 0;
  for (auto& [key, value] : message.data) {
    // The test runs before the entry is logged: of 35 entries 32 are written, and the 33rd pass
    // prints "3 more entries". Exactly 32 entries give no such line.
    if (n++ == kMaxLoggedData) {
      engine::Log("  ... " + std::to_string(message.data.size() - kMaxLoggedData) + " more entries");
      break;
    }
    engine::Log("  " + Loggable(key) + ": " + Loggable(value));
  }
}
