/*
 * Gives each test a Desk wired to fake services, working in a temporary folder made just for it.
 * The fakes are members of the fixture and outlive any one desk, so their state carries over when
 * RebuildDesk swaps the desk. A desk built this way has no windows until SetUpScreen opens them
 * and draws the list page.
 */
#include "fakes/desk_fixture.h"

#include <fstream>
#include <sstream>

#include "directory/main_list.h"
#include "program/driver.h"

namespace {
std::filesystem::path MakeTempFolder() {
  std::string templ = (std::filesystem::temp_directory_path() / "rdk14-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, hence the writable buffer, which is then
  // returned.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  return templ;
}
}  // namespace

DeskFixture::DeskFixture() : dir(MakeTempFolder()) {
  RebuildDesk(FakeServices());
}

Services DeskFixture::FakeServices(OwnFakes own) {
  return Services{.console = own.console ? *own.console : console,
                  .clock = clock,
                  .serial = own.serial ? *own.serial : serial,
                  .printer = own.printer ? *own.printer : printer,
                  .interpreter = interpreter,
                  .random = random};
}

void DeskFixture::RebuildDesk(Services services, StartupOptions options) {
  // Destroying the old desk first keeps two desks from holding the same fakes at once, as a plain
  // assignment would.
  desk.reset();
  desk = std::make_unique<Desk>(services, options);
  desk->files.folder = dir;
  desk->help.helpFolders = {dir / "installed"};
}

DeskFixture::~DeskFixture() {
  desk.reset();
  // A test may have taken permissions off the folder, so the owner's are put back before removal.
  // The error code keeps a failure from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir, ec);
}

void DeskFixture::SetUpScreen() {
  WindowManager& wm = desk->wm;
  wm.WInitReserved(50, 80);
  WindowHandle h;
  for (int i = 0; i < 3; ++i) wm.WOpenReserved(25, 80, 1, 1, 24, 79, h);
  // The windows are hidden by number, 1 to 3 in opening order, so the handle from each open is not
  // kept.
  for (int i = 1; i <= 3; ++i) wm.WHide(i, 1);
  DrawMainFrame(*desk);
  DrawListPage(*desk);
  wm.WRefresh();
}

Next DeskFixture::Follow(Next next) {
  using Kind = Next::Kind;
  for (;;) {
    switch (next.kind) {
      case Kind::kDrawList:
      case Kind::kDrawListAndEdit:
      case Kind::kDrawListAndSave:
      case Kind::kReadyToDial:
      case Kind::kModemSetup:
        next = Dispatch(*desk, next);
        break;
      // Any other move is handed back without being dispatched, for the test to check.
      default:
        return next;
    }
  }
}

void DeskFixture::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(dir / name, std::ios::binary);
  out << bytes;
}

std::string DeskFixture::ReadFile(const std::string& name) const {
  // A missing file reads as an empty string; FileExists tells the two apart.
  std::ifstream in(dir / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DeskFixture::FileExists(const std::string& name) const {
  return std::filesystem::exists(dir / name);
}

void DeskFixture::AddEntry(const std::string& name, const std::string& number,
                           const std::string& notes) {
  DirectoryTable& t = desk->table;
  // A fresh table holds one blank entry; the first AddEntry fills it.
  bool firstBlank = t.count == 1 && t.Entry(1) == DirectoryEntry{};
  int i = firstBlank ? 1 : ++t.count;
  t.Entry(i).SetName(name);
  t.Entry(i).SetNumber(number);
  t.Entry(i).SetNotes(notes);
}
