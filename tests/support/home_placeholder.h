#pragma once
// The home screen of the sign-in tests, which install no messaging screens:
// the brand title, a sign-out action and an empty body. Like the real one it
// opens the server connection when it starts.
#include "ui/frame/page.h"

namespace tivu
{

class HomePlaceholder : public Page
{
    Q_OBJECT
public:
    explicit HomePlaceholder(QWidget *parent = nullptr);
};

// Makes it the home screen (in place of any installed).
void useHomePlaceholder();

} // namespace tivu
