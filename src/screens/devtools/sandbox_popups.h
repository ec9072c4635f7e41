#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace quorvel {

class AppScope;

// The sandbox's gallery: one pop-up per row. Samples change nothing: their buttons only close.
struct PopupRow {
    QString title;
    QString subtitle;
    QString iconName;
    std::function<void(QWidget *anchor, AppScope &scope)> open;
};
QList<PopupRow> sandboxPopupRows();

// A sample alert dialog: optional icon, title, text lines and buttons that only close it.
struct SampleButton {
    QString label;
    bool filled = false;
    bool destructive = false;
};
QDialog *openSampleDialog(QWidget *anchor, const QString &title, const QString &text,
                          const QList<SampleButton> &buttons, const QString &iconName = QString(),
                          bool dismissible = true, QWidget *content = nullptr);

} // namespace quorvel
