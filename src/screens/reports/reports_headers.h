#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;

namespace quorvel {

class DropDown;

// The outdated banner: "<n> outdated report(s)" and "Update All".
class OutdatedBanner : public QFrame {
    Q_OBJECT
public:
    explicit OutdatedBanner(QWidget *parent = nullptr);
    void setCount(int count);
Q_SIGNALS:
    void updateAllClicked();

private:
    QLabel *text_ = nullptr;
};

// "Match Reports (<n>)" and, when there are event codes, the event filter.
class MatchReportsHeader : public QWidget {
    Q_OBJECT
public:
    explicit MatchReportsHeader(QWidget *parent = nullptr);
    void setContent(int listedCount, const QStringList &eventCodes, const std::optional<QString> &filter);
Q_SIGNALS:
    // Emitted later than the choice: the choice rebuilds the list that holds this header.
    void filterChosen(const std::optional<QString> &eventCode);

private:
    QLabel *title_ = nullptr;
    DropDown *filter_ = nullptr;
    QStringList codes_;
};

// A bold section title such as "Pit Reports (<m>)".
QLabel *reportsSectionTitle(const QString &text, QWidget *parent);

} // namespace quorvel
