#pragma once

#include <QWidget>

namespace quorvel {

class AppController;

// A one-line bar for a guest, "Guest mode — limited features", with a "Sign In" button that
// opens the sign-in sheet. Hidden while the member is signed in; follows the sign-in state.
class GuestBanner : public QWidget {
    Q_OBJECT
public:
    explicit GuestBanner(AppController &controller, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    AppController &controller_;
    bool refreshing_ = false;
};

} // namespace quorvel
