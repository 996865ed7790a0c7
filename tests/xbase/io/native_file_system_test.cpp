// The machine's file system on what differs between platforms and what the books need of it:
// names with Č, Š and Ž, paths beyond 260 characters, a file opened by several handles at once,
// exclusive use refused with a message that says why, and files renamed or removed while open.
// Where the platforms differ by design, native_rules.h says how.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "native_rules.h"
#include "temp_dir.h"
#include "xbase/error.h"
#include "xbase/file.h"
#include "xbase/io/utf8_path.h"

namespace xbase {
namespace {

class NativeFileSystem : public ::testing::Test {
  protected:
    std::filesystem::path at(const std::string& utf8) const {
        return dir_.path() / pathFromUtf8(utf8);
    }
    std::string read(File& file) {
        std::string bytes(static_cast<std::size_t>(file.size()), '\0');
        bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
        return bytes;
    }
    void put(const std::string& name, const std::string& bytes) {
        auto file = fs_.create(at(name), OpenMode::ReadWrite);
        file->writeAt(0, bytes.data(), bytes.size());
    }

    testing::TempDir dir_{"native-fs"};
    FileSystem& fs_ = FileSystem::native();
};

void expectMessage(const std::function<void()>& call, const std::string& part) {
    try {
        call();
        ADD_FAILURE() << "no error; expected one saying: " << part;
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

TEST_F(NativeFileSystem, NamesWithCaronLettersAreFoundInAnyCaseAndReportedAsUtf8) {
    std::filesystem::create_directory(at("Podjetje Čž"));
    const std::string name = "Podjetje Čž/Računi ŠŽ.dbf";
    put(name, "ČŠŽ");
    auto file = fs_.open(at("PODJETJE čŽ/RAČUNI šž.DBF"), OpenMode::ReadOnly);
    EXPECT_EQ(file->path(), utf8Of(at(name)));  // the names as they are on disk
    EXPECT_EQ(read(*file), "ČŠŽ");
    file.reset();
    EXPECT_EQ(fs_.list(at("podjetje čž")), std::vector<std::string>{"Računi ŠŽ.dbf"});

    fs_.rename(at(name), at("Podjetje Čž/Šifre.dbf"));
    EXPECT_EQ(fs_.find(at("podjetje čž/ŠIFRE.DBF")), at("Podjetje Čž/Šifre.dbf"));
    fs_.remove(at("PODJETJE ČŽ/šifre.dbf"));
    EXPECT_TRUE(fs_.list(at("Podjetje Čž")).empty());
    expectMessage([&] { fs_.open(at("Podjetje Čž/Žaga.dbf"), OpenMode::ReadOnly); },
                  "Podjetje Čž/Žaga.dbf: file not found");
}

TEST_F(NativeFileSystem, PathsLongerThan260CharactersWork) {
    // One folder of 150 characters keeps the folder itself creatable by any means; the file
    // names take the path beyond 260.
    const std::string folder(150, 'f');
    std::filesystem::create_directory(at(folder));
    const std::string first = folder + "/" + std::string(120, 'a') + ".dbf";
    const std::string second = folder + "/" + std::string(120, 'b') + ".dbf";
    ASSERT_GT(at(first).native().size(), 260u);

    put(first, "long");
    std::string upper = first;
    for (std::size_t i = folder.size() + 1; i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    EXPECT_EQ(fs_.find(at(upper)), at(first));
    fs_.rename(at(first), at(second));
    EXPECT_EQ(fs_.list(at(folder)), std::vector<std::string>{std::string(120, 'b') + ".dbf"});
    auto file = fs_.open(at(second), OpenMode::ReadWrite);
    file->writeAt(4, "er", 2);
    ASSERT_TRUE(file->tryLock(0x7FFFFFFE, 1, true));
    EXPECT_EQ(read(*file), "longer");
    file.reset();
    fs_.remove(at(second));
    EXPECT_FALSE(fs_.find(at(second)).has_value());
}

TEST_F(NativeFileSystem, SharedHandlesOfOneFileSeeEachOthersChanges) {
    auto writer = fs_.create(at("t.dbf"), OpenMode::ReadWrite);
    auto other = fs_.open(at("T.DBF"), OpenMode::ReadWrite);
    auto reader = fs_.open(at("t.dbf"), OpenMode::ReadOnly);
    writer->writeAt(0, "abcdef", 6);
    EXPECT_EQ(read(*other), "abcdef");
    other->writeAt(1, "X", 1);
    other->truncate(4);
    EXPECT_EQ(read(*reader), "aXcd");
    EXPECT_EQ(writer->size(), 4u);
    EXPECT_THROW(reader->tryLock(0x7FFFFFFE, 1, true), Error);  // exclusive needs writing
}

TEST_F(NativeFileSystem, RefusedOpensSayWhoHoldsTheFile) {
    const std::string inUse = "cannot open exclusively: the file is in use by another user";
    const std::string exclusive = "cannot open: the file is in exclusive use by another user";
    struct Case {
        OpenMode held;
        OpenMode asked;
        const std::string& message;
    };
    const Case cases[] = {
        {OpenMode::ReadWrite, OpenMode::Exclusive, inUse},
        {OpenMode::ReadOnly, OpenMode::Exclusive, inUse},
        {OpenMode::Exclusive, OpenMode::Exclusive, inUse},
        {OpenMode::Exclusive, OpenMode::ReadWrite, exclusive},
        {OpenMode::Exclusive, OpenMode::ReadOnly, exclusive},
    };
    put("t.dbf", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.held) * 10 + static_cast<int>(c.asked));
        auto holder = fs_.open(at("t.dbf"), c.held);
        expectMessage([&] { fs_.open(at("t.dbf"), c.asked); }, "t.dbf: " + c.message);
        // Never emptied while somebody has it open.
        expectMessage([&] { fs_.create(at("T.DBF"), c.held); }, "t.dbf: ");
        EXPECT_EQ(read(*holder), "data");
    }
}

// The journal's way with its own files: created under a temporary name, locked, renamed into
// place while held, later removed.
TEST_F(NativeFileSystem, AHolderRenamesAndRemovesItsOwnOpenFile) {
    const std::uint64_t owner = std::uint64_t{1} << 40;
    auto file = fs_.create(at("t.dbf-1.kvj.new"), OpenMode::ReadWrite);
    ASSERT_TRUE(file->tryLock(owner, 1, true));
    file->writeAt(0, "abc", 3);
    fs_.rename(at("t.dbf-1.kvj.new"), at("t.dbf-1.kvj"));
    EXPECT_FALSE(fs_.find(at("t.dbf-1.kvj.new")).has_value());
    file->writeAt(3, "d", 1);
    {
        auto other = fs_.open(at("T.DBF-1.KVJ"), OpenMode::ReadWrite);
        EXPECT_EQ(read(*other), "abcd");
        EXPECT_FALSE(other->tryLock(owner, 1, true));
    }

    fs_.remove(at("t.dbf-1.kvj"));
    EXPECT_EQ(read(*file), "abcd");  // the holder keeps its file
    EXPECT_EQ(fs_.find(at("t.dbf-1.kvj")).has_value(), testing::removedNameStaysWhileOpen());
    file.reset();
    EXPECT_FALSE(fs_.find(at("t.dbf-1.kvj")).has_value());
    put("t.dbf-1.kvj", "new");
}

// A settings file replaced by a new version while another handle reads the old one.
TEST_F(NativeFileSystem, RenameOverAFileAnotherHandleHolds) {
    put("kvo.ini", "old");
    put("kvo.ini.tmp", "new");
    auto reader = fs_.open(at("kvo.ini"), OpenMode::ReadOnly);
    if (testing::renameReplacesOpenFiles()) {
        fs_.rename(at("kvo.ini.tmp"), at("kvo.ini"));
        EXPECT_EQ(read(*reader), "old");
    } else {
        expectMessage([&] { fs_.rename(at("kvo.ini.tmp"), at("kvo.ini")); },
                      "cannot rename to " + utf8Of(at("kvo.ini")) +
                          ": the file or the one it replaces is in use by another program");
        EXPECT_EQ(read(*fs_.open(at("kvo.ini.tmp"), OpenMode::ReadOnly)), "new");
        // A reader that lets go while the rename waits lets it through.
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            reader.reset();
        });
        fs_.rename(at("kvo.ini.tmp"), at("kvo.ini"));
        letGo.join();
    }
    EXPECT_FALSE(fs_.find(at("kvo.ini.tmp")).has_value());
    EXPECT_EQ(read(*fs_.open(at("kvo.ini"), OpenMode::ReadOnly)), "new");
}

}  // namespace
}  // namespace xbase
