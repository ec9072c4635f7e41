#pragma once

#include "logic/alliance_view.h"

#include <QList>
#include <QString>

class QWidget;

namespace quorvel {

// The swap sheet's content: the backups of one slot, best first; a tap closes the sheet with the
// row's index, "Revert" with -1.
QWidget *makeBackupList(int slot, const QList<PickEntry> &backups, const QString &currentNumber,
                        const QString &recommendedNumber, bool overridden);

} // namespace quorvel
