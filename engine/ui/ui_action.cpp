/*
 * Connects calls named in templates to C++ methods through one mutex-guarded table keyed by type
 * name and method. Invoke resolves the target object, then the optional component type, and runs
 * the first matching component that has a handler.
 */
#include "engine/ui/ui_action.h"

#include <map>
#include <mutex>

#include "engine/core/guarded_call.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, UiActions::Handler> handlers;
};
// A function-local static, because registrations run during static initialization and may come
// before this file's own globals are built.
Registry& Reg() {
  static Registry r;
  return r;
}
}  // namespace

void UiActions::Register(const std::string& typeName, const std::string& method, Handler handler) {
  std::lock_guard lock(Reg().mutex);
  Reg().handlers[{typeName, method}] = std::move(handler);
}

bool UiActions::Invoke(const PersistentCall& call, const json* value) {
  SceneObject* target = call.target.get();
  if (!target) {
    LogWarning("UI call " + call.method + ": its target is missing");
    return false;
  }
  const TypeInfo* wanted = call.component.empty() ? nullptr : TypeRegistry::Find(call.component);
  if (!call.component.empty() && !wanted) {
    LogError("UI call " + call.method + ": unknown component type " + call.component);
    return false;
  }
  for (auto& c : target->components()) {
    if (wanted && &c->typeInfo() != wanted) continue;
    // Copied out under the lock and run after its release, so a handler may itself register or
    // invoke without deadlocking.
    Handler h;
    {
      std::lock_guard lock(Reg().mutex);
      auto it = Reg().handlers.find({c->typeInfo().name, call.method});
      if (it == Reg().handlers.end()) continue;
      h = it->second;
    }
    // A fixed argument 5 beats a widget value of true; with neither, the handler gets null and a
    // method with a parameter receives a default-built value.
    const json arg = !call.argument.is_null() ? call.argument : value ? *value : json();
    CallGuarded(*c, call.method.c_str(), [&] { h(*c, arg); });
    return true;
  }
  LogError("UI call: no method " + call.method + " on '" + target->name() + "'" +
           (call.component.empty() ? "" : " (" + call.component + ")"));
  return false;
}

void InvokeAll(const std::vector<PersistentCall>& calls, const json* value) {
  for (const auto& call : calls) UiActions::Invoke(call, value);
}

}  // namespace engine
