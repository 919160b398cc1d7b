// The sync model (sync_model.h) over seeded histories of 12 rounds, with
// names shared between persons and without. RINGDECK_SYNC_HISTORIES sets how
// many of each kind (150 unless given: a sanitized build takes a second for
// ten), RINGDECK_SYNC_SEED the first seed (1), and RINGDECK_SYNC_TRACE=1 adds
// the desk before every sync to a failure's story.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "contacts/sync_model.h"

namespace {

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

void RunHistories(bool sharedNames) {
  const std::uint64_t first = FromEnvironment("RINGDECK_SYNC_SEED", 1);
  const std::uint64_t count = FromEnvironment("RINGDECK_SYNC_HISTORIES", 150);
  int failed = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    SeededChoices choices(seed);
    SyncModel model(choices, sharedNames);
    std::string fault = model.Run(12);
    if (!fault.empty() && ++failed <= 3) ADD_FAILURE() << "seed " << seed << ": " << fault;
  }
  EXPECT_EQ(failed, 0) << "of " << count << " histories from seed " << first;
}

TEST(VdirSyncModel, HistoriesWithSharedNames) {
  RunHistories(true);
}

TEST(VdirSyncModel, HistoriesWithDistinctNames) {
  RunHistories(false);
}

}  // namespace
