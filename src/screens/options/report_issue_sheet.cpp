/*
 * Collects an issue type and a description, sends them as a report and then shows a thank-you
 * page. submit() copies the form and the account details into an IssueReport, awaits the sender
 * and records the outcome in submitting_ and submitted_. refresh() turns these two flags into the
 * state of the controls and the visible page. A failed attempt leaves the form filled in for
 * another try, while a successful one is final for this sheet.
 */
#include "screens/options/report_issue_sheet.h"

#include "core/app_controller.h"
#include "services/auth_service.h"
#include "services/issue_report_sender.h"
#include "theme/app_theme.h"
#include "widgets/kit/bottom_sheet.h"
#include "widgets/kit/fitted_text_edit.h"
#include "widgets/kit/form_parts.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/text_style.h"
#include "widgets/kit/typed_changes.h"
#include "widgets/kit/wheel_guard.h"
#include "widgets/session_shown.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

ReportIssueSheet::ReportIssueSheet(AppController &controller, AuthService &auth, IssueReportSender *sender,
                                   QWidget *parent)
    : QWidget(parent)
    , controller_(&controller)
    , auth_(&auth)
    , sender_(sender)
{
    setObjectName(QStringLiteral("reportIssueSheet"));
    const ColorScheme &s = AppTheme::current().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(10);
    auto *title = new QHBoxLayout;
    auto *flag = new QLabel;
    flag->setPixmap(Icons::pixmap(QStringLiteral("flag"), 22, s.primary));
    title->addWidget(flag);
    title->addWidget(styledLabel(QStringLiteral("Report Issue"), TextStyle::titleLarge, QFont::Bold), 1);
    column->addLayout(title);

    // The order in which pages are added matters: refresh() selects them by index, 0 for the form
    // and 1 for the thanks.
    pages_ = new QStackedWidget;
    auto *form = new QWidget;
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->addWidget(styledLabel(QStringLiteral("Issue Type"), TextStyle::bodySmall, QFont::Medium));
    type_ = new QComboBox;
    guardWheel(type_);
    type_->setObjectName(QStringLiteral("issueType"));
    // The label chosen here goes into the report word for word, as submit() reads currentText()
    // and not an index.
    type_->addItems(issueTypeLabels());
    formColumn->addWidget(type_);
    formColumn->addWidget(styledLabel(QStringLiteral("Description"), TextStyle::bodySmall, QFont::Medium));
    description_ = new FittedTextEdit(4, 8);
    description_->setObjectName(QStringLiteral("issueDescription"));
    description_->setPlaceholderText(QStringLiteral("Describe the issue…"));
    formColumn->addWidget(description_);
    // Once sent, nothing is left to lose.
    new TypedChanges(this, QStringLiteral("the issue report"),
                     [this, typed = textChangedFrom({description_})] { return !submitted_ && typed(); });
    error_ = styledLabel(QString(), TextStyle::bodySmall, QFont::Normal, s.error);
    error_->setObjectName(QStringLiteral("issueError"));
    error_->setWordWrap(true);
    error_->hide();
    formColumn->addWidget(error_);
    submit_ = new BusyButton(QStringLiteral("Submit"));
    submit_->setObjectName(QStringLiteral("issueSubmit"));
    setButtonVariant(submit_, ButtonVariant::filled);
    submit_->setSpinnerColor(s.onPrimary);
    formColumn->addWidget(submit_);
    pages_->addWidget(form);

    auto *thanks = new QWidget;
    auto *thanksColumn = new QVBoxLayout(thanks);
    auto *check = new QLabel;
    check->setPixmap(Icons::pixmap(QStringLiteral("check_circle"), 64, s.primary));
    check->setAlignment(Qt::AlignCenter);
    thanksColumn->addWidget(check);
    QLabel *thanksText = styledLabel(QStringLiteral("Report submitted. Thanks!"), TextStyle::titleMedium, QFont::Medium);
    thanksText->setAlignment(Qt::AlignCenter);
    thanksColumn->addWidget(thanksText);
    done_ = makeButton(QStringLiteral("Done"), ButtonVariant::filled);
    done_->setObjectName(QStringLiteral("issueDone"));
    thanksColumn->addWidget(done_);
    pages_->addWidget(thanks);
    column->addWidget(pages_);

    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    // BottomSheet::of() can give null, in which case the click does nothing.
    connect(done_, &QPushButton::clicked, this, [this] {
        if (BottomSheet *sheet = BottomSheet::of(this))
            sheet->closeWith(QVariant(true));
    });
    refresh();
}

BottomSheet *ReportIssueSheet::open(QWidget *anyWidget, AppController &controller, AuthService &auth,
                                    IssueReportSender *sender)
{
    BottomSheetOptions options;
    options.scrollControlled = true;
    auto *sheet = new ReportIssueSheet(controller, auth, sender);
    keepWithAccount(sheet);
    return BottomSheet::open(anyWidget, sheet, options);
}

// Blank input is dropped without a message: a description of spaces and line breaks trims to an
// empty string and returns here. The two flags stop a second report while one is under way or
// after one was sent, also when submit() is called other than by the button.
QCoro::Task<void> ReportIssueSheet::submit()
{
    const QString description = description_->toPlainText().trimmed();
    if (description.isEmpty() || submitting_ || submitted_)
        co_return;
    QPointer<ReportIssueSheet> self(this);
    // Set before the co_await, because the event loop runs while the send is suspended and another
    // click could arrive then.
    submitting_ = true;
    error_->hide();
    refresh();
    // The report is filled completely before the wait, so it describes the moment of the click.
    // Without a controller the username is empty and the team unset; without the auth service the
    // account id is unset.
    IssueReport report;
    report.issueType = type_->currentText();
    report.description = description;
    report.username = controller_ ? controller_->username() : QString();
    report.accountId = auth_ ? auth_->userId() : std::nullopt;
    report.team = controller_ ? controller_->currentTeam() : std::nullopt;
    QPointer<IssueReportSender> sender = sender_;
    // An if, not a conditional expression: g++ 12 starts the awaited call whatever the condition.
    bool sent = false;
    // With no sender, sent stays false and the user gets the same error as after a failed send.
    if (sender)
        sent = co_await sender->send(report);
    // The sheet may have been closed and deleted during the send. The result is then dropped, as
    // there is no widget left to show it.
    if (!self)
        co_return;
    submitting_ = false;
    submitted_ = sent;
    // The description is not cleared on failure, and refresh() below unlocks the form, so the user
    // can press Submit again with the same text.
    if (!sent) {
        error_->setText(QStringLiteral("The report could not be sent. Check your connection and try again."));
        error_->show();
    }
    refresh();
}

// isVisibleTo(this) asks whether the label would show if the sheet did, so the text is also found
// while the sheet itself is not on screen. A hidden label gives an empty string, even if it still
// holds the text of an earlier failure.
QString ReportIssueSheet::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }

// Must run after either flag changes. While sending, the form page stays with its inputs locked,
// so what is seen matches what is being sent. After success submitting_ is false and submitted_
// true, which selects page 1; after a failure both are false, which unlocks page 0.
void ReportIssueSheet::refresh()
{
    submit_->setBusy(submitting_);
    submit_->setEnabled(!submitting_);
    type_->setEnabled(!submitting_);
    description_->setReadOnly(submitting_);
    pages_->setCurrentIndex(submitted_ ? 1 : 0);
}

} // namespace quorvel
