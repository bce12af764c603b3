#pragma once
// The speech-recognition model files: which are on disk and where. Models
// live in "<data root>/models/whisper". This build carries no speech engine
// and no download source, so downloads end at once with a clear refusal.

#include <QObject>
#include <QString>

namespace jx {

class WhisperModelManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool tinyAvailable READ tinyAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(bool baseAvailable READ baseAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(bool mediumAvailable READ mediumAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(bool turboAvailable READ turboAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(int tinyProgress READ zeroProgress NOTIFY availabilityChanged)
    Q_PROPERTY(int baseProgress READ zeroProgress NOTIFY availabilityChanged)
    Q_PROPERTY(int mediumProgress READ zeroProgress NOTIFY availabilityChanged)
    Q_PROPERTY(int turboProgress READ zeroProgress NOTIFY availabilityChanged)

public:
    enum Model { Tiny = 0, Base = 1, Medium = 2, Turbo = 3 };
    Q_ENUM(Model)

    explicit WhisperModelManager(QObject *parent = nullptr);

    static QString modelsDir();
    // "Tiny", "Base", "Medium", "Turbo"; "Base" for any other number.
    static QString modelName(int model);

    Q_INVOKABLE bool isModelAvailable(int model) const;
    // Empty when the model file is absent.
    Q_INVOKABLE QString availableModelPath(int model) const;
    Q_INVOKABLE void startDownload(int model);
    Q_INVOKABLE void cancelDownload(int model);

    bool tinyAvailable() const { return isModelAvailable(Tiny); }
    bool baseAvailable() const { return isModelAvailable(Base); }
    bool mediumAvailable() const { return isModelAvailable(Medium); }
    bool turboAvailable() const { return isModelAvailable(Turbo); }
    int zeroProgress() const { return 0; }

Q_SIGNALS:
    void availabilityChanged();
    void downloadFinished(int model, bool ok, const QString &error);
};

} // namespace jx
