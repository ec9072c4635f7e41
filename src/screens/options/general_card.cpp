/*
 * Shows the member's general settings as rows and, below them, one switch for each module in the
 * engine's manifest. refresh() pulls all values from the controller, while clicks and switches
 * push changes to it, some directly and some after a dialog, a sheet or a picker page has
 * answered. The fixed rows are built once in the constructor; the module rows are rebuilt only
 * when the list of module ids changes. The questions do not block, so their answers arrive later
 * and are checked against a controller or a card that may be gone by then. The texts stay blank
 * until the first refresh().
 */
#include "screens/options/general_card.h"

#include "app/app_scope.h"
#include "core/app_controller.h"
#include "logic/module_switches.h"
#include "logic/time_zones.h"
#include "modules/module_engine.h"
#include "screens/options/location_picker_page.h"
#include "screens/options/settings_parts.h"
#include "screens/options/time_zone_sheet.h"
#include "theme/app_theme.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/snack_bar.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// Qt gives the offset in seconds, and it is the one in force now, daylight saving included. A
// device at UTC+5:30 gives 19800 / 60 = 330, one at UTC-3:30 gives -210.
int deviceUtcOffsetMinutes() { return QDateTime::currentDateTime().offsetFromUtc() / 60; }

GeneralCard::GeneralCard(AppScope &scope, QWidget *parent)
    : Card(parent)
    , scope_(scope)
    , controller_(scope.controller())
{
    QVBoxLayout *column = body();
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    displayName_ = new SettingsRow(QStringLiteral("person"), QStringLiteral("Display Name"));
    displayName_->setObjectName(QStringLiteral("displayNameRow"));
    displayName_->setClickable(true);
    auto *edit = new QLabel;
    edit->setPixmap(Icons::pixmap(QStringLiteral("edit"), 16, AppTheme::current().scheme.onSurfaceVariant));
    displayName_->setTrailing(edit);
    connect(displayName_, &SettingsRow::clicked, this, [this] { editUsername(); });
    column->addWidget(displayName_);
    column->addWidget(indentedDivider());

    timeZone_ = new SettingsRow(QStringLiteral("schedule"), QStringLiteral("Match Time Zone"));
    timeZone_->setObjectName(QStringLiteral("timeZoneRow"));
    timeZone_->setClickable(true);
    timeZone_->setChevron(true);
    connect(timeZone_, &SettingsRow::clicked, this, &GeneralCard::showTimeZonePicker);
    column->addWidget(timeZone_);
    column->addWidget(indentedDivider());

    location_ = new SettingsRow(QStringLiteral("place"), QStringLiteral("Selected Location"));
    location_->setObjectName(QStringLiteral("locationRow"));
    location_->setClickable(true);
    location_->setChevron(true);
    // The returned task is dropped here: a QCoro task starts at once and runs on without its
    // handle.
    connect(location_, &SettingsRow::clicked, this, [this] { editLocation(); });
    column->addWidget(location_);
    column->addWidget(indentedDivider());

    precise_ = new SettingsRow(QStringLiteral("gps_fixed"), QStringLiteral("Precise Location"),
                               QStringLiteral("Use GPS for exact coordinates"));
    precise_->setObjectName(QStringLiteral("preciseLocationRow"));
    precise_->addSwitch();
    connect(precise_, &SettingsRow::toggled, this, [this](bool on) { controller_.setUsePreciseLocation(on); });
    column->addWidget(precise_);

    // The module rows have a holder and layout of their own, so rebuildModules() can empty it
    // without touching the fixed rows, and the rows stay above the hint that follows.
    auto *moduleHolder = new QWidget;
    modules_ = new QVBoxLayout(moduleHolder);
    modules_->setContentsMargins(0, 0, 0, 0);
    modules_->setSpacing(0);
    column->addWidget(moduleHolder);
    modulesLocked_ = styledLabel(QStringLiteral("Your role in the team can't turn modules on or off."),
                                 TextStyle::bodySmall, QFont::Normal, AppTheme::current().scheme.onSurfaceVariant);
    modulesLocked_->setObjectName(QStringLiteral("modulesLocked"));
    modulesLocked_->setWordWrap(true);
    // Under the switch rows' titles: past their margin, icon and spacing.
    modulesLocked_->setContentsMargins(16 + 24 + 16, 0, 16, 10);
    // Hidden until rebuildModules() knows both the manifest and the member's permission.
    modulesLocked_->hide();
    column->addWidget(modulesLocked_);
}

void GeneralCard::refresh()
{
    displayName_->setSubtitle(controller_.username().isEmpty() ? QStringLiteral("Not set") : controller_.username());
    timeZone_->setSubtitle(storedTimeZoneLabel(controller_.timeZoneOffset()));
    // A location that was never set and one stored as empty text both read "Not set".
    const std::optional<QString> &location = controller_.locationName();
    location_->setSubtitle(location && !location->isEmpty() ? *location : QStringLiteral("Not set"));
    precise_->toggle()->setChecked(controller_.usePreciseLocation());
    rebuildModules();
}

