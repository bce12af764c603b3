// The source window a matte file covers, read from the name the store gives it.

#include <gtest/gtest.h>

#include "core/cutout/MatteWindow.h"

namespace {

TEST(MatteWindow, ReadsTheLastTwoNumbersOfTheStemAndRefusesAnythingElse) {
    struct Case {
        const char *path;
        bool ok;
        int64_t start, end;
    };
    for (const Case &c : {Case{"/m/ab12_cd_500000_2500000.mp4", true, 500000, 2500000},
                          Case{"key_0_1000000.mov", true, 0, 1000000},
                          Case{"/m/key_-5_10.mp4", true, -5, 10},
                          Case{"/m/key_12.mp4", false, 0, 0},
                          Case{"/m/key_12_x7.mp4", false, 0, 0},
                          Case{"/m/key_12_7x.mp4", false, 0, 0},
                          Case{"/m/key__.mp4", false, 0, 0},
                          Case{"/m/key_1_99999999999999999999.mp4", false, 0, 0},
                          Case{"", false, 0, 0}}) {
        int64_t start = -1, end = -1;
        EXPECT_EQ(jx::core::cutout::parseMatteWindow(c.path, &start, &end), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(start, c.start) << c.path;
            EXPECT_EQ(end, c.end) << c.path;
        } else {
            EXPECT_EQ(start, -1) << c.path << ": outputs untouched";
        }
    }
}

} // namespace
