#pragma once

#include "screens/devtools/sandbox_checks.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QScrollArea;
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

    // Whether the whole of a widget inside the tab shows in its scrolled view.
    bool inView(QWidget *w) const;

private:
    void redrawChecks();
    // After a run: the results scrolled into view, as many as fit below the Run All button.
    void showResults();

    QPointer<AppScope> scope_;
    QList<SelfCheck> checks_;
    QScrollArea *scroll_ = nullptr;
    QPushButton *runAll_ = nullptr;
    QWidget *checksBox_ = nullptr;
    QVBoxLayout *checkRows_ = nullptr;
};

} // namespace quorvel
