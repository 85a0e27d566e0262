#pragma once
// Reflection: each component class lists its serialised fields once, in a static Reflect function.
// That one list loads the component from a template, copies it into a clone (references into the
// copied tree remapped) and dumps it.
//
//   struct Door : engine::Behaviour {
//     float speed = 1; engine::Ref<engine::SceneObject> target;
//     static void Reflect(engine::Fields<Door>& f) { f.Field("speed", &Door::speed).Field("target", &Door::target); }
//   };
//   SPANFOLK_REGISTER_COMPONENT(Door);
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/reflect/json_glm.h"
#include "engine/reflect/json_number.h"

namespace engine {

using json = nlohmann::json;
class Behaviour;
class SceneObject;
class Transform;

// Maps objects of the copied tree (scene objects, transforms, behaviours) to their copies.
struct RemapContext {
  std::unordered_map<const void*, void*> map;
  template <class T>
  T* Map(T* p) const {
    auto it = map.find(static_cast<const void*>(p));
    return it == map.end() ? p : static_cast<T*>(it->second);
  }
};

// Resolves references written in a template: "#id" for an object of the same file, "@Path" for a
// template by resource path. A '/'-separated child path may follow an id ("#stage/Grid").
struct LoadContext {
  std::function<SceneObject*(const std::string&)> resolve;
  std::string source;  // file name, for log lines
};

struct DumpContext {};

// Value semantics per field type. Plain values use nlohmann-json and assignment.
template <class M, class Enable = void>
struct FieldTraits {
  static void Load(M& m, const json& j, LoadContext&) { m = j.get<M>(); }
  static json Dump(const M& m, DumpContext&) { return json(m); }
  static void Copy(M& dst, const M& src, const RemapContext&) { dst = src; }
};

// Numbers and flags refuse values that do not fit (see ReadNumber).
template <class M>
  requires std::is_arithmetic_v<M>
struct FieldTraits<M> {
  static void Load(M& m, const json& j, LoadContext&) { m = ReadNumber<M>(j); }
  static json Dump(const M& m, DumpContext&) { return json(m); }
  static void Copy(M& dst, const M& src, const RemapContext&) { dst = src; }
};

// Enumerations keep their own readers (names, ranges); a number with a fraction or beyond the
// underlying type is refused before it reaches them.
template <class M>
  requires std::is_enum_v<M>
struct FieldTraits<M> {
  static void Load(M& m, const json& j, LoadContext&) {
    if (j.is_number_float()) m = json(ReadNumber<std::underlying_type_t<M>>(j)).template get<M>();
    else m = j.get<M>();
  }
  static json Dump(const M& m, DumpContext&) { return json(m); }
  static void Copy(M& dst, const M& src, const RemapContext&) { dst = src; }
};

struct FieldInfo {
  std::string name;
  std::function<void(void*, const json&, LoadContext&)> load;
  std::function<json(const void*, DumpContext&)> dump;
  std::function<void(void*, const void*, const RemapContext&)> copy;
};

template <class T>
class Fields {
 public:
  template <class M, class C>
  Fields& Field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f;
    f.name = name;
    f.load = [member](void* obj, const json& j, LoadContext& ctx) {
      FieldTraits<M>::Load(static_cast<T*>(obj)->*member, j, ctx);
    };
    f.dump = [member](const void* obj, DumpContext& ctx) {
      return FieldTraits<M>::Dump(static_cast<const T*>(obj)->*member, ctx);
    };
    f.copy = [member](void* dst, const void* src, const RemapContext& ctx) {
      FieldTraits<M>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
    };
    list.push_back(std::move(f));
    return *this;
  }
  std::vector<FieldInfo> list;
};

template <class T>
concept Reflected = requires(Fields<T>& f) { T::Reflect(f); };

template <class T>
std::vector<FieldInfo> FieldsOf() {
  if constexpr (Reflected<T>) {
    Fields<T> f;
    T::Reflect(f);
    return std::move(f.list);
  } else {
    return {};
  }
}

// Loads, dumps or copies every reflected field of a plain record or component.
void LoadFields(const std::vector<FieldInfo>& fields, void* obj, const json& j, LoadContext& ctx);
json DumpFields(const std::vector<FieldInfo>& fields, const void* obj, DumpContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const RemapContext& ctx);

// The per-frame calls; a class's mask tells which of them it overrides, so the World walks only those.
enum class FrameCall : uint8_t { FixedUpdate, Update, LateUpdate, PostRender, Count };
constexpr uint8_t FrameCallBit(FrameCall c) { return uint8_t(1u << static_cast<unsigned>(c)); }
constexpr uint8_t kAllFrameCalls = (1u << static_cast<unsigned>(FrameCall::Count)) - 1;

struct TypeInfo {
  std::string name;  // dotted, e.g. "Spanfolk.Home.GameManager.DataManager"
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Behaviour>()> create;
  std::vector<FieldInfo> fields;
  int executionOrder = 0;
  uint8_t frameCalls = kAllFrameCalls;  // a type not built by TypeOf gets every call
  bool HasFrameCall(FrameCall c) const { return (frameCalls & FrameCallBit(c)) != 0; }
};

std::string DottedTypeName(const std::type_info& type);

class TypeRegistry {
 public:
  static void Register(const TypeInfo& type);
  // By full dotted name, or by the short name of an engine type ("Rigidbody2D").
  static const TypeInfo* Find(const std::string& name);
};

