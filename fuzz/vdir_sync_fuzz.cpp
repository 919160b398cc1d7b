// The sync planner over histories the fuzzer writes: each byte is a choice
// of the office model of tests/contacts/sync_model.h (which side edits what,
// which names, which numbers), the first byte whether names are shared.
// Every round is synced twice and checked as the model test checks it.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "contacts/sync_model.h"
#include "fuzz_check.h"

namespace {

class ByteChoices : public ModelChoices {
 public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Below(int n) override { return at_ < size_ ? data_[at_++] % n : 0; }
  bool More() const override { return at_ < size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ByteChoices choices(data + 1, size - 1);
  SyncModel model(choices, data[0] % 2 == 1);
  const std::string fault = model.Run(40);
  if (!fault.empty()) std::fprintf(stderr, "%s", fault.c_str());
  FUZZ_CHECK(fault.empty(), "a sync history broke a property");
  return 0;
}
