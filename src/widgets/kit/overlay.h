#pragma once

#include <QPointer>
#include <QWidget>

namespace quorvel {

// A layer over a whole window: it dims what lies below with the theme's scrim, keeps itself the
// window's size (less the room the window's messages keep at its bottom), swallows clicks meant
// for the window below, and keeps keyboard focus inside itself: Tab goes round its own controls
// (and the window's messages). Sheets and the drawer are built on it.
class Overlay : public QWidget {
    Q_OBJECT
public:
    // `anyWidget` may be any widget of the window; the overlay covers that widget's window.
    explicit Overlay(QWidget *anyWidget);
    ~Overlay() override;

    // The part of the overlay that is not scrim; a press anywhere else is "outside".
    void setPanel(QWidget *panel) { panel_ = panel; }
    QWidget *panel() const { return panel_; }

    // 0..1 of the scrim's full strength (for fades).
    void setScrimLevel(qreal level);
    qreal scrimLevel() const { return scrimLevel_; }

    // Shows the overlay on top of the window and moves focus into it: to the control marked by
    // markOpeningFocus, else to the panel's first control.
    void present();

    // Keeps `height` pixels at the bottom of `anyWidget`'s window for the window's messages: the
    // overlays end above them, now and when they open later (SnackBarHost).
    static void keepBottomRoom(QWidget *anyWidget, int height);

Q_SIGNALS:
    void outsideClicked();
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Places the panel inside the overlay's rectangle; called on every resize.
    virtual void layoutPanel() {}
    // Whether it keeps the focus inside now; one on its way out lets it go.
    virtual bool keepsFocus() const { return true; }

    // Tells the widgets kept above overlays (the snack bar host) that the layers below changed.
    void notifyLayersChanged();

private:
    void keepFocusInside(QWidget *now);
    // The window less the room kept at its bottom.
    void fitWindow();
    // The room kept at the window's bottom is dimmed too, by a band beside the overlay.
    void followBand();

    QPointer<QWidget> panel_;
    QPointer<QWidget> band_;
    QMetaObject::Connection focusWatch_;
    qreal scrimLevel_ = 1.0;
};

// Marks the control an overlay's focus starts on (in a sheet of choices, the current choice).
void markOpeningFocus(QWidget *control);

// Marks a page that owns the sheets opened from inside it: when another page takes its place
// (it is hidden), they close with it, without a result, rather than stay over a page that never
// opened them.
void markSheetOwner(QWidget *page);
// The owner `w` lies in, or null.
QWidget *sheetOwnerOf(QWidget *w);

} // namespace quorvel
