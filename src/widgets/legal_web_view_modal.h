#pragma once

#include "widgets/legal_web_content.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class PreferencesStore;

// The terms of service on a full-window page with two answers, "Decline" and "Accept &
// Continue". The page only answers; whoever needs the acceptance kept calls setAccepted.
class LegalWebViewModal : public QWidget {
    Q_OBJECT
public:
    explicit LegalWebViewModal(QWidget *parent = nullptr);

    // Opens the page over the window of `anyWidget` and completes when it closes: true after
    // "Accept & Continue", false after "Decline", the close button, Escape, or any other close.
    static QCoro::Task<bool> show(QWidget *anyWidget);

    // The stored flag "legal_terms_accepted". It is only ever written as true; not accepted is its
    // absence.
    static bool hasAccepted(const PreferencesStore &store);
    static bool setAccepted(PreferencesStore &store);   // false when the write failed
    static bool resetAccepted(PreferencesStore &store); // false when the removal failed

    bool isLoading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; }
    LegalWebContent *content() const { return content_; }

Q_SIGNALS:
    void answered(bool accepted);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startLoading();
    void onLoaded();
    void onError();
    void refresh();
    void restyle();

    bool loading_ = true;
    bool loadFailed_ = false;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    QPointer<LegalWebContent> content_;
    QWidget *failureView_ = nullptr;
    QWidget *loadingOverlay_ = nullptr;
    QToolButton *closeButton_ = nullptr;
};

} // namespace quorvel
