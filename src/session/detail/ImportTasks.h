#pragma once
// The queuing of an import task whose body returns its final answer; shared
// by the video, photo and music imports of the controller.

#include "session/ImportController.h"
#include "utils/WorkerThread.h"

namespace jx {

template <typename Result>
void ImportController::enqueueAnsweringTask(std::function<Result()> body,
                                            void (ImportController::*apply)(const Result &), QString Result::*key,
                                            QString keyValue, const char *what) {
    const std::string taskProject = projectKey();
    QPointer<ImportController> guard(this);
    enqueueWorker([body = std::move(body), apply, key, keyValue, what, taskProject, guard] {
        Result result;
        if (runGuarded(what, [&] { result = body(); })) {
            result = Result{};
            result.*key = keyValue; // ok stays false
        }
        postToController(guard, [result, apply, key, what, taskProject](ImportController *self) {
            if (!self->dropForeignAnswer(result.*key, taskProject, what))
                (self->*apply)(result);
            self->workerFinished();
        });
    });
}

} // namespace jx
