#pragma once
// The queuing of an import task whose body returns its final answer; shared
// by the video, photo and music imports of the controller.

#include "session/ImportController.h"

namespace jx {

template <typename Result>
void ImportController::enqueueAnsweringTask(std::function<Result()> body,
                                            void (ImportController::*apply)(const Result &), QString Result::*key,
                                            const char *what) {
    const std::string taskProject = projectKey();
    QPointer<ImportController> guard(this);
    enqueueWorker([body = std::move(body), apply, key, what, taskProject, guard] {
        const Result result = body();
        postToController(guard, [result, apply, key, what, taskProject](ImportController *self) {
            if (!self->dropForeignAnswer(result.*key, taskProject, what))
                (self->*apply)(result);
            self->workerFinished();
        });
    });
}

} // namespace jx
