#pragma once

// Measures, on a shown window, how readable its texts and icons are: each text against what it is
// drawn on, 4.5:1 (3:1 from 18 px up), and each small icon 3:1. The background is read from a
// picture of the window (the colour most of the widget's pixels have); a label's text colour is
// the one its polished palette paints with; a button's and an entry's text colour is read from
// the picture too (the colour of the widget's pixels that stands out most from the background,
// on at least a few pixels). Only widget tests include this.

#include "theme/tonal_palette.h"
#include "widgets/kit/drawer.h"
#include "widgets/kit/elided_label.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace quorvel::test {

struct ContrastIssue {
    QString where;
    QColor fg;
    QColor bg;
    double ratio = 0;
    double needed = 0;

    QString text() const
    {
        return QStringLiteral("%1: %2 on %3 = %4 (needs %5)")
            .arg(where, fg.name(), bg.name())
            .arg(ratio, 0, 'f', 2)
            .arg(needed, 0, 'f', 1);
    }
};

namespace contrast_detail {

inline QHash<QRgb, int> colourCounts(const QImage &image, const QRect &rect, int minAlpha = 0)
{
    QHash<QRgb, int> counts;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qAlpha(line[x]) >= minAlpha)
                ++counts[line[x] | 0xFF000000u];
        }
    }
    return counts;
}

// The colour on most pixels; `except` (a text or icon colour) does not count.
inline QColor mostCommon(const QHash<QRgb, int> &counts, const QColor &except = QColor())
{
    QRgb best = 0;
    int most = -1;
    const QRgb skip = except.isValid() ? (except.rgb() | 0xFF000000u) : 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (except.isValid() && it.key() == skip)
            continue;
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return most < 0 ? QColor() : QColor::fromRgb(best);
}

// The colour that stands out most from `bg` among those on at least `minPixels` pixels.
inline QColor ink(const QHash<QRgb, int> &counts, const QColor &bg, int minPixels)
{
    QColor best;
    double bestRatio = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() < minPixels)
            continue;
        const QColor c = QColor::fromRgb(it.key());
        const double ratio = colormath::contrastRatio(c, bg);
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = c;
        }
    }
    return best;
}

// A colour with transparency as it shows over the background.
inline QColor over(const QColor &fg, const QColor &bg)
{
    if (fg.alpha() == 255)
        return fg;
    QColor opaque = fg;
    opaque.setAlpha(255);
    return colormath::blend(bg, opaque, fg.alphaF());
}

inline QString describe(const QWidget *w, const QString &text)
{
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        out += QLatin1Char('#') + w->objectName();
    if (!text.isEmpty())
        out += QStringLiteral(" \"") + text.left(40) + QLatin1Char('"');
    return out;
}

inline double neededFor(const QFont &font) { return QFontInfo(font).pixelSize() >= 18 ? 3.0 : 4.5; }

} // namespace contrast_detail

