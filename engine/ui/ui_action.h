#pragma once
// Handlers bound to widgets in templates ("persistent calls"): a button's onClick, a toggle's
// onValueChanged, a scrollbar's onValueChanged. A behaviour registers the methods that may be bound:
//
//   SPANFOLK_UI_ACTION(Spanfolk::Gameplay::UI::UIManager, OnStartClick);      // void OnStartClick()
//   SPANFOLK_UI_ACTION(Spanfolk::Ultils::CheatSetting, ToggleDebug);          // void ToggleDebug(bool)
//
// and a template binds one: { "target": "#ui", "component": "Spanfolk.Gameplay.UI.UIManager",
// "method": "OnStartClick" } with an optional fixed "argument". A method with a parameter gets the
// fixed argument when one is given, else the widget's value (a toggle's isOn, a scrollbar's value).
// A call whose target, component or method is missing logs one line and does nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace engine {

struct PersistentCall {
  Ref<SceneObject> target;
  std::string component;  // registered type name; empty: the first component with that method
  std::string method;
  json argument;          // null: the widget's value

  static void Reflect(Fields<PersistentCall>& f) {
    f.Field("target", &PersistentCall::target)
        .Field("component", &PersistentCall::component)
        .Field("method", &PersistentCall::method)
        .Field("argument", &PersistentCall::argument);
  }
};

class UiActions {
 public:
  using Handler = std::function<void(Behaviour&, const json& arg)>;
  static void Register(const std::string& typeName, const std::string& method, Handler handler);
  // Runs one call; false (with a log line) when it cannot be bound.
  static bool Invoke(const PersistentCall& call, const json* value);

  template <class T>
  static void Add(const char* method, void (T::*fn)()) {
    Register(TypeOf<T>().name, method, [fn](Behaviour& b, const json&) { (static_cast<T&>(b).*fn)(); });
  }
  template <class T, class A>
  static void Add(const char* method, void (T::*fn)(A)) {
    using V = std::remove_cvref_t<A>;
    Register(TypeOf<T>().name, method, [fn](Behaviour& b, const json& arg) {
      V v{};
      if (!arg.is_null()) v = arg.get<V>();
      (static_cast<T&>(b).*fn)(v);
    });
  }
};

void InvokeAll(const std::vector<PersistentCall>& calls, const json* value);

namespace detail {
struct UiActionRegistrar {
  template <class Fn>
  explicit UiActionRegistrar(Fn&& fn) {
    fn();
  }
};
}  // namespace detail

}  // namespace engine

#define SPANFOLK_UI_ACTION(T, M)                                                                \
  static const ::engine::detail::UiActionRegistrar SPANFOLK_CONCAT(spanfolkUiAction_, __COUNTER__)( \
      [] { ::engine::UiActions::Add<T>(#M, &T::M); })
