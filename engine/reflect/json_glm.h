#pragma once
// GLM vectors as JSON arrays; a 3- or 4-vector also reads from a shorter array ([x, y] → z = 0).
// Components are checked like any number read from data (ReadNumber).
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/reflect/json_number.h"

namespace nlohmann {

template <int N, class T, glm::qualifier Q>
struct adl_serializer<glm::vec<N, T, Q>> {
  static void to_json(json& j, const glm::vec<N, T, Q>& v) {
    j = json::array();
    for (int i = 0; i < N; ++i) j.push_back(v[i]);
  }
  static void from_json(const json& j, glm::vec<N, T, Q>& v) {
    v = glm::vec<N, T, Q>(0);
    if (N == 4) v[3] = T(1);  // colours default to opaque
    if (j.is_number()) {
      const T x = engine::ReadNumber<T>(j);
      for (int i = 0; i < N; ++i) v[i] = x;
      return;
    }
    if (!j.is_array()) throw json::type_error::create(302, "expected a number array", &j);
    for (int i = 0; i < N && i < static_cast<int>(j.size()); ++i) v[i] = engine::ReadNumber<T>(j[i]);
  }
};

}  // namespace nlohmann
