/*
 * Builds the small read-only widgets of the report sheets: headings, stat cards, chips, note boxes
 * and rating rows. Most are factory functions that assemble a frame and its labels and hand it to
 * the given parent, which owns it. The frames fix their colours in a style sheet when made, while
 * the rating dots ask for the scheme on each paint. Object names serve as style sheet selectors
 * too, so renaming one means changing its selector with it.
 */
#include "widgets/scouting/report_pieces.h"

#include "logic/scouting_forms.h"
#include "theme/app_theme.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/icons.h"
#include "widgets/kit/text_style.h"
#include "widgets/scouting/scouting_controls.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Gives the "#AARRGGBB" form, which style sheets accept; a plain name() would drop the alpha. The
// colour is taken by value, so the caller's stays as it was.
QString argb(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c.name(QColor::HexArgb);
}

QLabel *iconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(Icons::pixmap(name, size, color));
    return icon;
}

// Five dots drawn for one rating.
class Dots : public QWidget {
public:
    Dots(QList<int> states, QWidget *parent)
        : QWidget(parent)
        , states_(std::move(states))
    {
        // Each dot has a cell 14 wide: a circle of 10, one pixel in from the left. The fifth
        // starts at 4 * 14 + 1 = 57 and ends at 67, within the width of 70.
        setFixedSize(5 * 14, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 5; ++k) {
            // The empty look is the default. value(k) gives 0 past the end of the list, so a short
            // list leaves its last dots empty.
            QColor c = scheme().surfaceContainerHighest;
            if (states_.value(k) == 2)
                c = scheme().primary;
            else if (states_.value(k) == 1) {
                c = scheme().primary;
                // A half is a whole circle in a paler primary, not a circle filled halfway.
                c.setAlphaF(0.45);
            }
            p.setBrush(c);
            p.drawEllipse(QRectF(k * 14 + 1, 1, 10, 10));
        }
    }

private:
    QList<int> states_;
};

} // namespace

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = styledLabel(text, TextStyle::titleMedium, QFont::Bold, scheme().primary, parent);
    label->setObjectName(QStringLiteral("sectionLabel"));
    return label;
}

QLabel *reportSectionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = styledLabel(text.toUpper(), TextStyle::labelSmall, QFont::Bold, scheme().onSurfaceVariant, parent);
    label->setObjectName(QStringLiteral("reportSectionLabel"));
    // Letter spacing is set on a copy of the label's font, so the copy has to be put back with
    // setFont().
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(f);
    label->setContentsMargins(0, 10, 0, 2);
    return label;
}

// The tint is tied to the frame's object name, so it does not spread to the labels inside. The
// value is cut to one line by the card's width, the label above it is clipped.
QWidget *statCard(const QString &label, const QString &value, QWidget *parent, const QColor &valueColor)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("statCard"));
    box->setStyleSheet(QStringLiteral("QFrame#statCard { background: %1; border-radius: 10px; }")
                           .arg(scheme().surfaceContainerHigh.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(2);
    QLabel *name = styledLabel(label, TextStyle::labelSmall, QFont::Normal, scheme().onSurfaceVariant, box);
    // An explicit minimum replaces the one taken from the text, so a long label cannot force the
    // card wider.
    name->setMinimumWidth(1);
    column->addWidget(name);
    // A stored value of any length (a drivetrain typed elsewhere) is cut, whole in the tooltip.
    auto *shown = new ElidedLabel(value, 1, box);
    shown->setObjectName(QStringLiteral("statValue"));
    shown->setFont(textFont(TextStyle::titleMedium, QFont::Bold));
    shown->setColor(valueColor);
    shown->setFullTextTip(true);
    column->addWidget(shown);
    // The full texts are kept on the box itself, where they can be read whatever part of the value
    // is visible.
    box->setProperty("statLabel", label);
    box->setProperty("statValue", value);
    return box;
}

QWidget *reportMetaChip(const QString &iconName, const QString &text, QWidget *parent, bool cut)
{
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("reportMetaChip"));
    chip->setStyleSheet(QStringLiteral("QFrame#reportMetaChip { background: %1; border-radius: 12px; }")
                            .arg(scheme().surfaceContainerHigh.name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(iconLabel(iconName, 14, scheme().onSurfaceVariant, chip));
    // Without `cut` the text is a plain label that asks for its full width, so this suits short
    // texts. The other branch gives an eliding label all the stretch, and it shortens as the chip
    // narrows.
    if (!cut) {
        QLabel *label = styledLabel(text, TextStyle::labelSmall, QFont::Normal, scheme().onSurfaceVariant, chip);
        label->setObjectName(QStringLiteral("metaText"));
        row->addWidget(label);
        return chip;
    }
    auto *label = new ElidedLabel(text, 1, chip);
    label->setObjectName(QStringLiteral("metaText"));
    label->setFont(textFont(TextStyle::labelSmall));
    label->setColor(scheme().onSurfaceVariant);
    label->setFullTextTip(true);
    row->addWidget(label, 1);
    return chip;
}

// `name` becomes both the object name and the selector, so it has to be a valid style sheet
// identifier, without spaces. The background keeps its alpha, so a translucent tint works.
QWidget *noteBox(const QString &text, const QColor &background, const QString &name, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 10px; }")
                           .arg(name, background.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    auto *label = new ElidedLabel(text, ElidedLabel::kAllLines, box);
    label->setObjectName(QStringLiteral("noteText"));
    label->setFont(textFont(TextStyle::body));
    column->addWidget(label);
    return box;
}

// "RED" and "Red" both give red; anything else, an empty text included, reads as blue.
QString allianceChipText(const QString &alliance)
{
    return alliance.toLower() == QLatin1String("red") ? QStringLiteral("Red Alliance")
                                                      : QStringLiteral("Blue Alliance");
}

QWidget *allianceChip(const QString &alliance, QWidget *parent)
{
    // The same test as in allianceChipText(). The two must change together, or the chip's colour
    // and its words would disagree.
    const QColor color = alliance.toLower() == QLatin1String("red") ? redAllianceColor() : blueAllianceColor();
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("allianceReportChip"));
    chip->setStyleSheet(
        QStringLiteral("QFrame#allianceReportChip { background: %1; border-radius: 12px; }").arg(argb(color, 0.12)));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(6);
    auto *dot = new QFrame(chip);
    dot->setFixedSize(8, 8);
    // A radius of 4 on a square of 8 makes a circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    row->addWidget(dot);
    row->addWidget(styledLabel(allianceChipText(alliance), TextStyle::labelSmall, QFont::Bold, color, chip));
    return chip;
}

QWidget *autoFlag(const QString &text, const QColor &color, QWidget *parent)
{
    QLabel *tag = styledLabel(text, TextStyle::labelSmall, QFont::Medium, color, parent);
    tag->setObjectName(QStringLiteral("autoFlag"));
    tag->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 6px; padding: 1px 6px; }")
            .arg(argb(color, 0.1), color.name()));
    // Keeps the tag at the size of its text when the layout has room to spare.
    tag->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return tag;
}

