// Time rdk14-contacts takes to refuse a file that is broken in the way that
// once cost time growing with the square of its size: a vCard property whose
// parameters open a double quote that is never closed, folded over line
// after line (the colon that would start its value is never found), and a
// CSV field whose quote is never closed. Each size is read and refused with
// its line number; the times should grow with the size, no faster.
//
//   cmake --build BUILD --target contacts_bad_input_bench && BUILD/bench/contacts_bad_input_bench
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

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr std::size_t kMegabyte = 1024 * 1024;

std::string UnbalancedQuoteVcard(std::size_t size) {
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nTEL;TYPE=\"cell";
  const std::string fold = "\r\n ;X-PARAM=" + std::string(60, 'v');
  while (out.size() < size) out += fold;
  return out + ":1\r\nEND:VCARD\r\n";
}

std::string UnclosedQuoteCsv(std::size_t size) {
  std::string out = "Name,Phone,Notes\r\nAnn,1,\"";
  const std::string line = std::string(70, 'n') + "\r\n";
  while (out.size() < size) out += line;
  return out;
}

// Milliseconds of one refused import of `file`.
double RefuseOnce(const fs::path& folder, const fs::path& file, const char* expected) {
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  auto start = std::chrono::steady_clock::now();
  int code = RunContacts({"--dir", folder.string(), "import", file.string()}, in, out, err);
  auto end = std::chrono::steady_clock::now();
  if (code != 1 || err.str().find(expected) == std::string::npos) {
    std::fprintf(stderr, "not refused as it should be: %s", err.str().c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void Measure(const fs::path& root, const char* name, const std::string& bytes,
             const char* expected) {
  fs::path file = root / name;
  std::ofstream(file, std::ios::binary) << bytes;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(RefuseOnce(root, file, expected));
  std::sort(times.begin(), times.end());
  std::printf("%-22s %8.2f MB  median %8.2f ms  fastest %8.2f ms  slowest %8.2f ms\n", name,
              static_cast<double>(bytes.size()) / kMegabyte, times[times.size() / 2], times.front(),
              times.back());
}

}  // namespace

int main() {
  std::string templ = (fs::temp_directory_path() / "rdk14-contacts-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) return 1;
  fs::path root = templ;
  std::printf("refusing broken files, %d runs each\n", kRuns);
  for (std::size_t megabytes : {1, 2, 4, 8}) {
    std::string size = std::to_string(megabytes) + "MB";
    Measure(root, ("unbalanced-" + size + ".vcf").c_str(),
            UnbalancedQuoteVcard(megabytes * kMegabyte), "line 4: a line without a colon");
  }
  for (std::size_t megabytes : {1, 4}) {
    std::string size = std::to_string(megabytes) + "MB";
    Measure(root, ("unclosed-" + size + ".csv").c_str(), UnclosedQuoteCsv(megabytes * kMegabyte),
            "line 2: a quoted field that is never closed");
  }
  fs::remove_all(root);
  return 0;
}
