/*
 * Checks that replaceFileAtomically writes through a symbolic link and that replaceFilesAtomically
 * leaves a set of files either all new or all old, with no temporary file left in either case. The
 * small helpers read a file whole, overwrite one, and count a folder's direct entries.
 * FileSizeLimit makes a write past a chosen size fail like a full disk, but only while it lives,
 * so the inner block limits it to the one call that is meant to fail.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "test_support/scratch_folder.h"

namespace sundrel::platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Counts direct entries only, so a folder in the way counts as one entry.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// While alive, no file of this process may grow beyond `bytes`: a write
// past it fails as on a full disk (EFBIG, with SIGXFSZ ignored).
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept from old_, so the destructor can
    // raise it back. SIGXFSZ is ignored first because its default action ends the process;
    // ignoring it turns the oversized write into an EFBIG error instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};

TEST(AtomicFile, ASymbolicLinkStaysALinkAndItsFileIsReplaced) {
    sundrel::testing::ScratchFolder scratch;
    const fs::path real = scratch.path() / "settings" / "config.ini";
    fs::create_directories(real.parent_path());
    write(real, "old");
    const fs::path link = scratch.path() / "config.ini";
    fs::create_symlink(real, link);

    ASSERT_TRUE(replaceFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(real), "new");
    EXPECT_EQ(entriesIn(real.parent_path()), 1u) << "no temporary file left";
}

TEST(AtomicFile, ASetOfFilesIsWrittenWholeOrNotAtAll) {
    sundrel::testing::ScratchFolder scratch;
    const std::string names[] = {"sections.csv", "acceptance.csv", "stretches.csv", "spectrum.csv"};
    for (const std::string& name : names) {
        write(scratch.path() / name, "old " + name);
    }
    const std::string small(100, 's');
    // 64 KiB against the 4096-byte limit below: the small files fit and the third cannot, and the
    // old texts checked afterwards show that none of the set was replaced.
    const std::string large(64 * 1024, 'L');
    const std::vector<FileContent> files = {
        {(scratch.path() / names[0]).string(), small},
        {(scratch.path() / names[1]).string(), small},
        {(scratch.path() / names[2]).string(), large},
        {(scratch.path() / names[3]).string(), small},
    };
    {
        const FileSizeLimit fullDisk(4096);
        EXPECT_FALSE(replaceFilesAtomically(files));
    }
    for (const std::string& name : names) {
        EXPECT_EQ(contentOf(scratch.path() / name), "old " + name) << name;
    }
    EXPECT_EQ(entriesIn(scratch.path()), 4u) << "no temporary file left";

    fs::create_directory(scratch.path() / "compare.csv");  // a folder in the way
    std::vector<FileContent> blocked = files;
    blocked.push_back({(scratch.path() / "compare.csv").string(), small});
    EXPECT_FALSE(replaceFilesAtomically(blocked));
    EXPECT_EQ(contentOf(scratch.path() / names[0]), "old " + names[0]);

    ASSERT_TRUE(replaceFilesAtomically(files));
    EXPECT_EQ(contentOf(scratch.path() / names[2]), large);
    EXPECT_EQ(entriesIn(scratch.path()), 5u);
}

}  // namespace
}  // namespace sundrel::platform
