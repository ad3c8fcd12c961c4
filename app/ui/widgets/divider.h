#pragma once
// A 1 px horizontal line in the divider colour.
#include <QWidget>

namespace tivu
{

class Divider : public QWidget
{
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr, int insetLeft = 0);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int _inset;
};

} // namespace tivu
