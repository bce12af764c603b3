#include "session/ImportProgressTracker.h"

#include "session/EntryGuard.h"

#include <spdlog/spdlog.h>

#include "session/SessionPreferences.h"
#include "session/EditorSession.h"
#include "session/ImportController.h"

namespace jx {

namespace {
// When files are copied the copy dominates the first stage; referenced in
// place, the first stage is only a probe and thumbnails are the real work.
constexpr double kCopiedImportWeight = 0.3;
constexpr double kCopiedThumbnailWeight = 0.7;
constexpr double kReferencedImportWeight = 0.05;
constexpr double kReferencedThumbnailWeight = 0.95;
// Share of the bar that proxy encoding takes when it is part of the batch.
constexpr double kItemShareWithProxies = 0.6;
constexpr double kProxyShare = 0.4;
} // namespace

ImportProgressTracker::ImportProgressTracker(EditorSession *session) : session_(session) {
    optionsSource_ = [this] {
        BatchOptions options;
        if (session_ && session_->preferences())
            options.filesCopied = session_->preferences()->backupUsedMaterials();
        return options;
    };
    if (session_) {
        connect(session_, &EditorSession::proxyStatusChanged, this, [this] {
            if (active_ && includeProxy_)
                checkFinished();
        });
    }
}

void ImportProgressTracker::clearSets() {
    pending_.clear();
    imported_.clear();
    thumbnailReady_.clear();
    failed_.clear();
}

void ImportProgressTracker::beginBatch(int count) {
    if (!active_) {
        const BatchOptions options = optionsSource_ ? optionsSource_() : BatchOptions{};
        includeThumbnails_ = options.includeThumbnails;
        includeProxy_ = options.includeProxy;
        importWeight_ = options.filesCopied ? kCopiedImportWeight : kReferencedImportWeight;
        thumbnailWeight_ = options.filesCopied ? kCopiedThumbnailWeight : kReferencedThumbnailWeight;
        active_ = true;
        totalCount_ = 0;
        doneCount_ = 0;
        failedCount_ = 0;
        cancelling_ = false;
        clearSets();
    }
    totalCount_ += count;
    SPDLOG_INFO("ImportProgressTracker::beginBatch: totalCount={} includeThumbnails={} includeProxy={}", totalCount_,
                includeThumbnails_, includeProxy_);
    Q_EMIT changed();
}

bool ImportProgressTracker::isItemComplete(const std::string &key) const {
    if (!imported_.count(key))
        return false;
    return !includeThumbnails_ || thumbnailReady_.count(key) > 0;
}

void ImportProgressTracker::markDone(const QString &key) {
    if (!active_)
        return;
    const std::string k = key.toStdString();
    const bool wasImported = imported_.count(k) > 0;
    pending_.insert(k);
    imported_.insert(k);
    if (!wasImported && isItemComplete(k)) {
        pending_.erase(k);
        ++doneCount_;
    }
    checkFinished();
}

void ImportProgressTracker::markFailed(const QString &key) {
    if (!active_)
        return;
    const std::string k = key.toStdString();
    if (!imported_.count(k) && !failed_.count(k)) {
        failed_.insert(k);
        pending_.erase(k);
        ++failedCount_;
    }
    checkFinished();
}

void ImportProgressTracker::markThumbnailReady(const QString &key) {
    const std::string k = key.toStdString();
    thumbnailReady_.insert(k);
    if (!active_ || !includeThumbnails_ || !pending_.count(k) || !isItemComplete(k))
        return;
    pending_.erase(k);
    ++doneCount_;
    checkFinished();
}

void ImportProgressTracker::checkFinished() {
    const bool itemsFinished = totalCount_ > 0 && doneCount_ + failedCount_ >= totalCount_;
    bool proxiesFinished = true;
    if (includeProxy_ && session_) {
        const int total = session_->proxyTotalCount();
        proxiesFinished = total == 0 || session_->proxyReadyCount() + session_->proxyFailedCount() >= total;
    }
    if (itemsFinished && proxiesFinished)
        active_ = false;
    Q_EMIT changed();
}

double ImportProgressTracker::fraction() const {
    if (totalCount_ <= 0)
        return 0.0;
    if (!includeThumbnails_ && !includeProxy_)
        return static_cast<double>(doneCount_) / totalCount_;
    const double w = importWeight_ + thumbnailWeight_;
    double partial = 0.0;
    for (const std::string &key : pending_) {
        if (imported_.count(key))
            partial += importWeight_;
        if (thumbnailReady_.count(key))
            partial += thumbnailWeight_;
    }
    const double itemFraction = (partial + (doneCount_ + failedCount_) * w) / (totalCount_ * w);
    if (!includeProxy_)
        return itemFraction;
    double proxyFraction = 0.0;
    if (session_ && session_->proxyTotalCount() > 0)
        proxyFraction = (session_->proxyInflightPercent() / 100.0 + session_->proxyReadyCount() +
                         session_->proxyFailedCount()) /
                        session_->proxyTotalCount();
    return kItemShareWithProxies * itemFraction + kProxyShare * proxyFraction;
}

void ImportProgressTracker::cancel() try {
    if (!active_)
        return;
    SPDLOG_INFO("ImportProgressTracker::cancel: totalCount={} doneCount={} failedCount={}", totalCount_, doneCount_,
                failedCount_);
    if (session_ && session_->importer())
        session_->importer()->cancelCurrentBatch();
    active_ = false;
    clearSets();
    Q_EMIT changed();
} catch (...) {
    reportEntryFailure("ImportProgressTracker::cancel");
}

} // namespace jx
