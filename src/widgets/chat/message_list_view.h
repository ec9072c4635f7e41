#pragma once

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QVariantAnimation;

namespace quorvel {

// A list that runs upwards from its bottom edge: row 0 (the newest message) sits lowest, and the
// offset is the distance scrolled up from there (0 is the newest end). Rows are widgets made by a
// factory only when they first come near the view, and kept until their row changes or goes;
// a changed list re-measures only the rows it names, so a message arriving costs one row.
//
// Keyboard: Qt's Tab chain would follow the order the rows were made in (as they scrolled in),
// so the controls of a row that take Tab leave that chain when the row is made, and the list
// walks them itself: Tab goes down through them in the order shown, Shift+Tab up, each scrolled
// into view, and past the last (or the first) the focus leaves the list as Qt would. The list is
// the chain's one stop: reached by Tab it hands the focus to the first control in view, by
// Shift+Tab to the last. A row made again under the focus gives it back to the same control of
// the new row, or to the nearest row's.
class MessageListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes the widget of a row (by its key); the view owns and places it.
    using RowFactory = std::function<QWidget *(const QString &key, QWidget *parent)>;

    explicit MessageListView(RowFactory factory, QWidget *parent = nullptr);

    // The rows, newest first. Rows in `changed` and rows no longer listed lose their widgets.
    void setRows(const QStringList &keys, const QSet<QString> &changed);
    const QStringList &keys() const { return keys_; }

    double offset() const { return offset_; }
    double maxOffset() const;
    // Jumps (clamped), or glides over `ms` with the given curve.
    void setOffset(double offset);
    void animateOffset(double target, int ms, QEasingCurve curve = QEasingCurve::OutCubic);

    // The row's widget when it is built and at least partly within the view, else nullptr.
    QWidget *visibleRow(const QString &key) const;
    // The row's widget when it has been built (on screen or not).
    QWidget *builtRow(const QString &key) const { return rows_.value(key).widget; }
    int builtCount() const;
    // The offset that puts the row's top `fraction` of the view's height down; none for an
    // unknown key.
    std::optional<double> offsetShowing(const QString &key, double fraction) const;

    static constexpr int sidePadding = 12;
    static constexpr int endPadding = 8;
    static constexpr int estimatedRowHeight = 64;

Q_SIGNALS:
    // The offset changed (a scroll by the member, an animation, or new content).
    void scrolled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    struct Row {
        QPointer<QWidget> widget;
        int height = -1;                // measured at measuredWidth_, -1: not yet
        QList<QPointer<QWidget>> stops; // its controls the keyboard reaches, in the order shown
    };
    // Where the focus was in a row about to be made again.
    struct FocusSpot {
        QString key;
        qsizetype index = -1;
        QString control; // the object name of the focused control
    };
    void relayout();
    void makeRow(const QString &key, Row &row);
    qsizetype rowHolding(const QWidget *w) const;
    QList<QWidget *> stopsAt(qsizetype index);
    QWidget *entryStop(bool down);
    void moveFocusTo(QWidget *control, Qt::FocusReason reason);
    void bringIntoView(QWidget *control);
    std::optional<FocusSpot> focusSpot() const;
    void restoreFocus(const FocusSpot &spot, const QStringList &before);
    int rowHeight(const QString &key) const;
    int contentHeight() const;
    void syncScrollBar();
    int measure(QWidget *w) const;

    RowFactory factory_;
    QStringList keys_;
    QHash<QString, Row> rows_;
    double offset_ = 0;
    int measuredWidth_ = -1;
    bool syncing_ = false;
    QVariantAnimation *animation_ = nullptr;
};

} // namespace quorvel
