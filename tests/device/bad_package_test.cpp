/*
 * Checks that the device refuses malformed or hostile packages and leaves its installed
 * application as it was. Each table row names a case, the status code expected and, for some rows,
 * a fragment the refusal's message must contain. Its make function writes the bad package into the
 * fixture's temporary directory, either straight from an IpaBuilder or as a valid package that is
 * then damaged in place. The parameterised test sets a 2 GiB unpacked limit and leaves only 1 GiB
 * of free space, then installs a good version 1.0. After the refusal it checks the listing, the
 * bundle's data, the home's artwork, staging and every place an escaping entry could land. A
 * second test checks that entry modes are masked whatever the archive claims.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <fstream>
#include <functional>

#include "device/device_fixture.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using namespace linux_host;

// 2^30 = 1073741824 bytes; every size limit and declared size below is a multiple or fraction of
// it.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Ends with a slash so that names can be appended directly, as in kApp + "Info.plist".
const std::string kApp = "Payload/Game.app/";

std::string info(const TestApp& app = {}) { return infoPlistBytes(infoFor(app), false); }

// A package with a proper Info.plist plus `extra`.
IpaBuilder game(const std::function<void(IpaBuilder&)>& extra) {
  // Starts from the package of a default TestApp, so each row differs from an installable game
  // only by what `extra` adds or overrides.
  IpaBuilder b = appPackage({});
  extra(b);
  return b;
}

// Cuts the archive to half its length, which drops its end, where a zip archive keeps its central
// directory.
void truncateHalf(const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 2); }

// Flips one byte inside the stored data of data.bin, which only its checksum can notice.
void flipDataByte(const fs::path& path) {
  std::string bytes = readFile(path).value();
  // Locates the generated data inside the archive's raw bytes; the rows using this declare 200000
  // data bytes, so the byte 1000 past the match still lies within that data rather than in a
  // header.
  const size_t at = bytes.find(generatedContent(64, 7));
  // On failure this returns from the helper early, leaving the package undamaged, and the test is
  // already marked failed.
  ASSERT_NE(at, std::string::npos);
  // XOR with 0x20 changes exactly one bit, so the byte always differs from the original.
  bytes[at + 1000] ^= 0x20;
  // The whole buffer is written back over the file, keeping its length and changing only that one
  // byte.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct BadPackage {
  const char* what;
  int code;
  // Receives the running fixture and returns the path of the package to install; it runs only once
  // the test's device exists.
  std::function<std::string(DeviceTest&)> make;
  const char* reason = "";  // part of the refusal's message, when the row checks it
};

// The rows take a DeviceTest& and static_cast it to this class to reach write, writeThen and dir;
// the cast matches because the rows run only as parameters of this fixture.
class BadPackages : public DeviceTest, public ::testing::WithParamInterface<BadPackage> {
 public:
  std::string write(const IpaBuilder& b) { return package(b); }
  // Writes a valid package for `app`, then lets `damage` alter the file at the same path before it
  // is returned.
  std::string writeThen(const TestApp& app, void (*damage)(const fs::path&)) {
    const std::string path = package(app);
    damage(path);
    return path;
  }
  const fs::path& dir() const { return temp_.path(); }
};

const BadPackage kBadPackages[] = {
    {"missing file", kInstallUnreadable,
     [](DeviceTest&) { return std::string("/nonexistent/x.ipa"); }, "cannot read package"},
    {"not a zip", kInstallCorrupt,
     [](DeviceTest& t) {
       // A plain text file given an .ipa name, so reading it succeeds but parsing it as an archive
       // fails.
       const auto path = static_cast<BadPackages&>(t).dir() / "text.ipa";
       EXPECT_TRUE(writeFileAtomically(path, "this is no archive"));
       return path.string();
     },
     "not a zip archive"},
    {"truncated", kInstallCorrupt,
     [](DeviceTest& t) {
       // 200000 data bytes make the archive large enough that halving it cuts into stored content.
       return static_cast<BadPackages&>(t).writeThen({.version = "9", .dataBytes = 200000},
                                                     truncateHalf);
     }},
    {"damaged data", kInstallCorrupt,
     [](DeviceTest& t) {
       return static_cast<BadPackages&>(t).writeThen({.version = "9", .dataBytes = 200000},
                                                     flipDataByte);
     }},
    {"data longer than declared", kInstallCorrupt,
     [](DeviceTest& t) {
       // The stored content is 10 bytes while 4 is passed as the size to declare, so the data runs
       // past its declaration.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.declaring(kApp + "x", "0123456789", 4); }));
     }},
    {"no Payload", kInstallNoApplication,
     [](DeviceTest& t) {
       // An archive with one entry and no Payload directory at all.
       return static_cast<BadPackages&>(t).write(IpaBuilder().file("iTunesArtwork", "art"));
     }},
    {"no Info.plist", kInstallNoApplication,
     [](DeviceTest& t) {
       // An application directory with an executable but no Info.plist.
       return static_cast<BadPackages&>(t).write(IpaBuilder().file(kApp + "Game", "x"));
     }},
    {"two applications", kInstallNoApplication,
     [](DeviceTest& t) {
       // A second .app under Payload, with a valid Info.plist of its own, makes the choice of
       // application ambiguous.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.file("Payload/Other.app/Info.plist", info()); }));
     }},
    {"Info.plist not a property list", kInstallBadInfo,
     [](DeviceTest& t) {
       return static_cast<BadPackages&>(t).write(
           IpaBuilder().file(kApp + "Info.plist", "<plist><dict>"));
     },
     "Info.plist: malformed property list"},
    {"Info.plist nested 300,000 deep", kInstallBadInfo,
     [](DeviceTest& t) {
       std::string nested;
       // 300000 unclosed array openings, far past the 256 levels the expected message names.
       for (int i = 0; i < 300000; ++i) nested += "<array>";
       return static_cast<BadPackages&>(t).write(
           IpaBuilder().file(kApp + "Info.plist", "<plist>" + nested + "</plist>"));
     },
     "nested deeper than 256 levels"},
    {"no CFBundleIdentifier", kInstallBadInfo,
     [](DeviceTest& t) {
       Map m = infoFor({});
       // Only the identifier is removed; every other key of the valid dictionary stays.
       m.erase("CFBundleIdentifier");
       return static_cast<BadPackages&>(t).write(
           IpaBuilder().file(kApp + "Info.plist", infoPlistBytes(m, true)));
     }},
    {"identifier naming another directory", kInstallBadInfo,
     [](DeviceTest& t) {
       // An identifier that would name the device's staging directory if used as a path component.
       return static_cast<BadPackages&>(t).write(
           IpaBuilder().file(kApp + "Info.plist", info({.identifier = "../Staging"})));
     }},
    {"entry climbing out", kInstallUnsafeEntry,
     [](DeviceTest& t) {
       // Three ".." parts from Payload/Game.app climb above the package root.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.file(kApp + "../../../escaped", "x"); }));
     }},
    {"absolute entry", kInstallUnsafeEntry,
     [](DeviceTest& t) {
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.file("/tmp/escaped", "x"); }));
     }},
    {"backslash entry", kInstallUnsafeEntry,
     [](DeviceTest& t) {
       // On Linux a backslash is an ordinary name character, yet this row still expects the entry
       // to be refused.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.file(kApp + "..\\..\\escaped", "x"); }));
     }},
    {"link entry", kInstallUnsafeEntry,
     [](DeviceTest& t) {
       // A symbolic link entry pointing at the root directory.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.symlink(kApp + "Documents", "/"); }));
     },
     "is a link"},
    {"entry name longer than a file name may be", kInstallUnsafeEntry,
     [](DeviceTest& t) {
       // A single name component of 300 bytes, against the 255 the expected message cites.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.file(kApp + std::string(300, 'n'), "x"); }));
     },
     "a part of 300 bytes, more than 255"},
    {"size beyond the limit", kInstallTooLarge,
     [](DeviceTest& t) {
       // 3 GiB declared against the 2 GiB limit set by the test; 2147483648 in the message is 2 *
       // 2^30.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.declaring(kApp + "huge", "x", 3 * kGiB); }));
     },
     "exceeds the limit of 2147483648"},
    {"sizes adding up beyond the limit", kInstallTooLarge,
     [](DeviceTest& t) {
       return static_cast<BadPackages&>(t).write(game([](IpaBuilder& b) {
         // Each 1 GiB entry is within the limit alone, but together they make 3 GiB, over the 2
         // GiB total.
         b.declaring(kApp + "a", "x", kGiB)
             .declaring(kApp + "b", "x", kGiB)
             .declaring(kApp + "c", "x", kGiB);
       }));
     }},
    {"64-bit size", kInstallTooLarge,
     [](DeviceTest& t) {
       // kGiB << 20 is 2^50 bytes, a size that needs 64 bits to declare.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.declaring(kApp + "huge", "x", kGiB << 20); }));
     }},
    {"size beyond free space", kInstallNoSpace,
     [](DeviceTest& t) {
       // 1.5 GiB is under the 2 GiB limit but above the 1 GiB of space the test leaves free.
       return static_cast<BadPackages&>(t).write(
           game([](IpaBuilder& b) { b.declaring(kApp + "huge", "x", kGiB * 3 / 2); }));
     }},
};

TEST_P(BadPackages, AreRefusedAndLeaveTheInstalledVersion) {
  struct statvfs st {};
  // Reads the free space of the filesystem holding the temporary directory, where the device also
  // lives.
  ASSERT_EQ(::statvfs(temp_.path().c_str(), &st), 0);
  auto o = options();
  o.limits.maxUnpackedBytes = 2 * kGiB;
  // Leaves 1 GiB to install into, so that a size within the limit can exceed the free space.
  o.limits.reservedBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize - kGiB;
  // Replaces the fixture's default device so that the new limits take effect.
  device_ = makeDevice(o);
  ASSERT_EQ(
      device_->install(package(TestApp{.version = "1.0", .artwork = true, .dataBytes = 4096})), 0);
  const auto before = device_->browse();

  const Status refused = device_->installWithReason(GetParam().make(*this));
  EXPECT_EQ(refused.code(), GetParam().code) << refused.message();
  // Rows without a reason use "", which find reports at position 0, so for them only the code is
  // checked.
  EXPECT_NE(refused.message().find(GetParam().reason), std::string::npos) << refused.message();

  // The listing must be exactly as before, so nothing was added, replaced or removed.
  EXPECT_EQ(device_->browse(), before);
  const fs::path bundle = (*find("com.example.game"))["Path"].asString();
  EXPECT_EQ(text(bundle / "data.bin"), generatedContent(4096, 7));
  EXPECT_EQ(text(home(*find("com.example.game")) / "iTunesArtwork"), "artwork 1.0");
  EXPECT_EQ(stagingEntries(), 0u);
  // The three directories an escaping entry could reach, relative to the temporary directory, the
  // system root and the device directory.
  EXPECT_FALSE(fs::exists(temp_ / "escaped"));
  EXPECT_FALSE(fs::exists("/tmp/escaped"));
  EXPECT_FALSE(fs::exists(temp_ / "Device/escaped"));
}

INSTANTIATE_TEST_SUITE_P(Device, BadPackages, ::testing::ValuesIn(kBadPackages),
                         [](const auto& info) {
                           // Keeps only letters and digits of the row's description, since test
                           // names allow no spaces or punctuation: "64-bit size" becomes
                           // "64bitsize".
                           std::string name;
                           for (const char c : std::string(info.param.what))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

// Whatever modes the archive claims, and whatever the process's umask: no setuid, setgid or
// sticky bit and nothing writable by others; executables stay executable.
TEST_F(DeviceTest, EntryModesAreMasked) {
  device_ = makeDevice(options());
  // With the umask at 0 the modes the archive asks for are not reduced by the process, so any
  // masking seen must come from the device; the previous umask is restored right after.
  const mode_t previous = ::umask(0);
  const int result = device_->install(package(game([](IpaBuilder& b) {
    b.file(kApp + "Tools/setuid", "x", 04777).file(kApp + "Tools/shared", "x", 02666);
    b.file(kApp + "sticky", "x", 01777);
  })));
  ::umask(previous);
  ASSERT_EQ(result, 0);
  const fs::path bundle = (*find("com.example.game"))["Path"].asString();
  const auto mode = [](const fs::path& p) { return fs::status(p).permissions(); };
  // 04777 loses setuid and the group and other write bits, giving 0755; 02666 loses setgid and
  // those write bits, giving 0644.
  EXPECT_EQ(mode(bundle / "Tools/setuid"), fs::perms(0755));
  EXPECT_EQ(mode(bundle / "Tools/shared"), fs::perms(0644));
  EXPECT_EQ(mode(bundle / "sticky"), fs::perms(0755));
  // The directory created implicitly for the entries under Tools, like the bundle itself, is 0755.
  EXPECT_EQ(mode(bundle / "Tools"), fs::perms(0755));
  EXPECT_EQ(mode(bundle), fs::perms(0755));
}

}  // namespace
}  // namespace qx::test
