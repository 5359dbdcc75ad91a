// Zip: real archives unpack, crafted and broken ones are refused and leave no file behind.
#include "engine/store/zip.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include "engine/core/main_queue.hpp"
#include "engine/store/files.hpp"
#include "tests/engine_io/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace engine::store;

namespace {

// Writes an archive whose entry names are taken as given, as a crafted archive would hold them.
void craftArchive(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    // Uses libzip directly because zipFiles refuses climbing names and so could not build these
    // archives.
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        // libzip reads the buffer only in zip_close, so each entry needs a copy that lasts until
        // then. The final 1 passed to zip_source_buffer makes libzip free it, which is why it
        // comes from malloc. The extra byte avoids a zero-size allocation for empty data.
        char* copy = static_cast<char*>(std::malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(za, copy, data.size(), 1);
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0) << name;
    }
    // The archive reaches the disk only here.
    ASSERT_EQ(zip_close(za), 0);
}

// Everything below `folder`, as relative names, so a test can say "nothing was written".
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> names;
    // A missing folder counts as empty, so a refusal that never created the destination passes
    // too.
    if (!fs::exists(folder)) return names;
    for (auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// An empty member list means the whole archive. Limits and the folder restriction keep their
// defaults unless a test sets them on the result.
UnzipDef def(fs::path archive, fs::path destination, std::vector<std::string> members = {}) {
    UnzipDef d;
    d.archive = std::move(archive);
    d.destination = std::move(destination);
    d.members = std::move(members);
    return d;
}

// Both arguments are references because the callback fills them while this function drains the
// queue. Waiting for the jobs first means the loop has only to deliver a completion, not to wait
// for the work.
ZipEvent waitForEvent(bool& done, ZipEvent& event) {
    engine::store::waitForZipJobs();
    while (!done) engine::MainQueue::instance().drain();
    return event;
}

}  // namespace

TEST(IoZip, ZipThenUnpackWholeArchiveKeepsFolders) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "src" / "ais" / "1" / "normal" / "1.txt", "run one").ok());
    ASSERT_TRUE(writeFileAtomic(dir / "src" / "top.txt", std::string(100000, 'q')).ok());
    ASSERT_TRUE(zipFiles({dir / "ais.zip", dir / "src", {"ais/1/normal/1.txt", "top.txt"}}).ok());

    auto files = unzip(def(dir / "ais.zip", dir / "docs"));
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(files.value(), (std::vector<std::string>{"ais/1/normal/1.txt", "top.txt"}));
    EXPECT_EQ(readFile(dir / "docs" / "ais" / "1" / "normal" / "1.txt").value(), "run one");
    EXPECT_EQ(readFile(dir / "docs" / "top.txt").value(), std::string(100000, 'q'));
    // Unpacking creates the parent folders of each member, while the returned list above names
    // files only.
    EXPECT_EQ(tree(dir / "docs"),
              (std::vector<std::string>{"ais", "ais/1", "ais/1/normal", "ais/1/normal/1.txt", "top.txt"}));
    // Unpacking again over earlier files replaces them.
    ASSERT_TRUE(writeFileAtomic(dir / "docs" / "top.txt", "old").ok());
    ASSERT_TRUE(unzip(def(dir / "ais.zip", dir / "docs")).ok());
    EXPECT_EQ(readFile(dir / "docs" / "top.txt").value().size(), 100000u);
}

TEST(IoZip, UnpacksOnlyTheNamedMember) {
    iotest::TempDir dir;
    craftArchive(dir / "pkg.zip", {{"c.txt", "{\"a\":1}"}, {"other.txt", "no"}});
    auto files = unzip(def(dir / "pkg.zip", dir / "docs", {"c.txt"}));
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(tree(dir / "docs"), std::vector<std::string>{"c.txt"});
    // Asking for a member the archive lacks is an error that names it. The fresh destination shows
    // that nothing was written on the way.
    auto missing = unzip(def(dir / "pkg.zip", dir / "docs2", {"absent.txt"}));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("absent.txt"), std::string::npos);
    EXPECT_TRUE(tree(dir / "docs2").empty());
}

TEST(IoZip, RefusesCraftedNamesWithoutWritingAnything) {
    const std::vector<std::string> crafted = {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt",
                                              "a\\..\\evil.txt"};
    for (const auto& name : crafted) {
        iotest::TempDir dir;
        // The good member comes first, so code that checked each name just before writing it would
        // leave fine.txt behind.
        craftArchive(dir / "bad.zip", {{"fine.txt", "fine"}, {name, "evil"}});
        auto r = unzip(def(dir / "bad.zip", dir / "docs"));
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_NE(r.error().message.find("refused"), std::string::npos) << r.error().message;
        EXPECT_TRUE(tree(dir / "docs").empty()) << name;
        // "../evil.txt" and "a/../../evil.txt", taken from "docs", would both land here.
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
}

TEST(IoZip, AFolderArchiveRefusesAnyMemberOutsideItsFolder) {
    // "ais.zip" unpacks into "ais/" only: a member beside the save files, or one that climbs out, takes
    // the whole archive down and writes nothing.
    const std::vector<std::string> outside = {
        "0-levelTimes.db3",        "aisle/1.txt",       "../ais/1.txt", "/ais/1.txt",
        "ais/../0-levelTimes.db3", "ais/1/../../x.txt", "x/ais/1.txt"};
    // "aisle/1.txt" shares the letters "ais" but not the folder, so comparing a bare prefix is not
    // enough. "ais/../0-levelTimes.db3" does begin with "ais/" and still ends up beside it.
    for (const auto& name : outside) {
        iotest::TempDir dir;
        craftArchive(dir / "ais.zip", {{"ais/1/normalRed/1.txt", "run"}, {name, "evil"}});
        UnzipDef d = def(dir / "ais.zip", dir / "docs");
        d.folder = "ais";
        auto r = unzip(d);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_NE(r.error().message.find("refused"), std::string::npos) << r.error().message;
        EXPECT_TRUE(tree(dir / "docs").empty()) << name;
    }
    // The counterpart: with the same restriction, an archive wholly under "ais/" unpacks, and the
    // returned names keep that prefix.
    iotest::TempDir dir;
    craftArchive(dir / "ais.zip", {{"ais/1/normalRed/1.txt", "run"}, {"ais/2/mirror/6.txt", "run"}});
    UnzipDef d = def(dir / "ais.zip", dir / "docs");
    d.folder = "ais";
    auto r = unzip(d);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value(), (std::vector<std::string>{"ais/1/normalRed/1.txt", "ais/2/mirror/6.txt"}));
}

