// Time to import 1000 contacts into a new desk's directory with
// rdk14-contacts, for a vCard file (the three versions mixed, accents,
// quoted-printable, folded notes) and for a mail program's CSV export. Each
// run starts from a fresh folder and includes reading the file, converting,
// the folder lock and the atomic save.
//
//   cmake --build BUILD --target contacts_import_bench && BUILD/bench/contacts_import_bench
//   [FOLDER]
//
// FOLDER (default: the temporary folder) is where the runs happen: the
// fsyncs of the save cost what that folder's file system makes them cost.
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

constexpr int kContacts = 1000;
constexpr int kRuns = 25;

std::string Vcards() {
  std::string out;
  for (int i = 0; i < kContacts; ++i) {
    std::string n = std::to_string(i);
    switch (i % 3) {
      case 0:
        out +=
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller" +
            n + ";J=C3=BCrgen;;;\r\nTEL;CELL;PREF:+49 170 " + n +
            "\r\nNOTE;ENCODING=QUOTED-PRINTABLE:ruft sonntags an=0D=0Aab 10 Uhr\r\nEND:VCARD\r\n";
        break;
      case 1:
        out +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Anna;;;\r\nFN:Anna Smith " + n +
            "\r\nORG:Hill\\, Barker;Accounts\r\nTEL;TYPE=WORK,VOICE:(555) 010-" + n +
            "\r\nEMAIL;TYPE=INTERNET:anna" + n +
            "@example.com\r\nNOTE:Met at the spring fair\\; likes\r\n  long calls\r\nEND:VCARD\r\n";
        break;
      default:
        out += "BEGIN:VCARD\nVERSION:4.0\nFN:Zoë Łowicz-Ővári " + n +
               "\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+48-22-555-" + n + "\nEND:VCARD\n";
    }
  }
  return out;
}

std::string Csv() {
  std::string out =
      "First Name,Middle Name,Last Name,Company,E-mail Address,Business Phone,"
      "Mobile Phone,Notes\r\n";
  for (int i = 0; i < kContacts; ++i) {
    std::string n = std::to_string(i);
    out += "Tomás,José,Ortega" + n + ",\"Hart, Lowe & Partners\",t" + n +
           "@example.com,,+34 91 555 " + n + ",\"Call after 6pm,\r\nnot before\"\r\n";
  }
  return out;
}

// Milliseconds of one import of `file` into a folder holding a new desk's
// PHONELIS; checks that all the contacts arrived.
double ImportOnce(const fs::path& root, const fs::path& file) {
  fs::path folder = root / "folder";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "PHONELIS", std::ios::binary) << "1\r\n" << std::string(89, ' ') << "\r\n";
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  auto start = std::chrono::steady_clock::now();
  int code = RunContacts({"--dir", folder.string(), "import", file.string()}, in, out, err);
  auto end = std::chrono::steady_clock::now();
  if (code != 0 || err.str().rfind("imported 1000 entries", 0) != 0) {
    std::fprintf(stderr, "import failed: %s", err.str().c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(end - start).count();
}

void Measure(const fs::path& root, const char* name, const std::string& bytes) {
  fs::path file = root / name;
  std::ofstream(file, std::ios::binary) << bytes;
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) times.push_back(ImportOnce(root, file));
  std::sort(times.begin(), times.end());
  std::printf("%-14s %zu bytes  median %.2f ms  fastest %.2f ms  slowest %.2f ms (%d runs)\n", name,
              bytes.size(), times[times.size() / 2], times.front(), times.back(), kRuns);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  std::string templ = (base / "rdk14-contacts-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) return 1;
  fs::path root = templ;
  std::printf("importing %d contacts into a new directory in %s\n", kContacts, base.c_str());
  Measure(root, "contacts.vcf", Vcards());
  Measure(root, "contacts.csv", Csv());
  fs::remove_all(root);
  return 0;
}
