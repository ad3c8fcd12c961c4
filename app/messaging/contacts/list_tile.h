#pragma once
// One row of the info pages: a leading icon or avatar, a title with an
// optional grey subtitle under it, and an optional widget at the right. Titles
// and subtitles are plain text (member names come from the server). Clickable
// when it has an action; Enter and Space press it from the keyboard.
#include <QColor>

#include "ui/buttons/hover_button.h"

class QHBoxLayout;

namespace tivu
{

class PlainLabel;

class ListTile : public HoverButton
{
    Q_OBJECT
public:
    ListTile(QWidget *leading, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
    // A tile with a teal (or given) icon of the icon font.
    static ListTile *withIcon(const QString &iconName, const QString &title, const QString &subtitle = {},
                              const QColor &iconColor = {}, QWidget *parent = nullptr);

    void setTitleColor(const QColor &c);
    void setTitleWeight(int weight);
    void setTrailing(QWidget *w);
    // Without an action the tile takes no clicks and no focus.
    void setInteractive(bool on);

    PlainLabel *titleLabel() const { return _title; }
    PlainLabel *subtitleLabel() const { return _subtitle; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    PlainLabel *_title;
    PlainLabel *_subtitle;
    QHBoxLayout *_row;
    bool _interactive = true;
};

} // namespace tivu
