#pragma once

#include "base/date_time.h"

#include <QWidget>

class QLabel;

namespace quorvel {

// A centred day label between two lines: "Today", "Yesterday" or "Mar 5, 2025", local time.
class ChatDateSeparator : public QWidget {
    Q_OBJECT
public:
    ChatDateSeparator(const DateTime &date, const DateTime &now, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *label_ = nullptr;
};

} // namespace quorvel
