// Another program holding a file open the way other xBase programs do on Windows: reading and
// writing shared, but without letting others delete or rename the file.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../temp_dir.h"
#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/io/windows/system_path.h"

namespace xbase {
namespace {

// Each test starts with T.DBF holding four bytes and a raw Windows handle on it. The handle shares
// reading and writing but not deletion, and plays the part of another program.
class ForeignHolder : public ::testing::Test {
  protected:
    void SetUp() override {
        FileSystem::native().create(dir_ / "T.DBF", OpenMode::ReadWrite)->writeAt(0, "data", 4);
        // FILE_SHARE_DELETE is left out, so while this handle is open, Windows refuses deletes and
        // renames of the file.
        handle_ = ::CreateFileW(systemPath(dir_ / "T.DBF").c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { letGo(); }
    // letGo can run twice, from the helper thread and then from TearDown. Resetting handle_ makes
    // the second call do nothing.
    void letGo() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Closes the foreign handle after a moment, from another thread.
    std::thread letGoSoon() {
        return std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            letGo();
        });
    }

    testing::TempDir dir_{"foreign-holder"};
    FileSystem& fs_ = FileSystem::native();
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST_F(ForeignHolder, SharesTheFileWithOurOpensButNotExclusiveUse) {
    auto ours = fs_.open(dir_ / "t.dbf", OpenMode::ReadWrite);
    char bytes[4];
    EXPECT_EQ(ours->readAt(0, bytes, 4), 4u);
    ours.reset();
    // Exclusive use is refused while the foreign handle is open, even after our own handle has
    // closed.
    EXPECT_THROW(fs_.open(dir_ / "t.dbf", OpenMode::Exclusive), Error);
}

TEST_F(ForeignHolder, RemoveWaitsForItThenReportsTheFileInUse) {
    try {
        // No closer runs yet, so this remove must fail, with a message saying another program
        // holds the file.
        fs_.remove(dir_ / "t.dbf");
        FAIL() << "removed a file another program holds";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(fs_.find(dir_ / "T.DBF").has_value());
    std::thread closer = letGoSoon();
    // This remove succeeds because the foreign handle closes about 100 ms after it starts.
    fs_.remove(dir_ / "t.dbf");
    closer.join();
    EXPECT_FALSE(fs_.find(dir_ / "T.DBF").has_value());
}

TEST_F(ForeignHolder, RenameWaitsForItThenReportsTheFileInUse) {
    fs_.create(dir_ / "NEW.DBF", OpenMode::ReadWrite);
    // As the file renamed and as the file replaced.
    EXPECT_THROW(fs_.rename(dir_ / "T.DBF", dir_ / "OTHER.DBF"), Error);
    EXPECT_THROW(fs_.rename(dir_ / "NEW.DBF", dir_ / "T.DBF"), Error);
    std::thread closer = letGoSoon();
    fs_.rename(dir_ / "NEW.DBF", dir_ / "T.DBF");
    closer.join();
    // T.DBF now has the contents of NEW.DBF, which was created empty.
    EXPECT_EQ(fs_.open(dir_ / "T.DBF", OpenMode::ReadOnly)->size(), 0u);
}

}  // namespace
}  // namespace xbase
