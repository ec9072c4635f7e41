#pragma once

#include "models/robot_trait.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QRect>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class Chip;
class DropDown;

// One editable trait: the question's label, its answers in a drop-down, and a close button.
class TraitEditRow : public QFrame {
    Q_OBJECT
public:
    explicit TraitEditRow(const RobotTrait &trait, QWidget *parent = nullptr);
    DropDown *values() const { return values_; }

Q_SIGNALS:
    void changed(const QString &value);
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DropDown *values_ = nullptr;
};

// The editable trait list under its "Traits" heading, with an "Add" button. It reports; its
// owner changes the list and calls setTraits.
class TraitsSection : public QWidget {
    Q_OBJECT
public:
    explicit TraitsSection(QWidget *parent = nullptr);
    void setTraits(const QList<RobotTrait> &traits);
    QList<TraitEditRow *> rows() const;

Q_SIGNALS:
    void addRequested();
    void removeRequested(int index);
    void changed(int index, const QString &value);

private:
    QLabel *empty_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
};

// The body of the "Add Trait" sheet: search, category chips and the matching catalogue rows.
// Picking a row closes the sheet with the RobotTrait (a QVariant of it).
class TraitPickerSheet : public QWidget {
    Q_OBJECT
public:
    // Where a catalogue row draws its label, its answers and its category.
    struct RowParts {
        QRect label;
        QRect values;
        QRect category;
    };

    explicit TraitPickerSheet(QWidget *parent = nullptr);
    QLineEdit *searchField() const { return search_; }
    QListWidget *list() const { return list_; }
    QList<Chip *> categoryChips() const { return chips_; }
    QStringList shownLabels() const;
    void selectRow(int row);
    // The parts of `row` as it is laid out now, in the list's viewport.
    RowParts rowParts(int row) const;

    // Opens the sheet over `anyWidget`'s window; none when it is closed without a choice.
    static QCoro::Task<std::optional<RobotTrait>> pick(QWidget *anyWidget);

Q_SIGNALS:
    void picked(const RobotTrait &trait);

private:
    void refill();
    QString query_;
    std::optional<QString> category_;
    QLineEdit *search_ = nullptr;
    QListWidget *list_ = nullptr;
    QList<Chip *> chips_;
};

// The small close button (×) of trait rows and the picker.
QToolButton *traitCloseButton(QWidget *parent, const QString &objectName);

// The read-only trait chips, wrapped over as many lines as needed.
class TraitsReadView : public QWidget {
    Q_OBJECT
public:
    explicit TraitsReadView(const QList<RobotTrait> &traits, QWidget *parent = nullptr);
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::RobotTrait)
