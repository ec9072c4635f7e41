#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMargins>
#include <QString>
#include <functional>

namespace quorvel {

// A vertical scrolling list of widgets that makes only the rows on screen (and half a screen
// around them), handing the widgets of rows that scroll away to rows coming into view. Each row
// has a kind; a widget made for a kind can show any row of that kind. A row's height is measured
// while it is shown and estimated from the first measured row of its kind before that, so the
// scroll range is close without making every row. Widgets are placed by hand in the viewport.
class RecyclingList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Row {
        int kind = 0;
        QString key; // identity across setRows: a shown row whose key stays keeps its widget
        int gap = 0; // space above the row
    };
    // Makes an empty widget of a kind; bind fills it.
    using Make = std::function<QWidget *(int kind)>;
    // Shows row `index` in a widget of its kind, new, kept from the row's former place, or freed
    // by another row. Called again for every shown row on setRows.
    using Bind = std::function<void(QWidget *widget, qsizetype index)>;

    explicit RecyclingList(QWidget *parent = nullptr);
    ~RecyclingList() override;

    void setDelegate(Make make, Bind bind);
    void setRowMargins(const QMargins &margins);
    // Replaces the rows and binds the shown widgets again in place; the scroll position stays.
    void setRows(QList<Row> rows);
    qsizetype rowCount() const { return rows_.size(); }

    // The widgets made now, in row order.
    QList<QWidget *> shownWidgets() const;
    // The widget of a row if it is made, else null.
    QWidget *widgetOf(qsizetype index) const { return shown_.value(index); }
    // Scrolls so that the row is in view, making it.
    void scrollToRow(qsizetype index);
    int contentHeight() const { return total_; }

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QSize viewportSizeHint() const override;

private:
    int heightOf(qsizetype index) const;
    void computeTops();
    void placeRows();
    QWidget *take(qsizetype index);
    void release(QWidget *widget, int kind);
    void scrollToWidget(QWidget *inner);
    // The Tab stops of a row's widget that can take the focus now, in the order they show.
    static QList<QWidget *> stopsOf(QWidget *rowWidget);
    // The row whose widget holds the window's focus, or -1.
    qsizetype rowHoldingFocus() const;

    Make make_;
    Bind bind_;
    QMargins margins_;
    QList<Row> rows_;
    QList<int> tops_;
    int total_ = 0;
    QHash<QString, int> measured_; // heights by key, of rows shown at least once
    QHash<int, int> estimate_;     // by kind, from its first measured row
    QHash<int, qsizetype> rowsOfKind_;
    QMap<qsizetype, QWidget *> shown_;
    QHash<int, QList<QWidget *>> spare_;
    bool placing_ = false;
};

} // namespace quorvel
