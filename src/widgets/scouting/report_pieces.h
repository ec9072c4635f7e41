#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace quorvel {

// The read-only pieces of the report sheets. Every text is plain.

// A heading of an edit group ("Autonomous", "Teleop" ...).
QLabel *sectionLabel(const QString &text, QWidget *parent);
// A heading of the view mode: upper case, small, bold, grey, spaced out.
QLabel *reportSectionLabel(const QString &text, QWidget *parent);
// A tinted box: the label small and muted above the value large and bold.
QWidget *statCard(const QString &label, const QString &value, QWidget *parent, const QColor &valueColor = QColor());
// A box of free text (notes) on `background`: it wraps, inside a word longer than the box too.
QWidget *noteBox(const QString &text, const QColor &background, const QString &name, QWidget *parent);
// A pill with an icon and a muted text; with `cut` (a name of any length) the text is cut to the
// room the pill gets, whole in its tooltip.
QWidget *reportMetaChip(const QString &iconName, const QString &text, QWidget *parent, bool cut = false);
// "Red Alliance" for any case of "red", else "Blue Alliance", in the alliance colour.
QWidget *allianceChip(const QString &alliance, QWidget *parent);
QString allianceChipText(const QString &alliance);
// A small tag in a colour on a light tint of it.
QWidget *autoFlag(const QString &text, const QColor &color, QWidget *parent);
// The version boxes of the "Outdated Report" dialog.
QWidget *versionChip(const QString &label, qint64 version, bool ownVersion, QWidget *parent);

// One rating row: the label, five dots (full, half, empty) and "<value>/5".
class RatingDots : public QWidget {
    Q_OBJECT
public:
    RatingDots(const QString &label, double value, QWidget *parent = nullptr);
    QString valueText() const;
    // 2 full, 1 half, 0 empty for each of the five dots.
    QList<int> dots() const;

private:
    double value_;
    QLabel *text_ = nullptr;
};

// "M/D/YYYY" without leading zeros.
QString shortUsDate(const QDateTime &time);

} // namespace quorvel
