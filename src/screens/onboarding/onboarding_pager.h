#pragma once

#include "widgets/kit/sliding_pager.h"

namespace quorvel {

// The pager of the first-run pages.
class OnboardingPager : public SlidingPager {
    Q_OBJECT
public:
    explicit OnboardingPager(QWidget *parent = nullptr)
        : SlidingPager(parent)
    {
        setObjectName(QStringLiteral("onboardingPager"));
    }
};

} // namespace quorvel
