#pragma once
// Progress of the current multi-file import batch, for the modal import
// progress card. Batches are begun by the import paths with the number of
// files they accepted; each item is then reported by a key (the timeline
// item's uuid, or a library import's own key) when its first stage is done,
// when it failed or vanished, and when its thumbnails are ready. Any key
// reported while a batch is active counts toward it.
//
// GUI thread only.

#include <functional>
#include <string>
#include <unordered_set>

#include <QObject>
#include <QString>

namespace jx {

class EditorSession;

class ImportProgressTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY changed)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool cancelling READ cancelling NOTIFY changed)

public:
    // The values a batch start reads from the preferences and debug options.
    struct BatchOptions {
        bool includeThumbnails = false;
        bool includeProxy = false;
        bool filesCopied = true; // backupUsedMaterials
    };
    using OptionsSource = std::function<BatchOptions()>;

    explicit ImportProgressTracker(EditorSession *session);

    // Replaces where batch starts read their options (tests); the default
    // reads the session's preferences and the process-wide debug options.
    void setOptionsSource(OptionsSource source) { optionsSource_ = std::move(source); }

    bool active() const { return active_; }
    int totalCount() const { return totalCount_; }
    int doneCount() const { return doneCount_; }
    int failedCount() const { return failedCount_; }
    bool cancelling() const { return cancelling_; }
    double fraction() const;

    // Starts a batch of `count` items, or adds them to the running one.
    void beginBatch(int count);
    void markDone(const QString &key);
    void markFailed(const QString &key);
    void markThumbnailReady(const QString &key);

    // Cancels the running batch: the import controller stops the tasks that
    // have not started, and the card closes at once.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    bool isItemComplete(const std::string &key) const;
    void checkFinished();
    void clearSets();

    EditorSession *session_ = nullptr; // not owned
    OptionsSource optionsSource_;
    bool active_ = false;
    int totalCount_ = 0;
    int doneCount_ = 0;
    int failedCount_ = 0;
    bool cancelling_ = false;
    bool includeThumbnails_ = false;
    bool includeProxy_ = false;
    double importWeight_ = 0.3;
    double thumbnailWeight_ = 0.7;
    std::unordered_set<std::string> pending_;
    std::unordered_set<std::string> imported_;
    std::unordered_set<std::string> thumbnailReady_;
    std::unordered_set<std::string> failed_;
};

} // namespace jx
