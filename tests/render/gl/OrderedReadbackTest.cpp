// The ordered read-back keeps every frame exactly once and in order, also
// when its pixel-pack ring fails in the middle of a stream.

#include <gtest/gtest.h>

#include <vector>

#include "render/OrderedReadback.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

class OrderedReadbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(4, 4);
    }
    void drawFrame(int n) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
        const float level = float(20 + 30 * n) / 255.0f;
        glClearColor(level, level, level, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void expectFrame(int64_t got, int line) {
        order.push_back(got);
        if (got != broken) {
            EXPECT_EQ(out[0], 20 + 30 * got) << "frame " << got << " (line " << line << ")";
        }
    }
    jx::test::GlTestContext gl;
    std::vector<uint8_t> out;
    std::vector<int64_t> order;
    int64_t broken = -1;  // the frame read while the framebuffer was unreadable
};

TEST_F(OrderedReadbackTest, RingFailureMidStreamKeepsEveryFrameInOrder) {
    jx::OrderedReadback reader("test");
    ASSERT_TRUE(reader.configure({{gl.canvasFbo(), GL_RGBA, 4, 4, 4}}, true));
    jx::test::LogCapture log;
    for (int i = 0; i < 6; ++i) {
        drawFrame(i);
        if (i == 3) {
            // An unreadable framebuffer makes the ring's read fail.
            glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            broken = 3;
        }
        int64_t got = -2;
        ASSERT_EQ(reader.read(out, i, &got), 0);
        if (i == 3) {
            glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl.canvasTexture(), 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            EXPECT_FALSE(reader.ringsEngaged());
        }
        if (got >= 0) expectFrame(got, __LINE__);
    }
    int64_t got = -2;
    ASSERT_EQ(reader.drain(out, &got), 0);
    if (got >= 0) expectFrame(got, __LINE__);
    EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(log.contains("test: PBO issue failed; disabling PBO for the rest of this run"));
    reader.shutdown();
}

TEST_F(OrderedReadbackTest, ReadNowLeavesTheStreamAlone) {
    jx::OrderedReadback reader("test");
    ASSERT_TRUE(reader.configure({{gl.canvasFbo(), GL_RGBA, 4, 4, 4}}, true));
    drawFrame(0);
    int64_t got = -2;
    ASSERT_EQ(reader.read(out, 0, &got), 0);
    EXPECT_EQ(got, -1);
    drawFrame(5);
    reader.readNow(out);  // a still in between, e.g. a thumbnail
    EXPECT_EQ(out[0], 170);
    ASSERT_EQ(reader.drain(out, &got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(out[0], 20);
    reader.shutdown();
}

} // namespace