// `ownVersion` picks the colours and the object name together: primary for the app's version,
// error for the report's.
QWidget *versionChip(const QString &label, qint64 version, bool ownVersion, QWidget *parent)
{
    const QColor bg = ownVersion ? scheme().primaryContainer : scheme().errorContainer;
    const QColor fg = ownVersion ? scheme().onPrimaryContainer : scheme().onErrorContainer;
    auto *box = new QFrame(parent);
    box->setObjectName(ownVersion ? QStringLiteral("appVersionChip") : QStringLiteral("reportVersionChip"));
    // QLabel derives from QFrame, so this selector reaches the two labels as well and gives them
    // the same background.
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }").arg(bg.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(0);
    column->addWidget(styledLabel(label, TextStyle::labelSmall, QFont::Normal, fg, box), 0, Qt::AlignHCenter);
    QLabel *v =
        styledLabel(QStringLiteral("v") + QString::number(version), TextStyle::titleMedium, QFont::Bold, fg, box);
    v->setObjectName(QStringLiteral("versionText"));
    column->addWidget(v, 0, Qt::AlignHCenter);
    return box;
}

// value_ is set in the initialiser list because dots() reads it while the row is built. The text
// shows the rating itself, while the dots round it down to a half.
RatingDots::RatingDots(const QString &label, double value, QWidget *parent)
    : QWidget(parent)
    , value_(value)
{
    setObjectName(QStringLiteral("ratingDots"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(styledLabel(label, TextStyle::body, QFont::Normal, QColor(), this), 1);
    row->addWidget(new Dots(dots(), this));
    text_ = styledLabel(ratingText(value) + QStringLiteral("/5"), TextStyle::bodySmall, QFont::Medium,
                        scheme().onSurfaceVariant, this);
    text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the dots of several rows in line, whatever the length of the number.
    text_->setFixedWidth(48);
    row->addWidget(text_);
}

QString RatingDots::valueText() const { return text_->text(); }

// Dot k is full from k upwards and half from k - 0.5. For 3.5 that gives 2, 2, 2, 1, 0, for 3.4 it
// gives 2, 2, 2, 0, 0. Values below 0.5 leave all five empty, values of 5 and above fill them.
QList<int> RatingDots::dots() const
{
    QList<int> states;
    for (int k = 1; k <= 5; ++k)
        states.append(value_ >= k ? 2 : value_ >= k - 0.5 ? 1 : 0);
    return states;
}

// Takes the date as `time` holds it, with no change of time zone. An invalid time gives "0/0/0",
// since the parts of an invalid QDate are 0.
QString shortUsDate(const QDateTime &time)
{
    const QDate d = time.date();
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

} // namespace quorvel
