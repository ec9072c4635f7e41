/*
 * Opens match and pit reports in bottom sheets, and puts a question first when a stored report has
 * an older layout. The dialog's exit code becomes a VersionAction, which decides whether the
 * report is upgraded and stored, opened as it is, or not opened. These are coroutines that can
 * outlive the page that started them, so the context and the controller are held in QPointers and
 * checked again after each wait in the show functions. The session is taken before the question,
 * so the answer counts only for the member who was asked.
 */
#include "screens/scouting/report_sheets.h"

#include "base/exception_text.h"
#include "base/log.h"
#include "core/app_controller.h"
#include "platform/clock.h"
#include "screens/scouting/match_report_modal.h"
#include "screens/scouting/pit_report_modal.h"
#include "screens/scouting/report_sheet_parts.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/dialog_end.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/report_pieces.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Zero is also QDialog::Rejected, the result of Escape. The buttons' codes start at 10 to stay
// clear of it and of QDialog::Accepted, which is 1.
enum DialogCode { dismissedCode = 0, upgradeCode = 10, openAnywayCode = 11, cancelCode = 12 };

// Only builds the dialog; the caller opens it and reads the result. Each of the three buttons ends
// it through done() with its own code.
QDialog *versionDialog(QWidget *parent, qint64 version)
{
    const ColorScheme &scheme = AppTheme::current().scheme;
    // Parented to the top-level window, so the dialog covers the whole window and not just the
    // widget that asked. Without a parent it becomes a window of its own.
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("versionWarningDialog"));
    dialog->setWindowTitle(QStringLiteral("Outdated Report"));
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);

    auto *title = new QHBoxLayout;
    auto *icon = new QLabel(dialog);
    icon->setPixmap(Icons::pixmap(QStringLiteral("history"), 22, scheme.onErrorContainer));
    // The 22 px icon with 7 px of padding on each side gives 36 px, and a radius of 18 turns that
    // into a circle.
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 18px; padding: 7px;").arg(scheme.errorContainer.name()));
    title->addWidget(icon);
    title->addWidget(
        styledLabel(QStringLiteral("Outdated Report"), TextStyle::titleLarge, QFont::Bold, QColor(), dialog), 1);
    layout->addLayout(title);

    auto *chips = new QHBoxLayout;
    // The stretch here and the one after the last chip keep the pair centred: the report's
    // version, an arrow, the app's version.
    chips->addStretch(1);
    chips->addWidget(versionChip(QStringLiteral("Report"), version, false, dialog));
    auto *arrow = new QLabel(dialog);
    arrow->setPixmap(Icons::pixmap(QStringLiteral("arrow_forward"), 20, scheme.onSurfaceVariant));
    chips->addWidget(arrow);
    chips->addWidget(versionChip(QStringLiteral("App"), kCurrentReportVersion, true, dialog));
    chips->addStretch(1);
    layout->addLayout(chips);

    QLabel *text = styledLabel(
        QStringLiteral("This report uses an older format and may be missing fields or contain outdated data."),
        TextStyle::body, QFont::Normal, QColor(), dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *hint = new QFrame(dialog);
    hint->setObjectName(QStringLiteral("upgradeHint"));
    // The selector names this one frame. QLabel is a QFrame too, so a plain QFrame rule would also
    // style the labels inside.
    hint->setStyleSheet(QStringLiteral("QFrame#upgradeHint { background: %1; border-radius: 10px; }")
                            .arg(scheme.surfaceContainerHigh.name()));
    auto *hintRow = new QHBoxLayout(hint);
    auto *wand = new QLabel(hint);
    wand->setPixmap(Icons::pixmap(QStringLiteral("auto_fix_high"), 18, scheme.primary));
    hintRow->addWidget(wand, 0, Qt::AlignTop);
    QLabel *hintText = styledLabel(QStringLiteral("Auto-update fills in defaults for missing fields and removes any "
                                                  "fields that no longer exist."),
                                   TextStyle::bodySmall, QFont::Normal, scheme.onSurfaceVariant, hint);
    hintText->setWordWrap(true);
    hintRow->addWidget(hintText, 1);
    layout->addWidget(hint);

    QPushButton *upgrade = makeButton(QStringLiteral("Auto-Update"), ButtonVariant::filled, dialog);
    upgrade->setObjectName(QStringLiteral("autoUpdateButton"));
    upgrade->setIcon(Icons::icon(QStringLiteral("auto_fix_high"), scheme.onPrimary));
    layout->addWidget(upgrade);
    auto *others = new QHBoxLayout;
    others->addStretch(1);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::text, dialog);
    cancel->setObjectName(QStringLiteral("versionCancel"));
    QPushButton *anyway = makeButton(QStringLiteral("Open Anyway"), ButtonVariant::text, dialog);
    anyway->setObjectName(QStringLiteral("openAnywayButton"));
    others->addWidget(cancel);
    others->addWidget(anyway);
    others->addStretch(1);
    layout->addLayout(others);
    QObject::connect(upgrade, &QPushButton::clicked, dialog, [dialog] { dialog->done(upgradeCode); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(cancelCode); });
    QObject::connect(anyway, &QPushButton::clicked, dialog, [dialog] { dialog->done(openAnywayCode); });
    return dialog;
}

void openSheet(QWidget *context, QWidget *content) { BottomSheet::open(context, content, reportSheetOptions()); }

