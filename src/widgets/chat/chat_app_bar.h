#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace quorvel {

class ElidedLabel;

// The header of an open conversation: an optional back button, the title and a dot for the live
// connection (green connected, amber reconnecting, else the error colour).
class ChatAppBar : public QWidget {
    Q_OBJECT
public:
    explicit ChatAppBar(std::function<void()> onBack = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setConnection(bool connected, bool reconnecting);

    QString title() const;
    QColor dotColor() const;
    QToolButton *backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Dot;
    QToolButton *back_ = nullptr;
    ElidedLabel *title_ = nullptr;
    Dot *dot_ = nullptr;
    bool connected_ = false;
    bool reconnecting_ = false;
};

} // namespace quorvel
