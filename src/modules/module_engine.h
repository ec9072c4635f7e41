#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/session_work.h"

namespace quorvel {

class SyncService;

// One entry of the module manifest.
struct ModuleEntry {
    QString id;
    QString type;
    QString version = QStringLiteral("1.0.0");
    qint64 schemaVersion = 1;
    bool enabled = true;
    QStringList dependencies;
    std::optional<QString> definitionUrl;

    static ModuleEntry fromJson(const QJsonObject &json); // throws JsonReadError on a wrong kind
    QJsonObject toJson() const;
    bool operator==(const ModuleEntry &) const = default;
};

// Whether a module is on: the team's list decides when it is not empty, else the entry's default.
bool isModuleEnabled(const ModuleEntry &entry, const QStringList &enabledModules);

// Holds the module manifest: the shipped one first, then the server's when it has one.
class ModuleEngine : public QObject {
    Q_OBJECT
public:
    explicit ModuleEngine(SyncService &sync, QObject *parent = nullptr);

    // The shipped manifest, then the server's when it answers within the start-up network bound.
    // Under the session of the start that asks (none: no token).
    QCoro::Task<void> loadManifest(SessionWork session);
    QList<ModuleEntry> manifest() const { return entries_; }

    // Replaces every entry with those of the document's "modules"; throws JsonReadError and
    // leaves the entries as they were.
    void parseManifest(const QJsonObject &document);

    static constexpr const char *defaultAssetPath = ":/assets/modules/modules_manifest.json";
    // Where the shipped manifest is read from (tests point it elsewhere).
    void setAssetPath(const QString &path) { assetPath_ = path; }

private:
    void loadAsset();

    QPointer<SyncService> sync_;
    QList<ModuleEntry> entries_;
    QString assetPath_ = QString::fromLatin1(defaultAssetPath);
};

} // namespace quorvel
