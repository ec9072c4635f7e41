#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace quorvel {

class SelectableText;

// The bar under a paged list: "41–57 of 57" on the left; previous, "3 / 3" and next on the
// right. It never changes the page itself: the hosting tab stores the new index and rebuilds.
class PaginationBar : public QFrame {
    Q_OBJECT
public:
    PaginationBar(int page, int pageCount, qsizetype totalCount, int perPage, std::function<void(int)> onPageChanged,
                  QWidget *parent = nullptr);

    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }

private:
    QToolButton *previous_ = nullptr;
    QToolButton *next_ = nullptr;
};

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
