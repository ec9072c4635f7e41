#pragma once

#include <QFrame>
#include <QList>
#include <QVariant>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace quorvel {

// A row of joined segments of which exactly one is selected (once any segment exists).
// activated() reports a member's choice; currentIndexChanged() any change, also from code.
class SegmentedButton : public QFrame {
    Q_OBJECT
public:
    explicit SegmentedButton(QWidget *parent = nullptr);

    int addSegment(const QString &label, const QString &iconName = QString(), const QVariant &value = QVariant());
    int count() const { return static_cast<int>(segments_.size()); }

    int currentIndex() const { return current_; }
    QVariant currentValue() const;
    void setCurrentIndex(int index);
    // Selects the segment holding `value`; false when none does.
    bool setCurrentValue(const QVariant &value);

    // The chosen segment shows a check mark before its label.
    void setShowCheckmark(bool show);
    // Segments share the whole width equally.
    void setExpanding(bool expanding);

    QPushButton *segmentButton(int index) const;

Q_SIGNALS:
    void currentIndexChanged(int index);
    void activated(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Segment {
        QPushButton *button;
        QString iconName;
        QVariant value;
    };
    void select(int index, bool byMember);
    void refreshSegments();

    QHBoxLayout *layout_ = nullptr;
    QButtonGroup *group_ = nullptr;
    QList<Segment> segments_;
    int current_ = -1;
    bool showCheckmark_ = false;
};

} // namespace quorvel
