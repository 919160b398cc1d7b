// Keys for a toolkit target: the input's keys in order, then Enter for
// ever; the insert toggle flips on every Ins, as the keyboard's does.
#pragma once

#include <cstddef>
#include <deque>

#include "codes/scan_codes.h"
#include "platform/console.h"
#include "toolkit/console_services.h"

class ScriptedKeys : public KeySource {
 public:
  void Add(const KeyCode& key) { keys_.push_back(key); }
  std::size_t Left() const { return keys_.size(); }

  KeyCode ReadKey() override {
    KeyCode key = OrdinaryKey(key::kEnter);
    if (!keys_.empty()) {
      key = keys_.front();
      keys_.pop_front();
    }
    if (ScanCodeOf(key) == scan::kIns) insert_ = !insert_;
    return key;
  }
  bool InsertState() const override { return insert_; }
  void SetInsertState(bool on) override { insert_ = on; }

 private:
  std::deque<KeyCode> keys_;
  bool insert_ = false;
};
