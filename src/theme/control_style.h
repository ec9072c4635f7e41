#pragma once

#include <QProxyStyle>

namespace quorvel {

// Fusion, with the few controls it draws from fixed shades painted from the theme's palette
// instead: its check box edge is the window colour darkened, which vanishes on a dark surface.
// The dotted focus rectangles of buttons and tab bars are left out: the keyboard focus ring
// marks those controls, and only while the keyboard is in use.
class ControlStyle final : public QProxyStyle {
public:
    ControlStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace quorvel
