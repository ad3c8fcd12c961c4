#pragma once
// The home screen until the messaging screens install their own: the brand
// title, a sign-out action and an empty body. Like the real one it opens the
// server connection when it starts.
#include "ui/page.h"

namespace tivu
{

class HomePlaceholder : public Page
{
    Q_OBJECT
public:
    explicit HomePlaceholder(QWidget *parent = nullptr);
};

} // namespace tivu
