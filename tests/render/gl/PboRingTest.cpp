// The pixel-pack ring on a real context: what each frame's read delivers, and
// that no frame comes out twice or goes missing.

#include <gtest/gtest.h>

#include <vector>

#include "render/PboRing.h"
#include "render/gl/GlTestContext.h"
#include "support/LogCapture.h"

namespace {

class PboRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.valid()) << "no OpenGL 3.3 core context";
        gl.makeCanvas(4, 2);
    }
    // Fills the canvas with one grey level and issues it as frame index.
    bool issueGrey(jx::PboRing &ring, uint8_t level, int64_t index) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
        glClearColor(level / 255.0f, level / 255.0f, level / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return ring.issue(GL_RGBA, GL_UNSIGNED_BYTE, 4, 2, 1, index);
    }
    jx::test::GlTestContext gl;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(32, 0);
};

TEST_F(PboRingTest, ConsumeDeliversThePreviousIssueOnceAndDrainTheLast) {
    jx::PboRing ring;
    ASSERT_TRUE(ring.init(32));
    ASSERT_TRUE(issueGrey(ring, 10, 0));
    EXPECT_FALSE(ring.canConsume());  // the first frame is still on its way
    ASSERT_TRUE(issueGrey(ring, 20, 1));
    ASSERT_TRUE(ring.canConsume());
    int64_t index = -1;
    ASSERT_TRUE(ring.consume(bytes.data(), 4, 2, 4, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bytes[0], 10);
    // A second consume without an issue would hand frame 0 out again.
    EXPECT_FALSE(ring.consume(bytes.data(), 4, 2, 4, &index));
    ASSERT_TRUE(ring.hasPending());
    EXPECT_EQ(ring.pendingIndex(), 1);
    ASSERT_TRUE(ring.drain(bytes.data(), 4, 2, 4, &index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(bytes[0], 20);
    EXPECT_FALSE(ring.hasPending());
    ring.shutdown();
}

TEST_F(PboRingTest, RefusedIssueKeepsTheRingAsItWas) {
    jx::PboRing ring;
    ASSERT_TRUE(ring.init(32));
    ASSERT_TRUE(issueGrey(ring, 30, 0));
    const int head = ring.head();
    {
        jx::test::LogCapture log;
        // Four times the bytes of a buffer: OpenGL refuses the read.
        glBindFramebuffer(GL_FRAMEBUFFER, gl.canvasFbo());
        EXPECT_FALSE(ring.issue(GL_RGBA, GL_FLOAT, 4, 2, 1, 1));
        EXPECT_TRUE(log.contains("PboRing::issue: glReadPixels GL error 0x"));
    }
    EXPECT_EQ(ring.head(), head);
    EXPECT_EQ(ring.issuedCount(), 1);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // the caller's alignment is back
    int64_t index = -1;
    ASSERT_TRUE(ring.drain(bytes.data(), 4, 2, 4, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(bytes[0], 30);
    ring.shutdown();
}

TEST_F(PboRingTest, StaleErrorOfAnEarlierCallDoesNotFailTheIssue) {
    jx::PboRing ring;
    ASSERT_TRUE(ring.init(32));
    glBindTexture(GL_TEXTURE_2D, 0xFFFFFFu);  // GL_INVALID_OPERATION left pending
    EXPECT_TRUE(issueGrey(ring, 40, 0));
    ring.shutdown();
}

TEST_F(PboRingTest, IssueNeverOverwritesAReadNobodyTook) {
    jx::PboRing ring;
    ASSERT_TRUE(ring.init(32));
    ASSERT_TRUE(issueGrey(ring, 50, 0));
    ASSERT_TRUE(issueGrey(ring, 60, 1));
    jx::test::LogCapture log;
    EXPECT_FALSE(issueGrey(ring, 70, 2));
    EXPECT_TRUE(log.contains("still holds frame 0"));
    ring.shutdown();
}

TEST_F(PboRingTest, InitAndTeardownRules) {
    jx::test::LogCapture log;
    {
        jx::PboRing ring;
        EXPECT_FALSE(ring.init(0));
        EXPECT_FALSE(ring.init(-1));
        EXPECT_EQ(log.count("PboRing::init: bad sizeBytes="), 2);
        EXPECT_FALSE(ring.isReady());
        ASSERT_TRUE(ring.init(32));
        ASSERT_TRUE(ring.init(64));
        EXPECT_EQ(log.count("PboRing::init called twice; shutting down first"), 1);
        EXPECT_EQ(ring.sizeBytes(), 64);
        ring.shutdown();
    }
    EXPECT_FALSE(log.contains("PboRing destroyed without explicit shutdown"));
    {
        jx::PboRing ring;
        ASSERT_TRUE(ring.init(32));
    }
    EXPECT_TRUE(log.contains("leaking 2 PBOs"));
}

} // namespace
