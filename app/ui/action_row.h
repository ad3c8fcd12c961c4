#pragma once
// A full-width clickable row with a coloured icon and a label: drawer entries,
// bottom-sheet menus, "Bu topluluğa grup ekle".
#include <QAbstractButton>
#include <QColor>

namespace tivu
{

class ActionRow : public QAbstractButton
{
    Q_OBJECT
public:
    // iconColor invalid: teal; textColor invalid: the light surface text.
    ActionRow(const QIcon &icon, const QString &text, const QColor &iconColor = {},
              const QColor &textColor = {}, QWidget *parent = nullptr);

    QColor iconColor() const { return _iconColor; }
    QColor textColor() const { return _textColor; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QColor _iconColor;
    QColor _textColor;
    bool _hover = false;
};

} // namespace tivu
