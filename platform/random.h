// The program's one random-number generator.
#pragma once

#include <cstdint>

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(std::uint32_t seed) = 0;
  // A number in [0, 1).
  virtual double NextUnit() = 0;
};
