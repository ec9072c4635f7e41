#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace quorvel {

class ElidedLabel;

// Pieces of the quick views' frames (not shared beyond them).
QLabel *quickViewText(const QString &text, int pixels, QFont::Weight weight, const QColor &color,
                      QWidget *parent = nullptr);
// Text from a report, a member or the server: on at most `maxLines` lines, wrapped inside a long
// word too and cut with its whole as the tooltip (ElidedLabel::kAllLines: never cut).
ElidedLabel *quickViewOutsideText(const QString &text, int pixels, QFont::Weight weight, const QColor &color,
                                  int maxLines, QWidget *parent = nullptr);
// The rounded primary-container box holding the kind's icon.
QWidget *quickViewIconBox(const QString &iconName, QWidget *parent = nullptr);
QWidget *quickViewDivider(QWidget *parent = nullptr);

} // namespace quorvel
