#pragma once
// Object ↔ dictionary mapping over a record's field list (see field_list.h), and MD5.
#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/services/net/field_list.h"

namespace VoloNetWork {

class DictionaryUtils {
 public:
  using Dictionary = fields::ojson;

  // Field name → value, in declaration order: primitives and strings as they are, lists as lists
  // (of maps for records), records as nested maps; empty optionals left out.
  template <fields::Listed T>
  static Dictionary encode(const T& obj) {
    return fields::Encode(obj, /*dropNulls=*/true);
  }

  // Fills `ret` from such a map, converting primitive values to each field's type (numbers between
  // number types and bool, numeric text to numbers, numbers to text). A value that cannot be
  // converted, or a number outside the field's range, leaves its field as it was, with a warning
  // naming the field.
  template <fields::Listed T, class J>
  static void Decode(T& ret, const J& map) {
    if (!map.is_object()) {
      engine::LogWarning("DictionaryUtils.Decode: expected a map, got " + std::string(map.type_name()));
      return;
    }
    DecodeInto(ret, map, "");
  }

  // MD5 of the UTF-8 bytes as lower-case hexadecimal, two digits per byte.
  static std::string MD5Hash(std::string_view text);

 private:
  template <fields::Listed T, class J>
  static void DecodeInto(T& obj, const J& map, const std::string& path) {
    fields::ForEach<T>([&](auto m) {
      auto it = map.find(m.name);
      if (it == map.end() || it->is_null()) return;
      std::string at = path.empty() ? std::string(m.name) : path + "." + m.name;
      if (!Convert(obj.*(m.ptr), *it, at))
        engine::LogWarning("DictionaryUtils.Decode: '" + at + "' cannot take a " + std::string(it->type_name()) +
                           "; left unchanged");
    });
  }

  template <class V, class J>
  static bool Convert(V& v, const J& j, const std::string& path) {
    if constexpr (fields::Listed<V>) {
      if (!j.is_object()) return false;
      DecodeInto(v, j, path);
      return true;
    } else if constexpr (fields::IsJson<V>) {
      v = V(j);
      return true;
    } else if constexpr (std::is_same_v<V, bool>) {
      if (j.is_boolean()) v = j.template get<bool>();
      else if (j.is_number()) v = j.template get<double>() != 0;
      else if (j.is_string() && (j == "true" || j == "True")) v = true;
      else if (j.is_string() && (j == "false" || j == "False")) v = false;
      else return false;
      return true;
    } else if constexpr (std::is_arithmetic_v<V>) {
      if (j.is_boolean()) v = j.template get<bool>() ? 1 : 0;
      else if (j.is_number()) return fields::NumberAs(j, v);  // out of range: refused, not cast
      else if (j.is_string()) {
        const std::string& s = j.template get_ref<const std::string&>();
        V parsed{};
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
        if (ec != std::errc() || end != s.data() + s.size()) return false;
        v = parsed;
      } else {
        return false;
      }
      return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
      if (j.is_string()) v = j.template get<std::string>();
      else if (j.is_number() || j.is_boolean()) v = j.dump();
      else return false;
      return true;
    } else if constexpr (fields::IsOptional<V>::value) {
      typename V::value_type inner{};
      if (!Convert(inner, j, path)) return false;
      v = std::move(inner);
      return true;
    } else if constexpr (fields::IsVector<V>::value) {
      if (!j.is_array()) return false;
      V out(j.size());
      for (size_t i = 0; i < j.size(); ++i)
        if (!j[i].is_null() && !Convert(out[i], j[i], path + "[" + std::to_string(i) + "]")) return false;
      v = std::move(out);
      return true;
    } else {
      try {
        v = j.template get<V>();
        return true;
      } catch (const std::exception&) {
        return false;
      }
    }
  }
};

}  // namespace VoloNetWork
