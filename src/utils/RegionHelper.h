#pragma once
// Whether the user's region setting is mainland China (a QML singleton).

#include <QObject>
#include <string>

namespace jx {

class RegionHelper : public QObject {
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_CLASSINFO("QML.Singleton", "true")

public:
    explicit RegionHelper(QObject *parent = nullptr);
    ~RegionHelper() override;

    // The locale environment's territory decides; without one, the system
    // locale's territory.
    Q_INVOKABLE bool isChinaRegion();

    // The decision for a known environment territory (empty: none).
    static bool isChinaRegionFor(const std::string &environmentTerritory);
};

} // namespace jx
