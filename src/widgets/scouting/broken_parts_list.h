#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class DropDown;

// The chosen broken parts, one removable row each in the order added, then an "Add part"
// drop-down of the names not chosen yet (hidden once all eight are chosen).
class BrokenPartsList : public QWidget {
    Q_OBJECT
public:
    explicit BrokenPartsList(QWidget *parent = nullptr);
    void setSelected(const QStringList &selected);
    QStringList selected() const { return selected_; }
    // The drop-down, or nullptr while every name is chosen.
    DropDown *addDropDown() const;
    QStringList addableNames() const;

Q_SIGNALS:
    void added(const QString &name);
    void removed(const QString &name);

private:
    QStringList selected_;
    QVBoxLayout *rows_ = nullptr;
    DropDown *add_ = nullptr;
};

} // namespace quorvel
