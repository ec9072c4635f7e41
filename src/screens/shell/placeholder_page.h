#pragma once

#include <QWidget>

namespace quorvel {

// Stands in for a tab whose page has not been built yet: the tab's label and a short note.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    QString label() const { return label_; }

private:
    QString label_;
};

} // namespace quorvel