// Works in two steps: the rows are recreated only if the ids or their order changed, then every
// switch gets its state and permission on each call. Keeping the rows otherwise also keeps a row
// alive while its own signal is being handled, should that lead back to refresh().
void GeneralCard::rebuildModules()
{
    const QList<ModuleEntry> manifest = controller_.moduleEngine().manifest();
    QStringList ids;
    for (const ModuleEntry &entry : manifest)
        ids.append(entry.id);
    if (ids != shownModuleIds_) {
        shownModuleIds_ = ids;
        // Cleared before the widgets are deleted, so the list does not keep pointers to rows that
        // are gone.
        moduleRows_.clear();
        // takeAt() hands over the layout item, and deleting the item does not delete its widget,
        // so both are deleted here. It returns null once the layout is empty, which ends the loop.
        while (QLayoutItem *item = modules_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The divider belongs to the module rows: without modules no line is left under the last
        // fixed row.
        if (!manifest.isEmpty())
            modules_->addWidget(indentedDivider());
        for (const ModuleEntry &entry : manifest) {
            auto *row = new SettingsRow(QStringLiteral("extension"), moduleName(entry.id),
                                        entry.type + QStringLiteral(" · v") + entry.version);
            row->setObjectName(QStringLiteral("moduleRow_") + entry.id);
            row->addSwitch();
            // The handler needs a copy of the id, as entry refers into a manifest that is local to
            // this call. The row pointer can be captured as it is, because the row is the sender
            // and the connection ends with it.
            const QString id = entry.id;
            connect(row, &SettingsRow::toggled, this, [this, id, row](bool on) { switchModule(row, id, on); });
            modules_->addWidget(row);
            moduleRows_.append(row);
        }
    }
    const QStringList enabled = controller_.enabledModules();
    const bool mayEdit = controller_.hasPermission(QStringLiteral("edit_modules"));
    // Row i belongs to manifest entry i, because the rows are added in manifest order and a new
    // order counts as a change: ids "a, b" turning into "b, a" rebuild the rows. The second bound
    // keeps the index inside both lists.
    for (qsizetype i = 0; i < manifest.size() && i < moduleRows_.size(); ++i) {
        moduleRows_.at(i)->toggle()->setChecked(isModuleEnabled(manifest.at(i), enabled));
        moduleRows_.at(i)->toggle()->setEnabled(mayEdit);
    }
    // A switch that cannot move says why, under the switches.
    modulesLocked_->setVisible(!manifest.isEmpty() && !mayEdit);
}

// Runs after the switch has already moved, so refusing a change means moving it back. Only
// switching off is checked: with two modules on, the first can be turned off, and the attempt on
// the remaining one is undone with a message and never reaches setModuleEnabled().
void GeneralCard::switchModule(SettingsRow *row, const QString &moduleId, bool on)
{
    if (!on && controller_.isLastEnabledModule(moduleId)) {
        // An empty list would read as the defaults and turn them all back on: this one stays.
        row->toggle()->setChecked(true);
        SnackBarHost::ensure(this)->show(QStringLiteral("At least one module stays on."));
        return;
    }
    controller_.setModuleEnabled(controller_.sessionWork(), moduleId, on);
}

void GeneralCard::editUsername()
{
    auto *dialog = new GuardedDialog(window());
    // open() below returns at once, so the dialog outlives this function and has to delete itself
    // when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("displayNameDialog"));
    dialog->setWindowTitle(QStringLiteral("Display Name"));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(styledLabel(QStringLiteral("Display Name"), TextStyle::titleLarge, QFont::Bold));
    column->addWidget(styledLabel(QStringLiteral("Name"), TextStyle::bodySmall));
    auto *field = new QLineEdit(controller_.username());
    field->setObjectName(QStringLiteral("displayNameField"));
    field->setPlaceholderText(QStringLiteral("Your name"));
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text);
    cancel->setObjectName(QStringLiteral("displayNameCancel"));
    QPushButton *save = makeButton(QStringLiteral("Save"), ButtonVariant::filled);
    save->setObjectName(QStringLiteral("displayNameSave"));
    // As the default button, Save also answers the Enter key in the name field.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // The two buttons end differently: Save accepts the dialog, and only the accepted signal
    // writes the name, so leaving through Cancel does not change it.
    connect(cancel, &QPushButton::clicked, dialog, &GuardedDialog::cancel);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    guardTypedText(dialog, QStringLiteral("the new display name"));
    QPointer<AppController> controller(&controller_);
    // The field is a child of the dialog, whose deletion on close is deferred, so it can still be
    // read here. The controller is held by a guarded pointer because the answer comes later.
    // Typing "  Ann " stores "Ann".
    connect(dialog, &QDialog::accepted, this, [controller, field] {
        // Blanks only keep the name as it was.
        const QString name = field->text().trimmed();
        if (controller && !name.isEmpty())
            controller->setUsername(name);
    });
    dialog->open();
    field->setFocus();
    // The old name is selected, so typing replaces it at once.
    field->selectAll();
}

void GeneralCard::showTimeZonePicker()
{
    const int device = deviceUtcOffsetMinutes();
    QPointer<AppController> controller(&controller_);
    // The sheet answers through a callback that holds only a guarded controller and not the card.
    // An offset without a value is passed on unchanged, so the setter must accept it as an answer
    // too.
    TimeZoneSheet::open(this, controller_.timeZoneOffset(), deviceTimeZoneLabel(device),
                        [controller](std::optional<int> offset) {
                            if (controller)
                                controller->setTimeZoneOffset(offset);
                        });
}

QCoro::Task<void> GeneralCard::editLocation()
{
    // The card can be destroyed while the picker is open. After the co_await, self is tested
    // before any member is used, since this may no longer be valid.
    QPointer<GeneralCard> self(this);
    const AppServices &services = scope_.services();
    // The services are read before the coroutine suspends and are not used after it. No chosen
    // point means there is nothing to store, and the old location stays.
    const std::optional<GeoPoint> chosen = co_await LocationPickerPage::pick(this, services.geoLocator, services.tiles);
    if (!self || !chosen)
        co_return;
    // What is stored is the text made from the point, which is also what refresh() shows in the
    // row.
    controller_.setLocationName(locationLabel(*chosen));
}

} // namespace quorvel
