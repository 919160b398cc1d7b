// rdk14-contacts at scale, run as the user runs it: the import of a
// 100,000-card vCard file into a new directory (its time and peak memory;
// only the first 1000 fit), writing a vdir of 1000 cards, and a sync with
// nothing changed on either side. abook converts the same file beside it
// when it is installed.
//
//   contacts_scale_bench path/to/rdk14-contacts [FOLDER]
//
// FOLDER (default: the temporary folder) is where the runs happen. Each
// figure is the median of a few runs, printed with its target; the exit
// status is 1 when one is missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kCards = 100'000;
constexpr int kEntries = 1000;
constexpr int kRuns = 5;

struct Run {
  double ms = 0;
  double peakMb = 0;
  int status = -1;
};

// Runs `argv` with its output thrown away; its wall time and peak memory.
Run Execute(const std::vector<std::string>& argv) {
  Run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere != nullptr) dup2(fileno(nowhere), 1), dup2(fileno(nowhere), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The median run of `runs`, each after `prepare`.
template <typename Prepare>
Run Median(int runs, const std::vector<std::string>& argv, Prepare prepare) {
  std::vector<Run> all;
  for (int i = 0; i < runs; ++i) {
    prepare();
    all.push_back(Execute(argv));
  }
  std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

std::string Cards(int count) {
  std::string out;
  out.reserve(static_cast<std::size_t>(count) * 160);
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    out += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Caller" + n + ";Anna;;;\r\nFN:Anna Caller" + n +
           "\r\nTEL;TYPE=WORK,VOICE:(555) 010-" + n +
           "\r\nNOTE:Met at the spring fair\\; likes\r\n" + "  long calls\r\nEND:VCARD\r\n";
  }
  return out;
}

void NewDirectory(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "PHONELIS", std::ios::binary) << "1\r\n" << std::string(89, ' ') << "\r\n";
}

void FullDirectory(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream file(folder / "PHONELIS", std::ios::binary);
  file << kEntries << "\r\n";
  for (int i = 1; i <= kEntries; ++i) {
    std::string name = "Caller number " + std::to_string(i),
                number = "555-01" + std::to_string(10 + i), notes = "notes " + std::to_string(i);
    name.resize(21, ' '), number.resize(30, ' '), notes.resize(38, ' ');
    file << name << number << notes << "\r\n";
  }
}

bool allMet = true;

void Row(const char* what, const std::string& figure, const std::string& peer, bool met,
         const char* target) {
  allMet = allMet && met;
  std::printf("  %-38s %22s   %-26s target %-20s %s\n", what, figure.c_str(), peer.c_str(), target,
              met ? "met" : "MISSED");
}

std::string Format(const char* format, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: contacts_scale_bench path/to/rdk14-contacts [FOLDER]\n");
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  std::string made = (base / "rdk14-scale-XXXXXX").string();
  if (mkdtemp(made.data()) == nullptr) return 1;
  const fs::path root = made;
  const fs::path cards = root / "cards.vcf", folder = root / "desk", vdir = root / "vdir";
  std::ofstream(cards, std::ios::binary) << Cards(kCards);
  std::printf("%s in %s\n", program.c_str(), base.c_str());

  const Run import = Median(kRuns, {program, "--dir", folder.string(), "import", cards.string()},
                            [&] { NewDirectory(folder); });
  std::string peer;
  if (std::system("command -v abook >/dev/null 2>&1") == 0) {
    const Run book = Median(kRuns,
                            {"abook", "--convert", "--informat", "vcard", "--infile",
                             cards.string(), "--outformat", "abook", "--outfile", "/dev/null"},
                            [] {});
    peer = Format("abook %.0f ms, %.0f MB", book.ms, book.peakMb);
  }
  // Exit status 3: the directory is full, the first 1000 imported.
  const bool imported = import.status == 3 || import.status == 0;
  Row("import of 100,000 cards", Format("%.0f ms, %.0f MB", import.ms, import.peakMb), peer,
      imported && import.ms <= 300 && import.peakMb <= 80, "<= 300 ms, 80 MB");

  const Run write =
      Median(kRuns, {program, "--dir", folder.string(), "export", "--vdir", vdir.string()}, [&] {
        FullDirectory(folder);
        fs::remove_all(vdir);
      });
  Row("writing a vdir of 1000 cards", Format("%.0f ms", write.ms), "",
      write.status == 0 && write.ms <= 250, "<= 250 ms");

  FullDirectory(folder);
  fs::remove_all(vdir);
  Execute({program, "--dir", folder.string(), "export", "--vdir", vdir.string()});
  Execute({program, "--dir", folder.string(), "sync", "--vdir", vdir.string()});
  const Run sync =
      Median(kRuns, {program, "--dir", folder.string(), "sync", "--vdir", vdir.string()}, [] {});
  Row("a sync with nothing changed, 1000", Format("%.1f ms", sync.ms), "",
      sync.status == 0 && sync.ms <= 20, "<= 20 ms");

  fs::remove_all(root);
  std::printf("targets: %s\n", allMet ? "all met" : "MISSED");
  return allMet ? 0 : 1;
}
