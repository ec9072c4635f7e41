#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QFrame>
#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quorvel {

class Card;
class ElidedLabel;

// The pieces the Options page is built from: section headers, cards, rows, info rows, the
// indented divider and the danger sheet.

// A small icon and the title in small bold letters with wide spacing; primary colour unless given.
QWidget *sectionHeader(const QString &iconName, const QString &title, const QColor &color = QColor());

// A card whose rows sit edge to edge (rows bring their own padding).
Card *settingsCard(QWidget *parent = nullptr);

// A one-pixel line indented 16 pixels at both ends.
QWidget *indentedDivider();

// An on/off switch, painted as a pill with a knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A list row: leading icon, title, optional subtitle, and at the end a chevron, a switch or a
// widget of the caller's. A clickable row reports clicked(). A danger row draws its icon and
// title in the error colour.
class SettingsRow : public QFrame {
    Q_OBJECT
public:
    SettingsRow(const QString &iconName, const QString &title, const QString &subtitle = QString(),
                QWidget *parent = nullptr);

    void setIconColor(const QColor &color);
    void setDanger(bool danger);
    void setSubtitle(const QString &subtitle);
    void setChevron(bool shown);
    void setClickable(bool clickable);
    void setTrailing(QWidget *widget);
    // A switch at the end; its changes reach toggled().
    ToggleSwitch *addSwitch();

    QString title() const;
    QString subtitle() const;
    ElidedLabel *subtitleLabel() const { return subtitle_; }
    ToggleSwitch *toggle() const { return switch_; }
    // The column under the title, for rows that show more than a subtitle.
    QVBoxLayout *textColumn() const { return textColumn_; }

Q_SIGNALS:
    void clicked();
    void toggled(bool on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyle();

    QString iconName_;
    QColor iconColor_;
    bool danger_ = false;
    bool clickable_ = false;
    bool pressed_ = false;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    ElidedLabel *subtitle_ = nullptr;
    QLabel *chevron_ = nullptr;
    ToggleSwitch *switch_ = nullptr;
    QVBoxLayout *textColumn_ = nullptr;
    QHBoxLayout *row_ = nullptr;
};

// A label at the left in the muted colour and a semi-bold value at the right.
class InfoTile : public QWidget {
    Q_OBJECT
public:
    InfoTile(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString value() const;

private:
    ElidedLabel *value_ = nullptr;
};

// A failure message in the error colours in the snack bar of the widget's window.
void showErrorSnack(QWidget *anyWidget, const QString &text);

// The shared confirmation of the page's destructive actions: true only when the action button
// closed it. `opened` is handed the sheet once it shows (to keep its message true, say).
QCoro::Task<bool> showDangerSheet(QWidget *anyWidget, QString message, QString actionLabel, QString iconName,
                                  QString title, std::function<void(QWidget *sheet)> opened = {});

} // namespace quorvel
