#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QToolButton;

namespace quorvel {

class BottomSheet;

// The searchable list of match time zones. A tap on a row calls onSelected with its offset (none:
// the device's zone) and closes the sheet; nothing is stored before that.
class TimeZoneSheet : public QWidget {
    Q_OBJECT
public:
    TimeZoneSheet(std::optional<int> currentOffset, QString deviceLabel,
                  std::function<void(std::optional<int>)> onSelected, QWidget *parent = nullptr);

    static BottomSheet *open(QWidget *anyWidget, std::optional<int> currentOffset, QString deviceLabel,
                             std::function<void(std::optional<int>)> onSelected);

    QLineEdit *searchField() const { return search_; }
    QListWidget *list() const { return list_; }
    // The labels of the rows shown, in order ("Use Device Timezone" first when shown).
    QStringList shownLabels() const;
    // The labels of the rows drawn as selected.
    QStringList selectedLabels() const;
    void choose(int row);

private:
    void rebuild();

    std::optional<int> current_;
    QString deviceLabel_;
    std::function<void(std::optional<int>)> onSelected_;
    QString query_;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QListWidget *list_ = nullptr;
};

} // namespace quorvel
