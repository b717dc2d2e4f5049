// Placeholder until the first real tests land.
#include <gtest/gtest.h>
#include "thesaurus.h"
TEST(Smoke, Links) { EXPECT_NE(ThesaurusGetString(0, 0), nullptr); }
