#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace quorvel {

// The Google "G": a white disc with four coloured arcs and the blue bar.
void paintGoogleMark(QPainter &painter, const QRectF &square);
QPixmap googleMarkPixmap(int side, qreal devicePixelRatio);
QIcon googleMarkIcon(int side = 20);

} // namespace quorvel
