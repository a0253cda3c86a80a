// The one writer of the user's files: all or nothing, the old file kept when a write fails, and the
// targets it refuses (read-only files also for root, devices, pipes); symbolic links are followed.

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/user_file.h"

namespace arvale {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct UserFileTest : ::testing::Test {
    fs::path dir;
    UserFileTest() {
        dir = fs::temp_directory_path() / ("arvale_user_file_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~UserFileTest() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& text, fs::perms perms = fs::perms(0644)) {
        std::ofstream(dir / name, std::ios::binary) << text;
        fs::permissions(dir / name, perms);
    }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

TEST_F(UserFileTest, ReplacesTheFileAndKeepsItsPermissions) {
    put("case.qv2", "old", fs::perms(0640));
    ReplaceFile(path("case.qv2"), "new bytes");
    EXPECT_EQ(Slurp(dir / "case.qv2"), "new bytes");
    EXPECT_EQ(fs::status(dir / "case.qv2").permissions(), fs::perms(0640));

    const mode_t mask = ::umask(022);
    ReplaceFile(path("fresh.qv2"), std::string("\0\1\2", 3));
    ::umask(mask);
    EXPECT_EQ(Slurp(dir / "fresh.qv2"), std::string("\0\1\2", 3));
    EXPECT_EQ(fs::status(dir / "fresh.qv2").permissions(), fs::perms(0644));
    EXPECT_EQ(entries(), 2u);  // no temporary file left
}

TEST_F(UserFileTest, FailedWriteKeepsTheOldFileByteForByte) {
    put("report.pdf", "the old report");
    // A file size limit fails the write part-way, as a full disk does.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        ReplaceFile(path("report.pdf"), std::string(5000, 'x'));
        ADD_FAILURE() << "the write did not fail";
    } catch (const UserFileError& e) {
        EXPECT_EQ(e.code(), EFBIG);
        EXPECT_EQ(e.reason(), "File too large");
        EXPECT_EQ(std::string(e.what()), path("report.pdf") + ": File too large");
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(Slurp(dir / "report.pdf"), "the old report");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(UserFileTest, RefusesWhatIsNoWritableFile) {
    put("readonly.qv2", "keep me", fs::perms(0444));
    ASSERT_EQ(::mkfifo(path("pipe.qv2").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.qv2");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path("socket.qv2").c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device of our own where we may make one (as root); never a real one, which a regression would replace.
    const bool device = ::mknod(path("null.qv2").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Case {
        std::string name;
        int code;
        std::string reason;
    } cases[] = {
        {"readonly.qv2", EACCES, "Permission denied"},  // also for root
        {"pipe.qv2", 0, "it is a named pipe, not a file"},
        {"socket.qv2", 0, "it is a socket, not a file"},
        {"folder.qv2", EISDIR, "Is a directory"},
        {"no/such/folder.qv2", ENOENT, "No such file or directory"},
        {"null.qv2", 0, "it is a device, not a file"},
    };
    for (const Case& c : cases) {
        if (c.name == "null.qv2" && !device) continue;
        SCOPED_TRACE(c.name);
        try {
            ReplaceFile(path(c.name), "new");
            ADD_FAILURE() << "written";
        } catch (const UserFileError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
    ::close(sock);
    EXPECT_EQ(Slurp(dir / "readonly.qv2"), "keep me");
    EXPECT_EQ(fs::status(dir / "readonly.qv2").permissions(), fs::perms(0444));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.qv2"));
    EXPECT_TRUE(fs::is_socket(dir / "socket.qv2"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(dir / "null.qv2"));
    }
    EXPECT_EQ(entries(), device ? 5u : 4u);
}

TEST_F(UserFileTest, WritesThroughSymbolicLinks) {
    put("real.qv2", "old");
    fs::create_directory(dir / "links");
    fs::create_symlink("../real.qv2", dir / "links" / "relative.qv2");
    fs::create_symlink(dir / "links" / "relative.qv2", dir / "chained.qv2");
    fs::create_symlink("later.qv2", dir / "dangling.qv2");

    ReplaceFile(path("chained.qv2"), "through two links");
    EXPECT_EQ(Slurp(dir / "real.qv2"), "through two links");
    EXPECT_TRUE(fs::is_symlink(dir / "chained.qv2"));
    EXPECT_TRUE(fs::is_symlink(dir / "links" / "relative.qv2"));

    ReplaceFile(path("dangling.qv2"), "made where the link points");
    EXPECT_EQ(Slurp(dir / "later.qv2"), "made where the link points");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.qv2"));

    fs::create_symlink("loop.qv2", dir / "loop.qv2");
    EXPECT_THROW(ReplaceFile(path("loop.qv2"), "x"), UserFileError);
}

TEST_F(UserFileTest, LongestFileNamesStillFit) {
    const std::string longest(NAME_MAX, 'n');
    ReplaceFile(path(longest), "fits");
    EXPECT_EQ(Slurp(dir / longest), "fits");

    // The temporary name is cut between characters, never inside one.
    std::string accented;
    while (accented.size() < NAME_MAX - 1) accented += "\xc3\xa9";  // é
    const std::string temporary = TemporaryNameFor("/d/" + accented);
    const std::string name = temporary.substr(3);
    EXPECT_LE(name.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_EQ(name.substr(name.size() - 14), ".arvale-XXXXXX");
    EXPECT_EQ((name.size() - 15) % 2, 0u);  // "." and whole two-byte characters
    EXPECT_EQ(TemporaryNameFor("case.qv2"), ".case.qv2.arvale-XXXXXX");
}

// A save killed mid-write leaves its temporary file; the next write to the folder removes such files
// once they are stale, and nothing else: a save under way (fresh), other programs' hidden files.
TEST_F(UserFileTest, StaleTemporaryFilesOfOursAreSweptOnTheNextWrite) {
    const auto age = [&](const std::string& name, int minutes) {
        put(name, "left behind");
        const timespec times[2] = {{std::time(nullptr) - minutes * 60, 0}, {std::time(nullptr) - minutes * 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    };
    age(".other.qv2.arvale-a1B2c3", 60);  // ours, for another file: stale
    age(".case.qv2.Xy12Zz", 60);          // ours from before the mark, for this very file: stale
    age(".case.qv2.arvale-Fresh1", 1);    // a save under way
    age(".other.qv2.backup", 60);         // another program's file that only looks alike
    age(".bashrc", 60);
    ReplaceFile(path("case.qv2"), "new");
    EXPECT_EQ(Slurp(dir / "case.qv2"), "new");
    EXPECT_FALSE(fs::exists(dir / ".other.qv2.arvale-a1B2c3"));
    EXPECT_FALSE(fs::exists(dir / ".case.qv2.Xy12Zz"));
    EXPECT_TRUE(fs::exists(dir / ".case.qv2.arvale-Fresh1"));
    EXPECT_TRUE(fs::exists(dir / ".other.qv2.backup"));
    EXPECT_TRUE(fs::exists(dir / ".bashrc"));
}

// A hard-linked file is still replaced all or nothing; the writer says the other name keeps the old
// contents instead of leaving that to be found out later.
TEST_F(UserFileTest, SavingOverAHardLinkedFileSaysTheOtherNameKeepsTheOldContents) {
    put("case.qv2", "old");
    fs::create_hard_link(dir / "case.qv2", dir / "copy.qv2");
    const std::string notice = ReplaceFile(path("case.qv2"), "new");
    EXPECT_EQ(Slurp(dir / "case.qv2"), "new");
    EXPECT_EQ(Slurp(dir / "copy.qv2"), "old");
    EXPECT_EQ(notice, path("case.qv2") + " had 1 other name (a hard link); it still holds the contents from before this save");
    EXPECT_EQ(ReplaceFile(path("case.qv2"), "newer"), "");
}

TEST_F(UserFileTest, OnlyARegularFileIsOpenedForReading) {
    put("case.qv2", "data");
    ::close(OpenRegularFileForReading(path("case.qv2")));
    ASSERT_EQ(::mkfifo(path("pipe.qv2").c_str(), 0644), 0);
    struct Case {
        std::string path;
        int code;
        std::string reason;
    } cases[] = {
        {path("pipe.qv2"), 0, "it is a named pipe, not a file"},  // at once, no writer awaited
        {"/dev/zero", 0, "it is a device, not a file"},
        {dir.string(), EISDIR, "Is a directory"},
        {path("absent.qv2"), ENOENT, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            CheckRegularFile(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const UserFileError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace arvale
