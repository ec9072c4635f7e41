#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace quorvel {

class AppController;
class AuthService;
class BottomSheet;
class BusyButton;
class IssueReportSender;

// The report-issue sheet: a type, a description and Submit; the thank-you view once the host
// has taken the report. A refused or failed send keeps the form as it was, with an error line.
class ReportIssueSheet : public QWidget {
    Q_OBJECT
public:
    ReportIssueSheet(AppController &controller, AuthService &auth, IssueReportSender *sender,
                     QWidget *parent = nullptr);

    static BottomSheet *open(QWidget *anyWidget, AppController &controller, AuthService &auth,
                             IssueReportSender *sender);

    QCoro::Task<void> submit();

    bool isSubmitting() const { return submitting_; }
    bool isSubmitted() const { return submitted_; }
    QString errorText() const;
    QComboBox *typeBox() const { return type_; }
    QPlainTextEdit *descriptionField() const { return description_; }
    BusyButton *submitButton() const { return submit_; }
    QPushButton *doneButton() const { return done_; }

private:
    void refresh();

    QPointer<AppController> controller_;
    QPointer<AuthService> auth_;
    QPointer<IssueReportSender> sender_;
    bool submitting_ = false;
    bool submitted_ = false;
    QStackedWidget *pages_ = nullptr;
    QComboBox *type_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QLabel *error_ = nullptr;
    BusyButton *submit_ = nullptr;
    QPushButton *done_ = nullptr;
};

} // namespace quorvel
