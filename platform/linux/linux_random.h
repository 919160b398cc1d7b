// The program's random numbers: one Mersenne Twister, seeded by the program.
#pragma once

#include <random>

#include "platform/random.h"

class LinuxRandom : public Random {
 public:
  void Seed(std::uint32_t seed) override { engine_.seed(seed); }
  double NextUnit() override;

 private:
  std::mt19937 engine_;
};
