#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace quorvel {

class BusyButton;

// The header row of a report sheet: close, the bold title, then the mode's actions.
struct SheetHeader {
    QHBoxLayout *row = nullptr;
    QToolButton *close = nullptr;
    QWidget *viewActions = nullptr; // holds the icon buttons of view mode
    QWidget *editActions = nullptr; // "Cancel" and "Save"
    QPushButton *cancel = nullptr;
    BusyButton *save = nullptr;
};
SheetHeader sheetHeader(const QString &title, QWidget *parent);
QToolButton *headerIconButton(const QString &iconName, const QString &toolTip, const QString &name, QWidget *parent);
class AppController;
class SessionWork;
// Deletes a report without waiting, under the session the member asked in; a failure is logged
// (the outbox keeps what the server missed).
void deleteInBackground(AppController *controller, const SessionWork &session, QString id);
// A scroll area for a sheet's body.
QWidget *sheetScroll(QWidget *content, QWidget *parent);
// "Refused by server: <reason>" on the error colour, for a report the server turned down.
QLabel *refusedMarker(const QString &reason, QWidget *parent);
// The failure text of a save; the sheet stays open.
void showSaveFailure(QWidget *anyWidget, const QString &text);

} // namespace quorvel
