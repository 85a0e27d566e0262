#pragma once
// One typed list of a record's public fields, in declaration order, drives its wire JSON (ordered),
// its strict parse, the lenient dictionary decode, and the engine's Reflect list:
//
//   struct Foo {
//     int a = 1; std::string b;
//     static constexpr auto Fields() { return std::make_tuple(fields::Field("a", &Foo::a), fields::Field("b", &Foo::b)); }
//     static void Reflect(engine::Fields<Foo>& f) { fields::ReflectList(f); }
//   };
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/reflect/type_info.h"

namespace VoloNetWork::fields {

using ojson = nlohmann::ordered_json;

template <class C, class M>
struct Member {
  const char* name;
  M C::*ptr;
};
template <class C, class M>
constexpr Member<C, M> Field(const char* name, M C::*ptr) {
  return {name, ptr};
}

template <class T>
concept Listed = requires { T::Fields(); };

template <class T, class F>
void ForEach(F&& f) {
  std::apply([&](auto... m) { (f(m), ...); }, T::Fields());
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool IsJson = std::is_same_v<T, ojson> || std::is_same_v<T, nlohmann::json>;

// ---- encoding ----

template <class V>
ojson ToJson(const V& v);

template <Listed T>
ojson Encode(const T& obj, bool dropNulls = false) {
  ojson out = ojson::object();
  ForEach<T>([&](auto m) {
    ojson value = ToJson(obj.*(m.ptr));
    if (dropNulls && value.is_null()) return;
    out[m.name] = std::move(value);
  });
  return out;
}

template <class V>
ojson ToJson(const V& v) {
  if constexpr (Listed<V>) {
    return Encode(v);
  } else if constexpr (IsJson<V>) {
    return ojson(v);
  } else if constexpr (IsOptional<V>::value) {
    return v ? ToJson(*v) : ojson();
  } else if constexpr (IsVector<V>::value) {
    ojson a = ojson::array();
    for (auto& e : v) a.push_back(ToJson(e));
    return a;
  } else if constexpr (IsStringMap<V>::value) {
    ojson o = ojson::object();
    for (auto& [k, e] : v) o[k] = ToJson(e);
    return o;
  } else {
    return ojson(v);
  }
}

// Compact JSON text; bytes that are not UTF-8 are replaced instead of failing the whole document.
inline std::string Dump(const ojson& j) { return j.dump(-1, ' ', false, ojson::error_handler_t::replace); }

// ---- strict parse: a member of the wrong type fails the whole document ----

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class V, class J>
void FromJsonStrict(V& v, const J& j, const std::string& path);

template <Listed T, class J>
void DecodeStrict(T& obj, const J& j, const std::string& path = "") {
  if (!j.is_object()) throw ParseError((path.empty() ? "document" : path) + " is not an object");
  ForEach<T>([&](auto m) {
    auto it = j.find(m.name);
    if (it == j.end()) return;  // absent: keeps its default
    FromJsonStrict(obj.*(m.ptr), *it, path.empty() ? std::string(m.name) : path + "." + m.name);
  });
}

template <class V, class J>
void FromJsonStrict(V& v, const J& j, const std::string& path) {
  auto wrong = [&](const char* expected) {
    return ParseError(path + " should be " + expected + ", not " + std::string(j.type_name()));
  };
  if constexpr (Listed<V>) {
    DecodeStrict(v, j, path);
  } else if constexpr (IsJson<V>) {
    v = V(j);
  } else if constexpr (std::is_same_v<V, bool>) {
    if (!j.is_boolean()) throw wrong("a boolean");
    v = j.template get<bool>();
  } else if constexpr (std::is_integral_v<V>) {
    if (!j.is_number_integer()) throw wrong("an integer");
    if (j.is_number_unsigned()) {
      auto u = j.template get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<V>::max())) throw ParseError(path + " is out of range");
      v = static_cast<V>(u);
    } else {
      auto s = j.template get<int64_t>();
      if (s < static_cast<int64_t>(std::numeric_limits<V>::min()) ||
          (s > 0 && static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<V>::max())))
        throw ParseError(path + " is out of range");
      v = static_cast<V>(s);
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!j.is_number()) throw wrong("a number");
    // Infinity would be stored as null and make the whole record unreadable.
    double d = j.template get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max()))
      throw ParseError(path + " is out of range");
    v = static_cast<V>(d);
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!j.is_string()) throw wrong("a string");
    v = j.template get<std::string>();
  } else if constexpr (IsOptional<V>::value) {
    if (j.is_null()) {
      v.reset();
    } else {
      typename V::value_type inner{};
      FromJsonStrict(inner, j, path);
      v = std::move(inner);
    }
  } else if constexpr (IsVector<V>::value) {
    if (!j.is_array()) throw wrong("an array");
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FromJsonStrict(v[i], j[i], path + "[" + std::to_string(i) + "]");
  } else {
    v = j.template get<V>();
  }
}

// ---- numbers that fit ----

// A JSON number as V when it is finite and within V's range (an integer V takes a fraction truncated
// toward zero); false otherwise, and for anything that is not a number.
template <class V, class J>
bool NumberAs(const J& j, V& out) {
  static_assert(std::is_arithmetic_v<V>);
  if (j.is_number_unsigned()) {
    auto u = j.template get<uint64_t>();
    if constexpr (std::is_integral_v<V>) {
      if (u > static_cast<uint64_t>(std::numeric_limits<V>::max())) return false;
    }
    out = static_cast<V>(u);
    return true;
  }
  if (j.is_number_integer()) {
    auto s = j.template get<int64_t>();
    if constexpr (std::is_integral_v<V>) {
      if (s < 0 ? (!std::is_signed_v<V> || s < static_cast<int64_t>(std::numeric_limits<V>::min()))
                : static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<V>::max()))
        return false;
    }
    out = static_cast<V>(s);
    return true;
  }
  if (!j.is_number()) return false;
  double d = j.template get<double>();
  if (!std::isfinite(d)) return false;
  if constexpr (std::is_integral_v<V>) {
    d = std::trunc(d);
    // Both bounds are exact powers of two (or zero) as doubles: min is reachable, max + 1 is not.
    const double lo = static_cast<double>(std::numeric_limits<V>::min());
    const double hi = std::ldexp(1.0, std::numeric_limits<V>::digits);
    if (d < lo || d >= hi) return false;
  } else {
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<V>::max())) return false;
  }
  out = static_cast<V>(d);
  return true;
}

// ---- the engine's Reflect list from the same fields ----

template <class T>
void ReflectList(engine::Fields<T>& f) {
  ForEach<T>([&](auto m) { f.Field(m.name, m.ptr); });
}

}  // namespace VoloNetWork::fields
