#include "platform/files.h"
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    std::string templ = (fs::temp_directory_path() / "rdk14-files-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir = templ;
  }
  ~FilesTest() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }

  fs::path dir;
};

TEST_F(FilesTest, ResolveFileNameMatchesWithoutRegardToCase) {
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "PHONELIS")
      << "missing: the program's spelling";
  Put("phonelis", "x");
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "phonelis");
  Put("ConfDat.Dat", "x");
  EXPECT_EQ(ResolveFileName(dir, "confdat.dat"), dir / "ConfDat.Dat");
  EXPECT_EQ(ResolveFileName(dir, "PHONELI"), dir / "PHONELI") << "no prefix match";
  // Two spellings: the exact one wins.
  Put("PHONELIS", "y");
  EXPECT_EQ(ResolveFileName(dir, "PHONELIS"), dir / "PHONELIS");
  EXPECT_EQ(ResolveFileName(dir, "phonelis"), dir / "phonelis");
  EXPECT_EQ(ResolveFileName(dir / "gone", "PHONELIS"), dir / "gone" / "PHONELIS");
}

TEST_F(FilesTest, ReadWholeFileReadsEveryByte) {
  std::string bytes("1\r\n\0\x1A\xFF", 6);
  bytes += std::string(200000, 'z');
  Put("f", bytes);
  std::string read = "old";
  ASSERT_TRUE(ReadWholeFile(dir / "f", read));
  EXPECT_EQ(read, bytes);

  read = "kept";
  EXPECT_FALSE(ReadWholeFile(dir / "missing", read));
  EXPECT_FALSE(ReadWholeFile(dir, read)) << "a folder is no file";
  EXPECT_EQ(read, "kept");
}

TEST_F(FilesTest, WriteReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new\r\n"));
  EXPECT_EQ(Get("PHONELIS"), "new\r\n");
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", std::string(100000, 'a')));
  EXPECT_EQ(Get("PHONELIS"), std::string(100000, 'a'));
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", ""));
  EXPECT_EQ(Get("PHONELIS"), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"PHONELIS"});
}

TEST_F(FilesTest, WriteKeepsTheOldFilesMode) {
  Put("CONFDAT.DAT", "old");
  chmod((dir / "CONFDAT.DAT").c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(dir / "CONFDAT.DAT", "new"));
  EXPECT_EQ(ModeOf(dir / "CONFDAT.DAT"), 0604u);

  // A new file is made as any file is, through the umask.
  mode_t old = umask(022);
  bool ok = WriteFileAtomically(dir / "NEW", "x");
  umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModeOf(dir / "NEW"), 0644u);
}

TEST_F(FilesTest, WriteThroughALinkUpdatesTheLinkedFile) {
  fs::create_directory(dir / "elsewhere");
  Put("elsewhere/PHONELIS", "old");
  fs::create_symlink(dir / "elsewhere" / "PHONELIS", dir / "PHONELIS");
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "PHONELIS"));
  EXPECT_EQ(Get("elsewhere/PHONELIS"), "new");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = "1\r\n" + std::string(89, 'o') + "\r\n";
  Put("PHONELIS", old);
  bool written = true;
  {
    FileSizeLimit limit(4096);
    written = WriteFileAtomically(dir / "PHONELIS", std::string(10000, 'n'));
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(Get("PHONELIS"), old);
  EXPECT_EQ(Names(), std::vector<std::string>{"PHONELIS"}) << "the temporary file is removed";

  // Once there is room again the whole file is written.
  ASSERT_TRUE(WriteFileAtomically(dir / "PHONELIS", std::string(10000, 'n')));
  EXPECT_EQ(Get("PHONELIS"), std::string(10000, 'n'));
}

TEST_F(FilesTest, WriteIntoAVanishedFolderFails) {
  EXPECT_FALSE(WriteFileAtomically(dir / "gone" / "PHONELIS", "x"));
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

}  // namespace

TEST(FolderLockTest, OneHolderAFolderUntilItLetsGo) {
  const std::filesystem::path folder = ::testing::TempDir() + "folder_lock_test";
  std::filesystem::create_directories(folder);
  {
    FolderLock first;
    ASSERT_EQ(first.Take(folder), FolderLock::Outcome::kHeld);
    FolderLock second;  // another open of the folder, as another program makes
    EXPECT_EQ(second.Take(folder), FolderLock::Outcome::kInUse);
    EXPECT_FALSE(second.Held());
  }
  FolderLock after;
  EXPECT_EQ(after.Take(folder), FolderLock::Outcome::kHeld);
  FolderLock missing;
  EXPECT_EQ(missing.Take(folder / "none"), FolderLock::Outcome::kUnavailable);
}
