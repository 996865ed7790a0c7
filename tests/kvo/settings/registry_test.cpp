/*
 * Checks that the dialog enlargement value is copied from sc_povecava into PovecavaDialogov only
 * when the latter is absent. This is tested in memory and through a file-backed registry that must
 * keep its values between instances.
 */
#include "kvo/settings/registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kvo {
namespace {

namespace fs = std::filesystem;

TEST(RegistryTest, DialogEnlargementIsCarriedOverOnceFromTheWindowValue) {
    MemoryRegistry fresh;
    migrateDialogEnlargement(fresh);
    // With neither key set, the migration writes nothing.
    EXPECT_FALSE(fresh.readInt("PovecavaDialogov"));

    MemoryRegistry old;
    old.writeInt("sc_povecava", 130);
    migrateDialogEnlargement(old);
    EXPECT_EQ(old.readInt("PovecavaDialogov"), 130);
    // The source key stays in place after the copy.
    EXPECT_EQ(old.readInt("sc_povecava"), 130);

    // A dialog value of its own is never overwritten by the window's.
    MemoryRegistry both;
    both.writeInt("sc_povecava", 150);
    both.writeInt("PovecavaDialogov", 110);
    migrateDialogEnlargement(both);
    EXPECT_EQ(both.readInt("PovecavaDialogov"), 110);
}

TEST(RegistryTest, FileRegistryKeepsValuesAndMigratesAcrossInstances) {
    const fs::path dir = fs::temp_directory_path() / "kvo-registry-test";
    fs::remove_all(dir);
    const fs::path file = dir / "sub" / "registry.ini";
    {
        // Created inside a scope, so this instance is gone before the file is opened again. The
        // folder sub does not exist yet, so the value can only persist if writing creates it.
        FileRegistry registry(file);
        EXPECT_FALSE(registry.readInt("sc_povecava"));
        registry.writeInt("sc_povecava", 120);
    }
    FileRegistry again(file);
    migrateDialogEnlargement(again);
    // A third, fresh instance reads the file, so the migrated value must have reached disk and not
    // only the instance that migrated it.
    EXPECT_EQ(FileRegistry(file).readInt("PovecavaDialogov"), 120);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kvo
