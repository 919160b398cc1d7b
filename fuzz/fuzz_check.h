// What every fuzz target shares: a property that fails is a crash, so that
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

// Ends the run with `what` when `holds` is false, in every build type.
#define FUZZ_CHECK(holds, what)                                                         \
  do {                                                                                  \
    if (!(holds)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, (what)); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (0)
