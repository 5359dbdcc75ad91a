// Folder overrides, safe joins and whole-file operations.
#include <gtest/gtest.h>

#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"
#include "tests/engine_io/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace engine::store;

// Pins down how the store joins names to folders, redirects its standard folders, and reads,
// writes, lists and removes files. One join takes a single name and the other a path with
// sub-folders; both return a result whose value may be read only after ok(). The file tests each
// work in a temporary folder of their own. The folder override is shared by the whole process, so
// the test that sets it also resets it.
TEST(IoSafeJoin, KeepsPlainNamesInsideTheFolder) {
    // Names that merely contain dots must pass: "a..b" and "..." are ordinary file names, so a
    // check that searches for ".." anywhere would fail here.
    for (std::string name :
         {"a@b.com-levelTimes.db3", "o'neil@x.org", "a..b", "...", "-x", "name with spaces"}) {
        auto joined = safeJoin("/docs", name);
        ASSERT_TRUE(joined.ok()) << name;
        EXPECT_EQ(joined.value(), fs::path("/docs") / name);
    }
}

TEST(IoSafeJoin, RefusesNamesThatLeaveOrNameNoFile) {
    // The explicit length 3 keeps the embedded NUL; built from the bare literal, the string would
    // end after "a" and be a valid name. Backslashes are refused too, although POSIX does not
    // treat them as separators.
    for (std::string name : std::vector<std::string>{"", ".", "..", "/etc/passwd", "a/b", "../up", "..\\up",
                                                     "a\\b", std::string("a\0b", 3)}) {
        auto joined = safeJoin("/docs", name);
        EXPECT_FALSE(joined.ok()) << name;
        if (!joined.ok()) {
            EXPECT_NE(joined.error().message.find("refused"), std::string::npos);
        }
    }
}

TEST(IoSafeJoinRelative, AllowsSubFoldersButNoClimb) {
    auto ok = safeJoinRelative("/docs", "ais/3/normal/1.txt");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), fs::path("/docs/ais/3/normal/1.txt"));
    // Empty and "." segments are refused, not tidied away. "a/../../x" leaves the folder only at
    // its second "..", so looking at the first segment alone is not enough.
    for (std::string bad : {"", "../x", "a/../../x", "/abs", "a//b", "a/", "./a", "a/.", "a\\b"})
        EXPECT_FALSE(safeJoinRelative("/docs", bad).ok()) << bad;
}

TEST(IoDirectories, DataDirOverrideMovesDocumentsAndTemporary) {
    iotest::TempDir root;
    setDataDir(root.path());
    EXPECT_EQ(directory(Dir::Documents), root / "documents");
    EXPECT_EQ(directory(Dir::Temporary), root / "tmp");
    // The test never creates this folder itself, so asking for it or setting the override must
    // have done so.
    EXPECT_TRUE(fs::is_directory(root / "documents"));
    auto p = pathIn(Dir::Documents, "ais/1.txt");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value(), root / "documents" / "ais" / "1.txt");
    // Without this, later tests in the same process would still resolve their folders under this
    // test's root.
    resetDirectories();
    EXPECT_NE(directory(Dir::Documents), root / "documents");
}

TEST(IoFiles, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    iotest::TempDir dir;
    // "sub" does not exist yet, so the write has to create missing parent folders.
    fs::path file = dir / "sub" / "save.json";
    ASSERT_TRUE(writeFileAtomic(file, "first").ok());
    // Length 7 keeps the NUL in the middle; code that handled the content as a C string would
    // store or return only "sec".
    ASSERT_TRUE(writeFileAtomic(file, std::string("sec\0ond", 7)).ok());
    auto read = readFile(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), std::string("sec\0ond", 7));
    auto names = listDirectory(dir / "sub");
    ASSERT_TRUE(names.ok());
    // Listing the folder is what would reveal a temporary file left beside the target.
    EXPECT_EQ(names.value(), std::vector<std::string>{"save.json"});
}

TEST(IoFiles, FailedWriteKeepsNothingAndReportsWhy) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "plain", "x").ok());
    auto blocked = writeFileAtomic(dir / "plain" / "inside.txt", "y");  // parent is a file
    ASSERT_FALSE(blocked.ok());
    EXPECT_NE(blocked.error().message.find("inside.txt"), std::string::npos);
    EXPECT_EQ(readFile(dir / "plain").value(), "x");
}

TEST(IoFiles, ReadRemoveAndListReportMissingThings) {
    iotest::TempDir dir;
    auto missing = readFile(dir / "none.txt");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("none.txt"), std::string::npos);
    EXPECT_FALSE(readFile(dir.path()).ok());
    EXPECT_FALSE(fileExists(dir / "none.txt"));
    EXPECT_FALSE(fileExists(dir.path()));

    // Removing an absent file succeeds with the value false, which keeps errors for removals that
    // really failed.
    auto removedNothing = removeFile(dir / "none.txt");
    ASSERT_TRUE(removedNothing.ok());
    EXPECT_FALSE(removedNothing.value());
    ASSERT_TRUE(writeFileAtomic(dir / "b.txt", "b").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "a.txt", "a").ok());
    EXPECT_TRUE(removeFile(dir / "b.txt").value());
    EXPECT_FALSE(fileExists(dir / "b.txt"));

    ASSERT_TRUE(makeDirectories(dir / "z" / "y").ok());
    // The folder "z" is listed by name beside the file, in name order, and its child "y" does not
    // appear.
    EXPECT_EQ(listDirectory(dir.path()).value(), (std::vector<std::string>{"a.txt", "z"}));
    EXPECT_FALSE(listDirectory(dir / "nope").ok());
}
