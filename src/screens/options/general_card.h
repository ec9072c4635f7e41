#pragma once

#include <QCoroTask>
#include "widgets/kit/card.h"
#include <QList>
#include <QPointer>

class QVBoxLayout;

class QLabel;

namespace quorvel {

class AppController;
class AppScope;
class GeoLocator;
class SettingsRow;
class TileLoader;

// The second card of the General section: display name, match time zone, location, precise
// location, and one switch per module of the manifest.
class GeneralCard : public Card {
    Q_OBJECT
public:
    GeneralCard(AppScope &scope, QWidget *parent = nullptr);
    void refresh();

    SettingsRow *displayNameRow() const { return displayName_; }
    SettingsRow *timeZoneRow() const { return timeZone_; }
    SettingsRow *locationRow() const { return location_; }
    SettingsRow *preciseRow() const { return precise_; }
    QList<SettingsRow *> moduleRows() const { return moduleRows_; }

    void editUsername();
    void showTimeZonePicker();
    QCoro::Task<void> editLocation();

private:
    void rebuildModules();
    void switchModule(SettingsRow *row, const QString &moduleId, bool on);

    AppScope &scope_;
    AppController &controller_;
    SettingsRow *displayName_ = nullptr;
    SettingsRow *timeZone_ = nullptr;
    SettingsRow *location_ = nullptr;
    SettingsRow *precise_ = nullptr;
    QVBoxLayout *modules_ = nullptr;
    QList<SettingsRow *> moduleRows_;
    QStringList shownModuleIds_;
    QLabel *modulesLocked_ = nullptr; // why the switches cannot move
};

// The device's offset from UTC now, in minutes.
int deviceUtcOffsetMinutes();

} // namespace quorvel
