#include "widgets/kit/discard.h"

#include <QWidget>

namespace quorvel {

void discard(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace quorvel
