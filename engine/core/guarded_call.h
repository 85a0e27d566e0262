#pragma once
// Runs one lifecycle or notification call of a behaviour; an exception becomes an error log line so
// one faulty behaviour cannot stop the frame.
#include <exception>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

template <class Fn>
inline void CallGuarded(const Behaviour& b, const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    LogError(std::string("Exception in ") + b.typeInfo().name + "." + what + " on '" + b.name() + "': " + e.what());
  } catch (...) {
    LogError(std::string("Exception in ") + b.typeInfo().name + "." + what + " on '" + b.name() +
             "': an exception of unknown type");
  }
}

}  // namespace engine
