#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QStackedWidget;

namespace quorvel {

class AppController;
class MetricRow;
class NetworkLogger;
struct NetworkEntry;

// The authenticated client's request log, newest first; a tap on an entry shows its details.
// Credentials never show: the log masks them when it records an entry, and the tab masks the
// headers again before showing them.
class NetworkTab : public QWidget {
    Q_OBJECT
public:
    NetworkTab(AppController &controller, NetworkLogger &logger, QWidget *parent = nullptr);

    void refresh();
    void toggle(const QString &entryId);

    // For tests.
    QString countText() const;
    bool isExpanded(const QString &entryId) const { return expanded_.contains(entryId); }
    QWidget *tileFor(const QString &entryId) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A row kept in place through a refresh: its entry and its top in the view.
    struct RowAnchor {
        QString id;
        int top = 0;
    };
    std::optional<RowAnchor> heldRow() const;
    void measureRows();

    QPointer<AppController> controller_;
    QPointer<NetworkLogger> logger_;
    QSet<QString> expanded_;
    QLabel *count_ = nullptr;
    MetricRow *online_ = nullptr;
    MetricRow *syncs_ = nullptr;
    QLabel *syncError_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QListWidget *list_ = nullptr;
};

// One entry's tile: method badge, short path, outcome, duration, chevron, and when expanded its
// detail sections. Exposed for tests.
QWidget *makeNetworkEntryTile(const NetworkEntry &entry, bool expanded);

} // namespace quorvel
