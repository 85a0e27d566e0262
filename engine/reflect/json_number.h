#pragma once
// Numbers and flags read from data files, checked: a value that does not fit the C++ type (an integer
// out of range or with a fraction, a number beyond float, NaN, a flag given as a number) throws
// std::invalid_argument instead of converting with undefined or surprising results.
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

template <class T>
  requires std::is_arithmetic_v<T>
T ReadNumber(const nlohmann::json& j) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) throw std::invalid_argument("expected true or false, got " + j.dump());
    return j.get<bool>();
  } else {
    if (!j.is_number()) throw std::invalid_argument("expected a number, got " + j.dump());
    if constexpr (std::is_integral_v<T>) {
      using L = std::numeric_limits<T>;
      if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(L::max())) return static_cast<T>(v);
      } else if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if ((L::is_signed || v >= 0) && v >= static_cast<std::int64_t>(L::min()) &&
            (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(L::max())))
          return static_cast<T>(v);
      } else {
        // Whole numbers written as 3.0 are fine; the bounds are exact powers of two (or zero).
        const double d = j.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(L::min()) &&
            d < std::ldexp(1.0, L::digits))
          return static_cast<T>(d);
      }
      throw std::invalid_argument("expected an integer from " + std::to_string(L::min()) + " to " +
                                  std::to_string(L::max()) + ", got " + j.dump());
    } else {
      const double d = j.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
        throw std::invalid_argument("expected a finite number, got " + j.dump());
      return static_cast<T>(d);
    }
  }
}

}  // namespace engine
