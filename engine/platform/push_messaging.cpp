/*
 * Carries what a push service reports from whichever thread it comes on to the start of the next
 * frame. The backend calls a sink whose three functions append to a locked inbox, and BeginFrame
 * empties it, handing check answers to waiting callbacks and raising events for tokens and
 * messages in order of arrival. Answers carry no identity: the oldest waiting callback gets the
 * next one.
 */
#include "engine/platform/push_messaging.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/core/log.h"

namespace engine {

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

void DesktopPushBackend::Attach(Sink sink) {
  // Deliver calls the sink under this same mutex, so replacing the sink waits for a delivery in
  // progress. A token or message function must therefore not call back into Attach or Deliver.
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void DesktopPushBackend::CheckAndFixDependencies() {
  Sink sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  // Nothing on a desktop can be installed or fixed: the answer is the state as it is.
  if (sink.dependencies) sink.dependencies(available_ ? DependencyStatus::Available : DependencyStatus::UnavailableMissing);
}

void DesktopPushBackend::Deliver(PushToken token) {
  std::lock_guard lock(mutex_);
  if (sink_.token) sink_.token(std::move(token));
}

void DesktopPushBackend::Deliver(PushMessage message) {
  std::lock_guard lock(mutex_);
  if (sink_.message) sink_.message(std::move(message));
}

PushMessaging::PushMessaging(World& world) : WorldSystem(world) { UseBackend(std::make_unique<DesktopPushBackend>()); }

void PushMessaging::UseBackend(std::unique_ptr<PushBackend> backend) {
  if (backend_) backend_->Attach({});
  backend_ = std::move(backend);
  // A new inbox, not an emptied one: the old backend's functions hold a weak pointer to the
  // previous one, so late calls find it gone and cannot answer a check meant for the new backend.
  inbox_ = std::make_shared<Inbox>();
  checks_.clear();
  Attach();
}

void PushMessaging::Attach() {
  // The service may answer from its own thread, and after this system is gone: it holds the inbox only.
  std::weak_ptr<Inbox> weak = inbox_;
  auto put = [weak](Arrival a) {
    if (auto inbox = weak.lock()) {
      std::lock_guard lock(inbox->mutex);
      inbox->items.push_back(std::move(a));
    }
  };
  backend_->Attach({[put](DependencyStatus s) { put(s); }, [put](PushToken t) { put(std::move(t)); },
                    [put](PushMessage m) { put(std::move(m)); }});
}

void PushMessaging::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // An empty callback is queued too, since its answer must still use up one place.
  checks_.push_back(std::move(done));
  backend_->CheckAndFixDependencies();
}

void PushMessaging::BeginFrame() {
  std::deque<Arrival> items;
  {
    std::lock_guard lock(inbox_->mutex);
    // Swapping keeps the lock short and lets handlers run without it; whatever arrives meanwhile
    // waits for the next frame.
    items.swap(inbox_->items);
  }
  for (auto& item : items) {
    if (auto* status = std::get_if<DependencyStatus>(&item)) {
      // An answer nobody asked for (a service that repeats itself) has no one to go to.
      if (checks_.empty()) continue;
      // Taken off the queue before the call, so the callback may ask for another check.
      auto done = std::move(checks_.front());
      checks_.pop_front();
      if (!done) continue;
      try {
        done(*status);
      } catch (const std::exception& e) {
        LogError(std::string("Exception in a push dependency check's continuation: ") + e.what());
      } catch (...) {
        LogError("Exception of unknown type in a push dependency check's continuation");
      }
    } else if (auto* token = std::get_if<PushToken>(&item)) {
      TokenReceived.Raise(*token);
    } else {
      MessageReceived.Raise(std::get<PushMessage>(item));
    }
  }
}

}  // namespace engine
