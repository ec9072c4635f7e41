#include "widgets/kit/elided_label.h"

#include "widgets/kit/text_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quorvel {

namespace {

QString flattened(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    return text;
}

} // namespace

ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , text_(text)
    , maxLines_(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
    updateTip();
}

void ElidedLabel::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void ElidedLabel::setFullTextTip(bool on)
{
    fullTextTip_ = on;
    updateTip();
}

bool ElidedLabel::isElided() const
{
    const QStringList lines = linesFor(width());
    if (lines.isEmpty())
        return false;
    // Wrapping only drops the spaces where it breaks: the lines cut nothing when they hold every
    // other character of the text.
    QString shown = lines.join(QString());
    shown.remove(QLatin1Char(' '));
    QString whole = flattened(text_);
    whole.remove(QLatin1Char(' '));
    return shown != whole;
}

void ElidedLabel::updateTip()
{
    if (fullTextTip_)
        setToolTip(isElided() ? plainToolTip(text_) : QString());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTip();
}

QStringList ElidedLabel::linesFor(int width) const
{
    if (width <= 0 || text_.isEmpty())
        return {};
    const QFontMetrics metrics(font());
    if (maxLines_ == 1)
        return {metrics.elidedText(flattened(text_), Qt::ElideRight, width)};

    // QTextLayout breaks lines only at its own separator.
    QString text = text_;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest, cut to fit.
            lines.append(metrics.elidedText(flattened(text.mid(line.textStart())).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(flattened(text.mid(line.textStart(), line.textLength())).trimmed());
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    // One line is one line at any width: no need to lay the text out (layouts ask often, for
    // every label of a long list).
    if (maxLines_ == 1)
        return QFontMetrics(font()).lineSpacing();
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    return int(lines) * QFontMetrics(font()).lineSpacing();
}

QSize ElidedLabel::sizeHint() const
{
    const int width = QFontMetrics(font()).horizontalAdvance(flattened(text_)) + 1;
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_.isValid() ? color_ : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (const QString &line : linesFor(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        updateTip();
    }
    QWidget::changeEvent(event);
}

} // namespace quorvel
