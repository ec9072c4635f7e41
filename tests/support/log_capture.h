/*
 * Declares a scoped capture of Qt's log messages that starts with construction, ends with
 * destruction and may be nested.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quorvel::test {

// Collects every debug, warning and critical message while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const { return lines_; }
    bool contains(const QString &fragment) const;
    void clear() { lines_.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
    // The capture active before this one, null for the outermost; it receives nothing while this
    // one lives.
    LogCapture *outer_ = nullptr;
};

} // namespace quorvel::test
