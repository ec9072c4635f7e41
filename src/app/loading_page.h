#pragma once

#include <QRgb>
#include <QWidget>

namespace quorvel {

// What the window shows until a controller exists: a turning indicator and "Loading...", in a
// dark theme of its own.
class LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget *parent = nullptr);

    static constexpr QRgb seedColor = 0xFFF44336;
    // Installs the loading look for the whole application.
    static void applyTheme();
};

} // namespace quorvel
