// Start-up cost of the desk's two files when they are huge: the time and
// the peak memory of reading PHONELIS and CONFDAT.DAT as the desk does at
// start, for a full directory of 1000 entries and for 2 GiB files of NUL
// bytes (sparse, so they take no room on the disk). Each case runs in a
// fresh child process; its peak resident memory is the kernel's count.
//
//   cmake --build BUILD --target huge_files_bench && BUILD/bench/huge_files_bench [FOLDER]
//
// FOLDER (default: the temporary folder) must be on a file system with
// sparse files (ext4, xfs, btrfs, tmpfs).
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "stored/directory.h"
#include "stored/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr off_t kHuge = off_t{2} << 30;
constexpr int kRuns = 5;

struct Figures {
  double ms = 0;
  long peakKib = 0;
};

// Reads both files as the desk's start does, in a child; false when the
// child failed.
bool MeasureOnce(const fs::path& folder, Figures& figures) {
  int times[2];
  if (pipe(times) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(times[0]);
    const auto start = std::chrono::steady_clock::now();
    auto table = std::make_unique<DirectoryTable>();
    ReadDirectoryFile(folder, *table);
    LoadSettingsFile(folder, false, 300);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    (void)!write(times[1], &ms, sizeof ms);
    _exit(0);
  }
  close(times[1]);
  const bool read = ::read(times[0], &figures.ms, sizeof figures.ms) == sizeof figures.ms;
  close(times[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || !read) return false;
  figures.peakKib = usage.ru_maxrss;
  return true;
}

void Report(const char* what, const fs::path& folder) {
  Figures worst;
  double totalMs = 0;
  for (int run = 0; run < kRuns; ++run) {
    Figures f;
    if (!MeasureOnce(folder, f)) {
      std::printf("%-40s  failed (killed, or out of memory)\n", what);
      return;
    }
    totalMs += f.ms;
    worst.peakKib = std::max(worst.peakKib, f.peakKib);
  }
  std::printf("%-40s  %9.1f ms  %9.1f MiB peak\n", what, totalMs / kRuns, worst.peakKib / 1024.0);
}

void Sparse(const fs::path& file) {
  std::ofstream{file};
  if (truncate(file.c_str(), kHuge) != 0) std::perror(file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  std::string templ = (base / "rdk14-huge-XXXXXX").string();
  if (!mkdtemp(templ.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = templ;

  auto table = std::make_unique<DirectoryTable>();
  table->count = kMaxEntries;
  for (int i = 1; i <= kMaxEntries; ++i) table->Entry(i).SetName("Entry " + std::to_string(i));
  SaveDirectoryFile(folder, *table);
  SaveSettingsFile(folder, DefaultSettings());
  std::printf("average of %d runs, each in a fresh process\n", kRuns);
  Report("1000 entries, CONFDAT.DAT as saved", folder);

  Sparse(folder / "PHONELIS");
  Report("PHONELIS of 2 GiB", folder);
  Sparse(folder / "CONFDAT.DAT");
  Report("PHONELIS and CONFDAT.DAT of 2 GiB each", folder);

  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
