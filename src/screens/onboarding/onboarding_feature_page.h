#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvel {

// One feature of the application on an onboarding page.
struct OnboardData {
    QString iconName;
    QString title;
    QString text;
};

// The four features, in order.
const QList<OnboardData> &onboardFeatures();

// A scrollable, vertically centred column of the feature's icon, title and text; smaller on a
// short window.
class OnboardingFeaturePage : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingFeaturePage(const OnboardData &data, QWidget *parent = nullptr);

    int iconSize() const { return iconSize_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();
    void restyle();

    OnboardData data_;
    QScrollArea *scroll_ = nullptr;
    QWidget *column_ = nullptr;
    QVBoxLayout *columnLayout_ = nullptr;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    int iconSize_ = 80;
};

} // namespace quorvel
