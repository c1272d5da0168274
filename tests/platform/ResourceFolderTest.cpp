#include "platform/ResourceFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel {
namespace {

TEST(ResourceFolder, TheBuildTreeUsesTheSourceTreesResources) {
  // Tests run from the build tree, where no share/vantrel-log stands beside the executable.
  const auto folder = resourceFolder();
  EXPECT_EQ(folder.filename(), "resources");
  EXPECT_TRUE(std::filesystem::is_directory(folder.parent_path() / "core" / "definitions"));
  EXPECT_EQ(resourceFile("atlas.json"), folder / "atlas.json");
}

}  // namespace
}  // namespace vantrel
