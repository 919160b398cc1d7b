// Scripts that stand in for the phone programs a softmodem runs: they
// write down the words they were given, for the tests to read.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace recorder {

// `record NAME WORD...` writes the words, one a line, to NAME beside it.
inline constexpr const char* kRecordScript = R"(#!/bin/sh
out="$(dirname "$0")/$1"; shift
printf '%s\n' "$@" > "$out.part" && mv "$out.part" "$out"
)";

// `hold NUMBER` records "dialled", then holds the call as a softphone does
// until it is ended, and records "ended".
inline constexpr const char* kHoldScript = R"(#!/bin/sh
dir=$(dirname "$0")
trap '"$dir/record" ended "$1"; exit 0' TERM
"$dir/record" dialled "$1"
while :; do sleep 0.05; done
)";

// `stubborn NUMBER` holds the call as a program that ignores SIGTERM does,
// with a child of its own that ignores it too; "stubborn-group" records its
// process id, which is its process group's (the softmodem starts each
// command in a session of its own).
inline constexpr const char* kStubbornScript = R"(#!/bin/sh
dir=$(dirname "$0")
trap '' TERM
sh -c 'while :; do sleep 0.05; done' &
"$dir/record" stubborn-group $$
while :; do sleep 0.05; done
)";

// `word` as one word of a /bin/sh command line.
inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Puts both scripts into `dir`.
inline void Install(const std::filesystem::path& dir) {
  for (auto [name, text] : {std::pair{"record", kRecordScript}, std::pair{"hold", kHoldScript},
                            std::pair{"stubborn", kStubbornScript}}) {
    std::ofstream(dir / name) << text;
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_all);
  }
}

// What was recorded to `name` in `dir`, once it has been (within `ms`).
inline std::optional<std::string> Recorded(const std::filesystem::path& dir,
                                           const std::string& name, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!std::filesystem::exists(dir / name)) {
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream text;
  text << std::ifstream(dir / name).rdbuf();
  return text.str();
}

}  // namespace recorder
