#pragma once
// Base of the kit's painted buttons: tracks the mouse for the hover look and
// clicks on Enter as well as Space.
#include <QAbstractButton>

namespace tivu
{

class HoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit HoverButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

    bool _hover = false;
};

} // namespace tivu
