#pragma once
// The queuing of an import task whose body returns its final answer; shared
// by the video, photo and music imports of the controller.

#include <optional>

#include "session/ImportController.h"
#include "utils/WorkerThread.h"

namespace jx {

template <typename Result>
void ImportController::enqueueAnsweringTask(std::function<Result()> body,
                                            void (ImportController::*apply)(const Result &), QString Result::*key,
                                            const char *what) {
    const std::string taskProject = projectKey();
    QPointer<ImportController> guard(this);
    enqueueWorker([body = std::move(body), apply, key, what, taskProject, guard] {
        std::optional<Result> answer;
        if (runGuarded(what, [&] { answer.emplace(body()); })) {
            // The body's own failures come back as answers; this one only
            // frees the worker slot for the next import.
            postToController(guard, [](ImportController *self) { self->workerFinished(); });
            return;
        }
        const Result result = std::move(*answer);
        postToController(guard, [result, apply, key, what, taskProject](ImportController *self) {
            if (!self->dropForeignAnswer(result.*key, taskProject, what))
                (self->*apply)(result);
            self->workerFinished();
        });
    });
}

} // namespace jx
