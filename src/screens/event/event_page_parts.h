#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace quorvel {

class SelectableText;

// The bar under a paged list: "41–57 of 57" on the left; previous, "3 / 3" and next on the
// right. It never changes the page itself: the hosting tab stores the new index and shows it on
// the same bar (showPage), which keeps the focus where it is. A step that reaches the first or
// the last page and holds the focus keeps it, as a counter's step at its bound does: a further
// key there changes nothing, rather than the focus falling to the other step and turning back.
class PaginationBar : public QFrame {
    Q_OBJECT
public:
    PaginationBar(int page, int pageCount, qsizetype totalCount, int perPage, std::function<void(int)> onPageChanged,
                  QWidget *parent = nullptr);

    void showPage(int page, int pageCount, qsizetype totalCount);
    int page() const { return page_; }

    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }

private:
    void ask(int page) const;

    std::function<void(int)> onPageChanged_;
    int perPage_ = 0;
    int page_ = 0;
    int pageCount_ = 0;
    QLabel *range_ = nullptr;
    QLabel *pageLabel_ = nullptr;
    QToolButton *previous_ = nullptr;
    QToolButton *next_ = nullptr;
};

// Keeps the pager under a paged list in step with it: the bar shown is told the new page (so the
// focus on a step stays there, also at either end); one is made at the end of `holder` once the
// list has pages to turn, and it goes when the list has none left, the focus going next to it.
void showPager(QPointer<PaginationBar> &bar, QBoxLayout *holder, QWidget *parent, int page, int pageCount,
               qsizetype totalCount, const std::function<void(int)> &onPageChanged);

// The placeholder of the Teams and Matches tabs while no event is selected.
class NoEventSelected : public QWidget {
    Q_OBJECT
public:
    explicit NoEventSelected(std::function<void()> onGoToEvents, QWidget *parent = nullptr);
};

// One row of a detail sheet: a small icon, the label in a fixed-width column (so the values of
// consecutive rows line up) and the value, which wraps.
class DetailRow : public QWidget {
    Q_OBJECT
public:
    DetailRow(const QString &iconName, const QString &label, const QString &value, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;

private:
    QLabel *label_ = nullptr;
    SelectableText *value_ = nullptr;
};

} // namespace quorvel