// Stores the upgraded copy; false, with the failure shown, when the store refused it.
template<typename Report, typename Update>
QCoro::Task<bool> storeUpgrade(QPointer<QWidget> context, QPointer<AppController> controller, SessionWork session,
                               Report upgraded, Update update, QString failurePrefix)
{
    // The controller is not checked here: the callers check it just before, with no wait in
    // between. `update` is the AppController method that stores this kind of report, which lets
    // match and pit reports share the code.
    try {
        co_await (controller->*update)(session, upgraded); // not in the list: nothing stored, the copy still opens
        co_return true;
    } catch (...) {
        const QString error = exceptionText(std::current_exception(), QStringLiteral("unknown error"));
        qCWarning(lcApp).noquote() << "[ReportSheets] storing the upgraded report failed:" << error;
        // The page may have gone during the store; the failure is then only logged.
        if (context)
            showSaveFailure(context, failurePrefix + error);
        co_return false;
    }
}

} // namespace

BottomSheetOptions reportSheetOptions()
{
    BottomSheetOptions options;
    options.fullHeight = true;
    options.scrollControlled = true;
    // Closing is left to the sheet's own close control, which asks before unsaved edits are
    // dropped.
    options.dismissible = false;
    options.showDragHandle = false;
    return options;
}

QCoro::Task<std::optional<VersionAction>> showVersionWarningDialog(QPointer<QWidget> parent, qint64 reportVersion)
{
    // Guarded because the dialog is a child of the window and is deleted with it, which can happen
    // during the wait below.
    QPointer<QDialog> dialog = versionDialog(parent, reportVersion);
    // open() returns at once, unlike exec(), so no nested event loop runs while the question is
    // up.
    dialog->open();
    const int code = co_await untilDialogEnds(dialog.data());
    // Ending a QDialog only hides it, so it must be deleted here or it would stay with the window
    // until that closes.
    if (dialog)
        dialog->deleteLater();
    switch (code) {
    case upgradeCode: co_return VersionAction::upgrade;
    case openAnywayCode: co_return VersionAction::openAnyway;
    case cancelCode: co_return VersionAction::cancel;
    // Any other code, such as the 0 from Escape, means that no button was chosen.
    default: co_return std::nullopt;
    }
}

QCoro::Task<void> showMatchReportSheet(QPointer<QWidget> context, ScoutingReport report,
                                       QPointer<AppController> controller)
{
    if (!context || !controller)
        co_return;
    if (report.isOutdated()) {
        // The report is the session's held as the member opened it, through the question.
        const SessionWork session = controller->sessionWork();
        const std::optional<VersionAction> action = co_await showVersionWarningDialog(context, report.reportVersion);
        // The question can stay up for long, so everything is checked again, including that the
        // session is still the current one. A dismissed dialog gives no action, which is not
        // cancel, so the report then opens unchanged, as with "Open Anyway".
        if (!context || !controller || action == VersionAction::cancel || !session.current())
            co_return;
        if (action == VersionAction::upgrade) {
            const ScoutingReport upgraded = report.upgraded();
            const bool stored =
                co_await storeUpgrade(context, controller, session, upgraded, &AppController::updateScoutingReport,
                                      QStringLiteral("Failed to save report: "));
            // After a failed store the sheet stays closed, and storeUpgrade has already shown the
            // reason.
            if (!stored || !context || !controller)
                co_return;
            // From here on the sheet shows the upgraded copy, the same one that was handed to the
            // store.
            report = upgraded;
        }
    }
    // The modal takes the controller by reference; the checks above hold here because nothing is
    // awaited after them. The false marks a stored report, where showNewMatchReportSheet passes
    // true.
    openSheet(context, new MatchReportModal(report, *controller, false));
}

// Takes the same path as showMatchReportSheet, with the pit report's own update method, failure
// text and modal.
QCoro::Task<void> showPitReportSheet(QPointer<QWidget> context, PitScoutingReport report,
                                     QPointer<AppController> controller)
{
    if (!context || !controller)
        co_return;
    if (report.isOutdated()) {
        // Taken before the dialog opens; taken after it, the session could already be another
        // member's.
        const SessionWork session = controller->sessionWork();
        const std::optional<VersionAction> action = co_await showVersionWarningDialog(context, report.reportVersion);
        if (!context || !controller || action == VersionAction::cancel || !session.current())
            co_return;
        if (action == VersionAction::upgrade) {
            const PitScoutingReport upgraded = report.upgraded();
            const bool stored =
                co_await storeUpgrade(context, controller, session, upgraded, &AppController::updatePitReport,
                                      QStringLiteral("Failed to save pit report: "));
            if (!stored || !context || !controller)
                co_return;
            report = upgraded;
        }
    }
    openSheet(context, new PitReportModal(report, *controller));
}

// Nothing is awaited here, so the function runs to its end in one go and a single check of the
// pointers is enough.
QCoro::Task<void> showNewMatchReportSheet(QPointer<QWidget> context, QPointer<AppController> controller,
                                          QString alliance, QString matchNumber, QString teamNumber,
                                          std::function<void(const ScoutingReport &)> onSaved)
{
    if (!context || !controller)
        co_return;
    ScoutingReport report;
    // The id is made on the device, so the report has one before it is stored anywhere.
    report.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Without a current team the id stays empty and the sheet still opens.
    report.teamId = controller->currentTeam() ? controller->currentTeam()->id : QString();
    report.teamNumber = teamNumber;
    report.matchNumber = matchNumber;
    report.alliance = alliance;
    report.eventCode = controller->selectedEventCode();
    report.scoutId = controller->userId();
    report.scoutName = controller->username();
    // This is the time the blank form is opened, read from the app's Clock.
    report.timestamp = Clock::instance().now();
    openSheet(context, new MatchReportModal(report, *controller, true, std::move(onSaved)));
}

} // namespace quorvel
