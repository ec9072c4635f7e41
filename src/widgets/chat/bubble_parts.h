#pragma once

#include "widgets/kit/elided_label.h"

#include <QColor>
#include <QMargins>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace quorvel {

// The pieces of a message bubble, painted by hand rather than styled: a panel shows hundreds.

struct BubbleLook {
    QColor fill;
    QColor border;
    qreal borderWidth = 0.5;
    QColor shadow; // invalid: no shadow
    int radius = 16;
};

// The rounded body of a bubble; its content sits 12 pixels in from the sides and 8 from top and
// bottom (plus room for the shadow below when there is one). While it holds the focus (only the
// keyboard gives it) it draws its own ring along its edge: the list it scrolls in has no room
// for one around it.
class BubbleFrame : public QWidget {
    Q_OBJECT
public:
    BubbleFrame(BubbleLook look, QWidget *parent = nullptr);
    const BubbleLook &look() const { return look_; }
    QMargins contentMargins() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    BubbleLook look_;
};

// The round avatar left of another member's message: initials on the surface-container colour,
// or an empty column of the same width when the initials are empty (the rest of a group).
class BubbleAvatar : public QWidget {
    Q_OBJECT
public:
    BubbleAvatar(QString initials, QWidget *parent = nullptr);
    QString initials() const { return initials_; }
    QSize sizeHint() const override { return QSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString initials_;
};

// "Failed to send" (or "Failed: <reason>") under a failed message, in one line. When the panel
// offers a retry, a click on the text retries as the icon beside it does.
class FailureText : public ElidedLabel {
    Q_OBJECT
public:
    FailureText(const QString &text, bool retries, QWidget *parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool retries_;
};

// The bubble's menu as a bottom sheet: one row per label ("Reply", "Edit", "Delete",
// "Copy Text"), each with its icon, "Delete" in the error colour. Picking a row closes the sheet,
// then calls `picked`.
void openBubbleMenu(QWidget *anchor, const QStringList &labels, std::function<void(const QString &)> picked);

} // namespace quorvel
