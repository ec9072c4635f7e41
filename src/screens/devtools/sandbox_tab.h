#pragma once

#include "screens/devtools/sandbox_checks.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace quorvel {

class AppScope;
class ProgressDemo;

// Every pop-up on demand, the six self-checks of the core services and the progress demos.
class SandboxTab : public QWidget {
    Q_OBJECT
public:
    explicit SandboxTab(AppScope &scope, QWidget *parent = nullptr);
    ~SandboxTab() override;

    void runOne(int index);
    void runAll();
    void openPopup(const QString &title); // the gallery row of that title

    // For tests.
    const QList<SelfCheck> &checks() const { return checks_; }
    QStringList popupTitles() const;

private:
    void redrawChecks();

    QPointer<AppScope> scope_;
    QList<SelfCheck> checks_;
    QVBoxLayout *checkRows_ = nullptr;
};

} // namespace quorvel
