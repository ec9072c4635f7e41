#pragma once

#include "widgets/kit/overlay.h"

#include <QPointer>
#include <QPushButton>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace quorvel {

// One row of the drawer: a destination (selectable) or an entry (an action such as signing out).
class DrawerItem : public QPushButton {
    Q_OBJECT
public:
    DrawerItem(const QString &iconName, const QString &label, const QString &selectedIconName = QString(),
               QWidget *parent = nullptr);

    QString label() const { return label_; }
    // Drawn in the theme's error colour.
    void setDanger(bool danger);
    // A small widget (e.g. a badge) over the upper right corner of the icon; the item owns it.
    void setIconBadge(QWidget *badge);
    QWidget *iconBadge() const { return badge_; }
    // A widget at the row's right end; the item owns it.
    void setTrailing(QWidget *widget);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect iconRect() const;
    void placeChildren();

    QString iconName_;
    QString selectedIconName_;
    QString label_;
    bool danger_ = false;
    QPointer<QWidget> badge_;
    QPointer<QWidget> trailing_;
};

// A side panel that slides over the window's left edge: a header slot and a list of
// destinations of which one is highlighted. Choosing one reports it and closes the drawer.
// By keyboard: it opens with the focus on the highlighted destination; Tab and the arrow keys
// move the focus along the rows without opening anything; Enter or Space opens the focused one.
class Drawer : public Overlay {
    Q_OBJECT
public:
    explicit Drawer(QWidget *anyWidget);

    // Replaces the header; the drawer owns it.
    void setHeader(QWidget *header);
    QWidget *header() const { return header_; }

    DrawerItem *addDestination(const QString &iconName, const QString &label,
                               const QString &selectedIconName = QString());
    DrawerItem *addEntry(const QString &iconName, const QString &label, bool danger = false);
    void addWidget(QWidget *widget);
    void addDivider();
    // Removes every destination, entry and widget below the header.
    void clearItems();

    int destinationCount() const;
    DrawerItem *destination(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);

    bool isOpen() const { return open_; }

public Q_SLOTS:
    void openDrawer();
    void closeDrawer();

Q_SIGNALS:
    void destinationChosen(int index);
    void openedChanged(bool open);

protected:
    void layoutPanel() override;
    bool keepsFocus() const override { return open_; }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void animateTo(qreal shown);
    void choose(DrawerItem *item);
    void watchKeys(DrawerItem *item);
    // The rows the focus can reach, top to bottom.
    QList<DrawerItem *> reachableRows() const;
    void focusRow(DrawerItem *item);

    QWidget *headerSlot_ = nullptr;
    QPointer<QWidget> header_;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *items_ = nullptr;
    QList<QPointer<DrawerItem>> destinations_;
    QPointer<QWidget> previousFocus_;
    QVariantAnimation *animation_ = nullptr;
    qreal shown_ = 0; // 0 hidden .. 1 fully out
    bool open_ = false;
};

} // namespace quorvel
