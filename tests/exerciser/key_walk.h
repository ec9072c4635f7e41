#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace quorvel {
class AuthService;
}

namespace quorvel::test {

// A seeded random walk of keys over the program's window, as a member at the keyboard: Tab and
// Shift+Tab, Enter, Space, Escape, the arrows, Menu, Backspace, Delete, letters and digits, now
// and then a key held down, a jump through the drawer to another tab, and a new window size.
// When the member has been signed out for a while (the walk signed out, chose guest, reset the
// device, or the server forgot the session) it types the demo owner's sign-in, by keys too.
class KeyWalk : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint64 seed = 1;
        qint64 seconds = 60;
        qint64 maxKeys = 0; // none
        QStringList tabs;   // the drawer's jumps go to these tabs only (ids); empty: any
    };

    KeyWalk(QWidget &window, AuthService &auth, Options options, QObject *parent = nullptr);

    void start();
    qint64 keys() const { return keys_; }
    // A step of the harness's own (a server restart, a teammate's act) in the trail of steps.
    void note(const QString &what);

Q_SIGNALS:
    void finished();

private:
    using Step = std::function<void()>;

    void step();
    void randomKey();
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void press(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    void typeText(const QString &text);
    void planDrawerJump();
    void planSignIn();
    void resize();
    // Gives the focus to a control by name, as the member's earlier keys would have; false when
    // no such control shows.
    bool focusShown(const QString &name);
    QWidget *shown(const QString &name) const;

    QWidget &window_;
    AuthService &auth_;
    Options options_;
    QRandomGenerator rng_;
    QElapsedTimer clock_;
    QList<Step> planned_;
    qint64 keys_ = 0;
    qint64 steps_ = 0;
    qint64 signedOutSince_ = -1; // the step since which no session is held
    bool done_ = false;
};

} // namespace quorvel::test
