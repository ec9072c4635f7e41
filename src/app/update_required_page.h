#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace quorvel {

// Shown for as long as the server refuses this version of the program; it offers no action.
class UpdateRequiredPage : public QWidget {
    Q_OBJECT
public:
    explicit UpdateRequiredPage(std::optional<QString> message = std::nullopt, QWidget *parent = nullptr);

    // Absent: the default text.
    void setMessage(const std::optional<QString> &message);
    QString message() const;

    static QString defaultMessage();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    QLabel *icon_ = nullptr;
    QLabel *message_ = nullptr;
};

} // namespace quorvel