template <class T>
concept HasExecutionOrder = requires { T::kExecutionOrder; };

namespace detail {
// &T::Update names the class that declared it last: Behaviour's own means T keeps the empty default.
// Whatever cannot be told that way (overloads, a private override) counts as overridden.
#define SPANFOLK_KEEPS_DEFAULT(T, fn) \
  requires { requires std::is_same_v<decltype(&T::fn), void (::engine::Behaviour::*)()>; }
template <class T>
constexpr uint8_t FrameCallsOf() {
  uint8_t calls = 0;
  if constexpr (!SPANFOLK_KEEPS_DEFAULT(T, FixedUpdate)) calls |= FrameCallBit(FrameCall::FixedUpdate);
  if constexpr (!SPANFOLK_KEEPS_DEFAULT(T, Update)) calls |= FrameCallBit(FrameCall::Update);
  if constexpr (!SPANFOLK_KEEPS_DEFAULT(T, LateUpdate)) calls |= FrameCallBit(FrameCall::LateUpdate);
  if constexpr (!SPANFOLK_KEEPS_DEFAULT(T, OnPostRender)) calls |= FrameCallBit(FrameCall::PostRender);
  return calls;
}
#undef SPANFOLK_KEEPS_DEFAULT
}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = DottedTypeName(typeid(T));
    t.type = typeid(T);
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      t.create = [] { return std::unique_ptr<Behaviour>(new T()); };
    t.fields = FieldsOf<T>();
    if constexpr (HasExecutionOrder<T>) t.executionOrder = T::kExecutionOrder;
    t.frameCalls = detail::FrameCallsOf<T>();
    return t;
  }();
  return info;
}

namespace detail {
template <class T>
struct Registrar {
  Registrar() { TypeRegistry::Register(TypeOf<T>()); }
};
}  // namespace detail

#define SPANFOLK_CONCAT_INNER(a, b) a##b
#define SPANFOLK_CONCAT(a, b) SPANFOLK_CONCAT_INNER(a, b)
// Makes a component type loadable from templates by its dotted name.
#define SPANFOLK_REGISTER_COMPONENT(T) \
  static const ::engine::detail::Registrar<T> SPANFOLK_CONCAT(spanfolkRegistrar_, __COUNTER__)

// ---- traits for the field types the engine knows ----

SceneObject* ResolveReference(const json& j, LoadContext& ctx);
Transform* TransformOf(SceneObject* obj);
json DumpReference(const SceneObject* obj);
// Dependent on S so the call resolves where the field traits are instantiated, with SceneObject complete.
template <class T, class S = SceneObject>
T* ComponentOf(S* obj) {
  return obj ? obj->template GetComponent<T>() : nullptr;
}

template <class T>
struct FieldTraits<Ref<T>> {
  static void Load(Ref<T>& m, const json& j, LoadContext& ctx) {
    if (j.is_null()) {
      m.reset();
      return;
    }
    SceneObject* obj = ResolveReference(j, ctx);
    if constexpr (std::is_same_v<T, SceneObject>) {
      m = Ref<T>(obj);
    } else if constexpr (std::is_same_v<T, Transform>) {
      m = obj ? Ref<T>(TransformOf(obj)) : Ref<T>();
    } else {
      m = obj ? Ref<T>(ComponentOf<T>(obj)) : Ref<T>();
    }
  }
  static json Dump(const Ref<T>& m, DumpContext&) {
    if (!m) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>)
      return DumpReference(m.get());
    else
      return DumpReference(&m->gameObject());
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const RemapContext& ctx) {
    dst = src ? Ref<T>(ctx.Map(src.get())) : Ref<T>();
  }
};

template <class M>
struct FieldTraits<std::vector<M>> {
  // A list with a bad element is refused whole; the field keeps what it had.
  static void Load(std::vector<M>& m, const json& j, LoadContext& ctx) {
    if (!j.is_array()) throw json::type_error::create(302, "expected an array", &j);
    std::vector<M> loaded(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldTraits<M>::Load(loaded[i], j[i], ctx);
      } catch (const std::exception& e) {
        throw std::invalid_argument("element " + std::to_string(i) + ": " + e.what());
      }
    }
    m = std::move(loaded);
  }
  static json Dump(const std::vector<M>& m, DumpContext& ctx) {
    json out = json::array();
    for (auto& e : m) out.push_back(FieldTraits<M>::Dump(e, ctx));
    return out;
  }
  static void Copy(std::vector<M>& dst, const std::vector<M>& src, const RemapContext& ctx) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldTraits<M>::Copy(dst[i], src[i], ctx);
  }
};

// Plain records with their own Reflect list are loaded, dumped and copied field by field.
template <class M>
  requires(Reflected<M> && !std::is_base_of_v<Behaviour, M>)
struct FieldTraits<M> {
  static const std::vector<FieldInfo>& List() {
    static const std::vector<FieldInfo> list = FieldsOf<M>();
    return list;
  }
  static void Load(M& m, const json& j, LoadContext& ctx) { LoadFields(List(), &m, j, ctx); }
  static json Dump(const M& m, DumpContext& ctx) { return DumpFields(List(), &m, ctx); }
  static void Copy(M& dst, const M& src, const RemapContext& ctx) { CopyFields(List(), &dst, &src, ctx); }
};

}  // namespace engine
