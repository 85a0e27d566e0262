/*
 * Passes a behaviour's requests to the World reached through its owning object, and itself keeps
 * just the enabled flag. The accessors dereference the owner unchecked, so they need an attached
 * behaviour; the enabling and sequence calls test for one first.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

Transform& Behaviour::transform() const { return owner_->transform(); }
World& Behaviour::world() const { return owner_->world(); }
const std::string& Behaviour::name() const { return owner_->name(); }

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!owner_ || destroyed_) return;
  if (enabled) {
    // Before waking or on an inactive object, enabling changes only the flag, and the World is not
    // told.
    if (awoken_ && owner_->activeInHierarchy()) owner_->world().EnableBehaviour(*this);
  } else if (live_) {
    owner_->world().DisableBehaviour(*this);
  }
}

SequenceHandle Behaviour::StartSequence(Sequence sequence) {
  if (!owner_ || destroyed_ || !owner_->activeInHierarchy()) {
    LogWarning("Sequence couldn't be started because the object '" + (owner_ ? owner_->name() : std::string()) +
               "' is inactive");
    return {};
  }
  return owner_->world().StartSequence(*this, std::move(sequence));
}

void Behaviour::StopSequence(SequenceHandle& handle) {
  if (owner_) owner_->world().StopSequence(handle);
  // The caller's handle is emptied even when there is no owner to ask.
  handle.reset();
}

void Behaviour::StopAllSequences() {
  if (owner_) owner_->world().StopSequencesOf(*this);
}

}  // namespace engine
