#pragma once

#include <QDialog>
#include <QString>

namespace quorvel {

// The text of the dialog shown when a join code arrives for a member who already has a team.
QString alreadyOnTeamMessage(const QString &teamName, const QString &code);

// "Joining team…" with a spinner, shown while a join runs. The member cannot dismiss it; the
// shell closes it when the join has ended.
class JoiningTeamDialog : public QDialog {
    Q_OBJECT
public:
    explicit JoiningTeamDialog(QWidget *parent = nullptr);

    void finish();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool finishing_ = false;
};

} // namespace quorvel
