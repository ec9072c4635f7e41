#pragma once

#include "widgets/kit/card.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;

// In their own namespace: the developer tools have a SectionCard of their own.
namespace quorvel::analytics {

// One row: a small icon in the primary colour, then the title in a small bold title style.
class CardHeader : public QWidget {
    Q_OBJECT
public:
    CardHeader(const QString &title, const QString &iconName, QWidget *parent = nullptr);
    QString title() const;

private:
    QLabel *title_ = nullptr;
};

// A card with a header above its content; the content goes into body() after the header.
class SectionCard : public Card {
    Q_OBJECT
public:
    SectionCard(const QString &title, const QString &iconName, QWidget *parent = nullptr);
    CardHeader *header() const { return header_; }

private:
    CardHeader *header_ = nullptr;
};

// A card with a header above a chart drawn in a box of the given height.
class ChartCard : public SectionCard {
    Q_OBJECT
public:
    ChartCard(const QString &title, int height, QWidget *chart, QWidget *parent = nullptr);
    QWidget *chart() const { return chart_; }

private:
    QWidget *chart_ = nullptr;
};

// A tile of a row of equal tiles: a rounded box tinted with the colour, holding the icon, the
// value in large bold type and the label under it.
class SummaryCard : public QFrame {
    Q_OBJECT
public:
    SummaryCard(const QString &label, const QString &value, const QString &iconName, const QColor &colour,
                QWidget *parent = nullptr);
    QString label() const;
    QString value() const;

private:
    QLabel *label_ = nullptr;
    QLabel *value_ = nullptr;
};

} // namespace quorvel::analytics
