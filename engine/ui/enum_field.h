#pragma once
// Enumerations as named fields in templates: "movementType": "Elastic". An unknown name keeps the
// field's value with one error line.
//
//   enum class Side { Left, Right };
//   SPANFOLK_ENUM_FIELD(Side, "Left", "Right");   // in namespace engine, after the enum
#include <array>
#include <string>

#include "engine/core/log.h"
#include "engine/reflect/type_info.h"

namespace engine::detail {

template <class E, size_t N>
struct EnumFieldTraits {
  static void Load(E& m, const json& j, const std::array<const char*, N>& names, LoadContext& ctx) {
    if (j.is_string())
      for (size_t i = 0; i < N; ++i)
        if (j.get_ref<const std::string&>() == names[i]) {
          m = static_cast<E>(i);
          return;
        }
    if (j.is_number_integer()) {
      const auto i = j.get<long long>();
      if (i >= 0 && i < static_cast<long long>(N)) {
        m = static_cast<E>(i);
        return;
      }
    }
    LogError(ctx.source + ": unknown value " + j.dump() + "; keeping " + names[static_cast<size_t>(m)]);
  }
};

}  // namespace engine::detail

#define SPANFOLK_ENUM_FIELD(E, ...)                                                                \
  template <>                                                                                      \
  struct FieldTraits<E> {                                                                          \
    static constexpr auto kNames = std::to_array<const char*>({__VA_ARGS__});                      \
    static void Load(E& m, const json& j, LoadContext& ctx) {                                      \
      ::engine::detail::EnumFieldTraits<E, kNames.size()>::Load(m, j, kNames, ctx);                \
    }                                                                                              \
    static json Dump(const E& m, DumpContext&) { return kNames[static_cast<size_t>(m)]; }          \
    static void Copy(E& dst, const E& src, const RemapContext&) { dst = src; }                     \
  }
