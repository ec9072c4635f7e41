#pragma once

#include <QComboBox>

namespace quorvel {

// A compact drop-down. The theme's style sheet draws no arrow in combo boxes, so this one paints
// its own, in the theme's muted text colour, and keeps room for it on the right.
class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
