#pragma once

#include <QFrame>
#include <QIcon>
#include <QPushButton>

#include <optional>

class QLabel;

namespace quorvel {

class ProgressSpinner;

// A button that, while busy, shows a small progress ring in place of its text and icon.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // The text and icon shown while not busy.
    void setIdleText(const QString &text);
    void setIdleIcon(const QIcon &icon);
    QString idleText() const { return text_; }
    // Unset: the theme's primary colour.
    void setSpinnerColor(const QColor &color);

protected:
    // Disabled while busy, a button pressed by a key keeps the focus until the answer: Qt would
    // pass it on to the next control, where the member's next key would act.
    bool focusNextPrevChild(bool next) override;

private:
    QString text_;
    QIcon icon_;
    ProgressSpinner *spinner_ = nullptr;
    bool busy_ = false;
};

// A message box in the error colours: an error icon and a plain-text message. It opens with a
// short size change when a message arrives and is hidden while there is none.
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    // `labelName` names the message label (tests and hosts read it).
    ErrorBox(const QString &labelName, QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    QString message() const;
    QLabel *label() const { return label_; }

private:
    void restyle();

    QLabel *icon_ = nullptr;
    QLabel *label_ = nullptr;
};

// A thin line with a word in its middle ("or").
class LabelledDivider : public QWidget {
    Q_OBJECT
public:
    explicit LabelledDivider(const QString &text, QWidget *parent = nullptr);
};

// Opens `widget` from no height to its natural height over `ms` milliseconds, or closes it the
// same way and then hides it.
void animateReveal(QWidget *widget, bool show, int ms);

} // namespace quorvel
