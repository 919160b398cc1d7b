// Time to write a vdir of 1000 cards with rdk14-contacts: an export of a
// 1000-person directory into an empty vdir, and the first sync of that
// directory with an empty vdir (the pending and the settled VDIRSYNC.DAT
// too). All cards are flushed with one sync of the file system before they
// take their names, and the vdir is fsynced once a run.
// Exits non-zero when a median misses its target (250 ms).
//
//   cmake --build BUILD --target vdir_write_bench && BUILD/bench/vdir_write_bench [FOLDER]
//
// FOLDER (default: the temporary folder) is where the runs happen: the
// fsyncs cost what that folder's file system makes them cost.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/contacts_command.h"
#include "stored/directory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPersons = 1000;
constexpr int kRuns = 9;
constexpr double kTargetMs = 250;

std::string Phonelis() {
  std::string out = std::to_string(kPersons) + "\r\n";
  for (int i = 0; i < kPersons; ++i) {
    out += PadCut("Person " + std::to_string(i), kNameWidth) +
           PadCut("555 " + std::to_string(1000 + i), kNumberWidth) + PadCut("", kNotesWidth) +
           "\r\n";
  }
  return out;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median time of `command` from a fresh desk and an empty vdir.
double Time(const fs::path& base, const std::string& command) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path desk = base / "desk";
    const fs::path vdir = base / "vdir";
    fs::remove_all(desk);
    fs::remove_all(vdir);
    fs::create_directories(desk);
    fs::create_directories(vdir);
    std::ofstream(desk / "PHONELIS", std::ios::binary) << Phonelis();
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const auto start = std::chrono::steady_clock::now();
    const int code =
        RunContacts({"--dir", desk.string(), command, "--vdir", vdir.string()}, in, out, err);
    const auto end = std::chrono::steady_clock::now();
    if (code != 0) {
      std::fprintf(stderr, "%s failed: %s", command.c_str(), err.str().c_str());
      std::exit(2);
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  std::string templ = ((argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                       "rdk14-vdir-bench-XXXXXX")
                          .string();
  if (!mkdtemp(templ.data())) return 2;
  const fs::path base = templ;
  bool met = true;
  for (const char* command : {"export", "sync"}) {
    const double ms = Time(base, command);
    met = met && ms <= kTargetMs;
    std::printf("%-6s 1000 cards into an empty vdir: %7.1f ms (median of %d; target %.0f ms)%s\n",
                command, ms, kRuns, kTargetMs, ms <= kTargetMs ? "" : "  MISSED");
  }
  fs::remove_all(base);
  return met ? 0 : 1;
}
