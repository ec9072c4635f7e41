#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class ElidedLabel;

// Small pieces the developer tools' tabs share.

QColor devGreen();
QColor devOrange();
QColor mutedTextColor(); // on-surface-variant
// The system's fixed-width font at `pointSize` points.
QFont monoFont(qreal pointSize, bool bold);

// Icon at 18 and the title in 14-unit bold, both in the colour.
QWidget *cardHeader(const QString &title, const QString &iconName, const QColor &color);
// The tabs' centred footer, "Quorvel v2.0.0 · DevTools · <tab>".
QLabel *devFooter(const QString &tabName);

// A card with 16 units of inner space: its header, a gap of 10, then what is added to body().
class SectionCard : public QFrame {
    Q_OBJECT
public:
    SectionCard(const QString &title, const QString &iconName, const QColor &color, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return body_; }

private:
    QVBoxLayout *body_ = nullptr;
};

// "<label>  <value>" in one row; the value in monospace, in the colour or the primary colour.
class MetricRow : public QWidget {
    Q_OBJECT
public:
    MetricRow(const QString &label, const QString &value, const QColor &color = QColor(), QWidget *parent = nullptr);
    void setValue(const QString &value, const QColor &color = QColor());
    QString value() const;
    QColor valueColor() const;

private:
    QLabel *value_ = nullptr;
};

// A rounded box: a small muted label above a bold monospace value.
class StatChip : public QFrame {
    Q_OBJECT
public:
    StatChip(const QString &label, QWidget *parent = nullptr);
    void setValue(const QString &value, const QColor &color = QColor());
    QString value() const;
    QColor valueColor() const;

private:
    ElidedLabel *value_ = nullptr;
};

} // namespace quorvel
