#pragma once

#include <QFont>
#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <functional>

namespace quorvel::sim {

// Writes a PDF of `pages` pages, each showing "Page k" under the heading the function gives for
// it (none when it gives empty text). Needs a QGuiApplication (the offscreen platform will do).
// False when the painter could not start.
inline bool writeNumberedPdf(QIODevice &out, int pages, const std::function<QString(int)> &headingOf = {})
{
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Numbered pages"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        const QString heading = headingOf ? headingOf(page) : QString();
        QFont font = painter.font();
        font.setPointSize(22);
        font.setBold(true);
        painter.setFont(font);
        if (!heading.isEmpty())
            painter.drawText(QRect(48, 60, 520, 40), Qt::AlignLeft, heading);
        font.setPointSize(14);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(QRect(48, 110, 520, 30), Qt::AlignLeft, QStringLiteral("Page %1").arg(page));
        painter.drawRect(QRect(48, 150, 516, 560));
        painter.drawText(QRect(64, 170, 480, 520), Qt::TextWordWrap,
                         QStringLiteral("This page is part of a made-up manual for trying the manual viewer. "
                                        "Nothing here is a real rule."));
    }
    return painter.end();
}

} // namespace quorvel::sim
