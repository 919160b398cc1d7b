// A card's UID as a server may hand it out. The file the desk names after
// it is one plain card file of the vdir, whatever the UID holds: no path
// separator, no "." or "..", no leading dot, no NUL, short enough for any
// file system; the same UID gets the same name each time, and a UID made of
// the safe characters alone keeps its name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "contacts/vdir.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string uid(reinterpret_cast<const char*>(data), size);
  const std::string file = CardFileName(uid);
  FUZZ_CHECK(file == CardFileName(uid), "one UID, two names");
  FUZZ_CHECK(file.size() <= 255 && file.size() > 4, "a name no file system takes");
  FUZZ_CHECK(file.find('/') == std::string::npos && file.find('\0') == std::string::npos,
             "a name that is a path");
  FUZZ_CHECK(file[0] != '.', "a hidden name");
  FUZZ_CHECK(IsCardFileName(file), "a name the vdir's reader skips");
  const std::filesystem::path vdir = "/vdir";
  FUZZ_CHECK((vdir / file).lexically_normal().parent_path() == vdir, "a path outside the vdir");
  if (!uid.empty() && uid.size() <= 200 && uid[0] != '.' &&
      uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-+@") ==
          std::string::npos) {
    FUZZ_CHECK(file == uid + ".vcf", "a safe UID renamed");
  }
  return 0;
}