// Every enabled, visible text and small icon under `root` that falls short; `measured` counts
// the texts and icons measured. `root` must be shown.
inline QList<ContrastIssue> auditContrast(QWidget *root, int *measured = nullptr)
{
    using namespace contrast_detail;
    QCoreApplication::processEvents();
    QImage image = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = image.devicePixelRatio();
    QList<ContrastIssue> issues;
    auto check = [&](const QWidget *w, const QString &text, const QColor &fg, const QColor &bg, double needed) {
        if (!fg.isValid() || !bg.isValid())
            return;
        if (measured)
            ++*measured;
        const QColor shown = over(fg, bg);
        const double r = colormath::contrastRatio(shown, bg);
        if (r + 1e-6 < needed)
            issues.append({describe(w, text), shown, bg, r, needed});
    };

    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        const QRect visible = w->visibleRegion().boundingRect();
        if (visible.isEmpty())
            continue;
        const QPoint at = w->mapTo(root, QPoint(0, 0));
        // Under a sheet, a drawer or a modal page it is not what the member sees.
        QWidget *top = root->childAt(visible.center() + at);
        if (top && top != w && !w->isAncestorOf(top))
            continue;
        auto toImage = [&](const QRect &r) {
            const QRect logical = r.translated(at);
            return QRect((logical.topLeft() * ratio), logical.size() * ratio);
        };
        const QRect area = toImage(visible);
        // What a text or an icon of colour `fg` is drawn on; its own pixels do not count, so a
        // large text or a filled glyph that covers most of its widget is still measured.
        const auto background = [&](const QColor &fg) {
            QColor opaque = fg;
            opaque.setAlpha(255);
            return mostCommon(colourCounts(image, area), fg.alpha() == 255 ? opaque : QColor());
        };

        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QPixmap pixmap = label->pixmap();
            if (!pixmap.isNull()) {
                const QSize logical = pixmap.deviceIndependentSize().toSize();
                if (logical.width() > 64 || logical.height() > 64)
                    continue; // a picture, not an icon
                const QHash<QRgb, int> inked = colourCounts(pixmap.toImage(), pixmap.rect(), 250);
                if (inked.size() > 6)
                    continue; // many colours: a picture or a coloured mark
                const QColor fg = mostCommon(inked);
                check(w, QStringLiteral("icon"), fg, background(fg), 3.0);
                continue;
            }
            const QString text = label->text();
            if (text.trimmed().isEmpty())
                continue;
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich)
                continue; // colours inside the markup
            const QColor fg = label->palette().color(label->foregroundRole());
            check(w, text, fg, background(fg), neededFor(label->font()));
            continue;
        }
        if (auto *cut = qobject_cast<ElidedLabel *>(w)) {
            if (cut->text().trimmed().isEmpty())
                continue;
            const QColor fg = cut->textColor();
            check(w, cut->text(), fg, background(fg), neededFor(cut->font()));
            continue;
        }
        if (auto *item = qobject_cast<DrawerItem *>(w)) {
            const QHash<QRgb, int> counts = colourCounts(image, area);
            const QColor bg = mostCommon(counts);
            check(w, item->label(), ink(counts, bg, 4), bg, neededFor(item->font()));
            continue;
        }
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const auto *tool = qobject_cast<QToolButton *>(w);
            const bool arrow = tool && tool->arrowType() != Qt::NoArrow;
            if (button->text().trimmed().isEmpty() && !arrow)
                continue;
            const QHash<QRgb, int> counts = colourCounts(image, area);
            const QColor bg = mostCommon(counts);
            if (arrow) // an icon: 3:1
                check(w, QStringLiteral("arrow"), ink(counts, bg, 4), bg, 3.0);
            else
                check(w, button->text(), ink(counts, bg, 4), bg, neededFor(button->font()));
            continue;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            const bool placeholder = edit->text().isEmpty();
            const QString text = placeholder ? edit->placeholderText() : edit->text();
            if (text.trimmed().isEmpty() || edit->echoMode() != QLineEdit::Normal)
                continue;
            const QColor fg = edit->palette().color(placeholder ? QPalette::PlaceholderText : QPalette::Text);
            check(w, text, fg, background(fg), neededFor(edit->font()));
            continue;
        }
        if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect tab = toImage(tabs->tabRect(i).intersected(visible));
                if (tab.isEmpty())
                    continue;
                const QHash<QRgb, int> counts = colourCounts(image, tab);
                const QColor tabBg = mostCommon(counts);
                check(w, tabs->tabText(i), ink(counts, tabBg, 4), tabBg, neededFor(tabs->font()));
            }
            continue;
        }
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->currentText().trimmed().isEmpty())
                continue;
            const QHash<QRgb, int> counts = colourCounts(image, area);
            const QColor bg = mostCommon(counts);
            check(w, combo->currentText(), ink(counts, bg, 4), bg, neededFor(combo->font()));
        }
    }
    return issues;
}

inline QString contrastReport(const QList<ContrastIssue> &issues)
{
    QStringList lines;
    for (const ContrastIssue &issue : issues)
        lines.append(issue.text());
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorvel::test
