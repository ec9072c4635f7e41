#pragma once

#include <QFrame>
#include <QMargins>

class QVBoxLayout;

namespace quorvel {

// A rounded surface with the theme's card border and outer margins. Its body is a vertical
// layout; a clickable card reports clicked() when pressed and released over it, or on Enter or
// Space while it holds the focus (Tab reaches it).
class Card : public QFrame {
    Q_OBJECT
public:
    // The style sheet's outer margins and corner radius of a card: its box lies this far inside
    // the widget.
    static constexpr QMargins kOuterMargins{12, 4, 12, 4};
    static constexpr int kRadius = 12;

    explicit Card(QWidget *parent = nullptr);

    QVBoxLayout *body() const { return body_; }
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *body_ = nullptr;
    bool clickable_ = false;
    bool pressed_ = false;
};

// A thin line in the theme's divider colour and thickness.
class Divider : public QFrame {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);
};

} // namespace quorvel
