// The shipped rival archive is unpacked once per archive: a stamp skips a second unpack, a changed archive
// replaces the folder whole, and neither a failed nor a killed unpack shows as the live folder.
#include <gtest/gtest.h>

#include "engine/store/files.hpp"
#include "engine/store/zip.hpp"
#include "tests/engine_io/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace engine::store;

namespace {

// An archive of the given files (relative names under `dir/src`), as the build records ais.zip.
void makeArchive(const iotest::TempDir& dir, const fs::path& archive,
                 const std::vector<std::pair<std::string, std::string>>& files) {
    fs::remove_all(dir / "src");
    std::vector<std::string> names;
    for (const auto& [name, text] : files) {
        ASSERT_TRUE(writeFileAtomic(dir / "src" / name, text).ok());
        names.push_back(name);
    }
    ASSERT_TRUE(zipFiles({archive, dir / "src", names}).ok());
}

UnzipDef aisDef(const iotest::TempDir& dir) {
    UnzipDef d;
    d.archive = dir / "ais.zip";
    d.destination = dir / "docs";
    d.folder = "ais";
    return d;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(IoUnpackOnce, SecondStartFindsTheStampAndWritesNothing) {
    iotest::TempDir dir;
    makeArchive(dir, dir / "ais.zip", {{"ais/1/normal/1.txt", "run one"}, {"ais/2/hard/3.txt", "run three"}});
    auto first = unpackFolderOnce(aisDef(dir));
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first.value(), UnpackOutcome::Unpacked);
    EXPECT_EQ(readFile(dir / "docs/ais/2/hard/3.txt").value(), "run three");
    EXPECT_EQ(readFile(dir / "docs/ais" / kArchiveStampName).value(), archiveStamp(dir / "ais.zip").value());

    // A file changed after the first unpack stays as it is: the second start does not unpack again.
    ASSERT_TRUE(writeFileAtomic(dir / "docs/ais/1/normal/1.txt", "touched").ok());
    auto second = unpackFolderOnce(aisDef(dir));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), UnpackOutcome::AlreadyInPlace);
    EXPECT_EQ(readFile(dir / "docs/ais/1/normal/1.txt").value(), "touched");
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"ais"});  // no staging folder left
}

TEST(IoUnpackOnce, AChangedArchiveReplacesTheFolderWhole) {
    iotest::TempDir dir;
    makeArchive(dir, dir / "ais.zip",
                {{"ais/1/normal/1.txt", "old"}, {"ais/1/normal/2.txt", "dropped later"}});
    ASSERT_TRUE(unpackFolderOnce(aisDef(dir)).ok());
    const std::string oldStamp = readFile(dir / "docs/ais" / kArchiveStampName).value();

    makeArchive(dir, dir / "ais.zip", {{"ais/1/normal/1.txt", "new"}});
    auto again = unpackFolderOnce(aisDef(dir));
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again.value(), UnpackOutcome::Unpacked);
    EXPECT_EQ(readFile(dir / "docs/ais/1/normal/1.txt").value(), "new");
    EXPECT_FALSE(fs::exists(dir / "docs/ais/1/normal/2.txt"));
    EXPECT_NE(readFile(dir / "docs/ais" / kArchiveStampName).value(), oldStamp);
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"ais"});
}

TEST(IoUnpackOnce, StampsDifferBySizeAndByContent) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "a", "abc").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "b", "abd").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "c", "abcd").ok());
    EXPECT_EQ(archiveStamp(dir / "a").value().rfind("size 3 sha256 ", 0), 0u);
    EXPECT_NE(archiveStamp(dir / "a").value(), archiveStamp(dir / "b").value());
    EXPECT_NE(archiveStamp(dir / "a").value(), archiveStamp(dir / "c").value());
    EXPECT_FALSE(archiveStamp(dir / "none").ok());
}

// A damaged member part way through fails the unpack after other members were written: the live
// folder and its stamp stay the old ones, and the next try unpacks again.
TEST(IoUnpackOnce, AHalfDoneUnpackNeverBecomesTheLiveFolder) {
    iotest::TempDir dir;
    makeArchive(dir, dir / "ais.zip", {{"ais/1/normal/1.txt", "good run"}});
    ASSERT_TRUE(unpackFolderOnce(aisDef(dir)).ok());
    const std::string goodStamp = readFile(dir / "docs/ais" / kArchiveStampName).value();

    std::string text;
    for (int i = 0; i < 20000; ++i) text += "row " + std::to_string(i * 7919 % 10007) + "\n";
    makeArchive(dir, dir / "ais.zip", {{"ais/1/normal/1.txt", "first member"}, {"ais/9/normal/1.txt", text}});
    std::string bytes = readFile(dir / "ais.zip").value();
    std::size_t at = bytes.find("ais/9/normal/1.txt") + 18 + 2000;  // inside the second member's data
    for (int i = 0; i < 16; ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ 0x5a);
    ASSERT_TRUE(writeFileAtomic(dir / "ais.zip", bytes).ok());

    EXPECT_FALSE(unpackFolderOnce(aisDef(dir)).ok());
    EXPECT_EQ(readFile(dir / "docs/ais/1/normal/1.txt").value(), "good run");
    EXPECT_FALSE(fs::exists(dir / "docs/ais/9"));
    EXPECT_EQ(readFile(dir / "docs/ais" / kArchiveStampName).value(), goodStamp);
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"ais"});
}

// What a kill during an unpack leaves: a staging folder with part of the archive and no live folder.
// Start-up clears it, and the unpack then runs whole.
TEST(IoUnpackOnce, AStaleStagingFolderIsClearedAndTheUnpackRunsAgain) {
    iotest::TempDir dir;
    makeArchive(dir, dir / "ais.zip", {{"ais/1/normal/1.txt", "run"}});
    ASSERT_TRUE(writeFileAtomic(dir / "docs/.unzip-Ab12Cd/ais/1/normal/1.txt", "ru").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "docs/.unzip-Ab12Cd/.replaced/1/normal/1.txt", "older").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "docs/save.db3", "kept").ok());
    clearStaleStaging(dir / "docs");
    EXPECT_EQ(namesIn(dir / "docs"), std::vector<std::string>{"save.db3"});

    auto unpacked = unpackFolderOnce(aisDef(dir));
    ASSERT_TRUE(unpacked.ok());
    EXPECT_EQ(unpacked.value(), UnpackOutcome::Unpacked);
    EXPECT_EQ(readFile(dir / "docs/ais/1/normal/1.txt").value(), "run");
    clearStaleStaging(dir / "missing");  // no folder: nothing to do
}

TEST(IoUnpackOnce, RefusesAnArchiveWithAMemberOutsideItsFolder) {
    iotest::TempDir dir;
    makeArchive(dir, dir / "ais.zip", {{"ais/1.txt", "run"}, {"save.db3", "not a run"}});
    EXPECT_FALSE(unpackFolderOnce(aisDef(dir)).ok());
    EXPECT_FALSE(fs::exists(dir / "docs/save.db3"));
    EXPECT_FALSE(fs::exists(dir / "docs/ais"));
}
