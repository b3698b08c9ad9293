/*
 * Checks how output names are derived and where the path buffers end. Names are rewritten in local
 * buffers, some sized to the byte, while the last test goes through the global path. Each limit is
 * tried from both sides, the longest text that fits and one character more.
 */
#include "common/image_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OutputName, ReplacesFromTheLastDotOfTheWholePath) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // In "/my.pics/photo" the only dot is in the folder, so just "/my" is kept.
  const Case cases[] = {
      {"/pics/photo.jpg", "/pics/photo_new.bmp"},
      {"/pics/photo", "/pics/photo_new.bmp"},
      {"/my.pics/photo", "/my_new.bmp"},
      {"a.bmp", "a_new.bmp"},
      {"photo_new.bmp", "photo_new_new.bmp"},
      {"archive.tar.gz", "archive.tar_new.bmp"},
      {"", "_new.bmp"},
  };
  for (const Case& c : cases) {
    char path[64];
    std::snprintf(path, sizeof(path), "%s", c.path);
    EXPECT_TRUE(MakeOutputName(path, sizeof(path)));
    EXPECT_STREQ(path, c.expected) << "from " << c.path;
  }
}

TEST(OutputName, LeavesThePathAsItWasWhenTheNameWouldNotFit) {
  char exact[sizeof("ab_new.bmp")] = "ab.c";
  EXPECT_TRUE(MakeOutputName(exact, sizeof(exact)));
  EXPECT_STREQ(exact, "ab_new.bmp");

  // The buffer has 11 bytes, but keeping "abc" needs 3 + 9 = 12.
  char tight[sizeof("abc_new.bmp") - 1] = "abc.d";
  EXPECT_FALSE(MakeOutputName(tight, sizeof(tight)));
  EXPECT_STREQ(tight, "abc.d");
}

TEST(ImagePath, RefusesAnArgumentThatDoesNotFit) {
  EXPECT_TRUE(SetImagePath("/pics/photo.jpg"));
  EXPECT_STREQ(g_szImagePath, "/pics/photo.jpg");

  // 4095 characters and the terminator fill the buffer exactly.
  const std::string longest(IMAGE_PATH_CAPACITY - 1, 'x');
  EXPECT_TRUE(SetImagePath(longest.c_str()));
  EXPECT_EQ(g_szImagePath, longest);

  const std::string tooLong(IMAGE_PATH_CAPACITY, 'x');
  EXPECT_FALSE(SetImagePath(tooLong.c_str()));
  // The earlier long path must be gone too, not left in use after the refusal.
  EXPECT_STREQ(g_szImagePath, "");
}

}  // namespace
