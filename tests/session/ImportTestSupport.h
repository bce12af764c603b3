#pragma once
// Shared by the import tests: media files generated once per run and an
// event-loop pump that waits on state.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QTest>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include "session/ImportController.h"
#include "support/MediaFixtures.h"

namespace jx::test {

// Runs the event loop until `done` holds or 60 s pass; also samples the
// number of running import tasks.
inline bool pumpUntil(const std::function<bool()> &done, ImportController *importer = nullptr, int *maxRunning = nullptr) {
    return QTest::qWaitFor(
        [&] {
            if (importer && maxRunning)
                *maxRunning = std::max(*maxRunning, importer->runningWorkers());
            return done();
        },
        60000);
}

struct Fixtures {
    QString mp4;
    QString rotated;
    QString png;
    QString corrupt;
    QString text;
};

inline const Fixtures &fixtures() {
    static const Fixtures f = [] {
        Fixtures out;
        test::VideoFixtureOptions options;
        options.seconds = 3.0;
        options.width = 320;
        options.height = 240;
        const std::filesystem::path mp4 = test::makeVideoFixture("import-plain.mp4", options);
        options.seconds = 4.0;
        const std::filesystem::path upright = test::makeVideoFixture("import-upright.mp4", options);
        const std::filesystem::path rotated = upright.parent_path() / "import-rotated.mp4";
        // The encoder drops a rotate tag; a stream copy keeps it.
        test::runFfmpeg({"-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated.string()});
        const std::filesystem::path png = test::makeImageFixture("import-still.png", 64, 48);
        const std::filesystem::path corrupt = mp4.parent_path() / "import-corrupt.mp4";
        std::ofstream(corrupt, std::ios::binary) << std::string(4096, '\x5a');
        const std::filesystem::path text = mp4.parent_path() / "import-notes.txt";
        std::ofstream(text) << "not media";
        out.mp4 = QString::fromStdString(mp4.string());
        out.rotated = QString::fromStdString(rotated.string());
        out.png = QString::fromStdString(png.string());
        out.corrupt = QString::fromStdString(corrupt.string());
        out.text = QString::fromStdString(text.string());
        return out;
    }();
    return f;
}

} // namespace jx::test