TEST(IoZip, RefusesMembersOverTheLimit) {
    iotest::TempDir dir;
    craftArchive(dir / "big.zip", {{"small.txt", "x"}, {"big.txt", std::string(5000, 'b')}});
    UnzipDef big = def(dir / "big.zip", dir / "docs");
    // big.txt has 5000 bytes, over 4096. small.txt fits and comes first, yet it must not remain
    // either.
    big.maxMemberBytes = 4096;
    auto r = unzip(big);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("big.txt"), std::string::npos);
    EXPECT_TRUE(tree(dir / "docs").empty());

    big.maxMemberBytes = 10000;
    // Now each member is within 10000 bytes, but together they hold 5001, so it is the total limit
    // that refuses.
    big.maxTotalBytes = 4000;
    EXPECT_FALSE(unzip(big).ok());
}

TEST(IoZip, RefusesBrokenArchivesAndLeavesNoPartialFile) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "junk.zip", "this is not a zip archive at all").ok());
    auto junk = unzip(def(dir / "junk.zip", dir / "docs"));
    ASSERT_FALSE(junk.ok());
    EXPECT_NE(junk.error().message.find("junk.zip"), std::string::npos);

    // A member whose compressed data is damaged fails its checksum part way through.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\n";
    craftArchive(dir / "crc.zip", {{"a.txt", "fine"}, {"b.txt", text}});
    std::string bytes = readFile(dir / "crc.zip").value();
    // The first match is the name in the member's local header, directly ahead of its data. The 5
    // skips the name and 2000 goes on into the data.
    std::size_t at = bytes.find("b.txt") + 5 + 2000;  // inside b.txt's compressed data
    // XOR with a non-zero value is certain to change each of the 16 bytes.
    for (int i = 0; i < 16; ++i) bytes[at + i] = static_cast<char>(bytes[at + i] ^ 0x5a);
    ASSERT_TRUE(writeFileAtomic(dir / "crc.zip", bytes).ok());
    auto crc = unzip(def(dir / "crc.zip", dir / "docs"));
    ASSERT_FALSE(crc.ok());
    // a.txt is intact and comes before the damaged member, so an empty folder shows that a late
    // failure withholds earlier members as well.
    EXPECT_TRUE(tree(dir / "docs").empty());

    EXPECT_FALSE(unzip(def(dir / "none.zip", dir / "docs")).ok());
}

TEST(IoZip, CreateRefusesMissingFilesAndClimbingNames) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "src" / "a.txt", "a").ok());
    EXPECT_FALSE(zipFiles({dir / "out.zip", dir / "src", {"missing.txt"}}).ok());
    EXPECT_FALSE(zipFiles({dir / "out.zip", dir / "src", {"../a.txt"}}).ok());
    // An empty file list is an error, not a request for an empty archive.
    EXPECT_FALSE(zipFiles({dir / "out.zip", dir / "src", {}}).ok());
    // Checked after all three refusals, so none of them may leave an archive behind.
    EXPECT_FALSE(fs::exists(dir / "out.zip"));
}

TEST(IoZipAsync, CompletionArrivesThroughTheMainQueue) {
    iotest::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "src" / "c.txt", "challenge").ok());
    bool zipped = false;
    ZipEvent zipEvent;
    zipFilesAsync({dir / "c.zip", dir / "src", {"c.txt"}},
                  [&](const ZipEvent& e) { zipped = true, zipEvent = e; });
    // The unpack below reads c.zip, so the zip job has to be complete before going on.
    EXPECT_FALSE(waitForEvent(zipped, zipEvent).isError) << zipEvent.errorMessage;

    bool unzipped = false;
    ZipEvent unzipEvent;
    // The callback sets the flag and then the event in one go during a drain, so the waiting loop
    // cannot see the flag without the event.
    unzipAsync(def(dir / "c.zip", dir / "docs", {"c.txt"}),
               [&](const ZipEvent& e) { unzipped = true, unzipEvent = e; });
    auto e = waitForEvent(unzipped, unzipEvent);
    EXPECT_FALSE(e.isError);
    EXPECT_EQ(e.files, std::vector<std::string>{"c.txt"});
    EXPECT_EQ(readFile(dir / "docs" / "c.txt").value(), "challenge");

    bool failed = false;
    ZipEvent failEvent;
    // Failure arrives through the same callback as success, with isError set and the archive's
    // name in the message; without that call waitForEvent would not return.
    unzipAsync(def(dir / "missing.zip", dir / "docs"),
               [&](const ZipEvent& ev) { failed = true, failEvent = ev; });
    auto f = waitForEvent(failed, failEvent);
    EXPECT_TRUE(f.isError);
    EXPECT_NE(f.errorMessage.find("missing.zip"), std::string::npos);
}
