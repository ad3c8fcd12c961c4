#pragma once
// The frame of every sign-in page: a centred, scrolling column at most 420 wide
// with the brand title, the tag line, the page title and the page's children.
#include "ui/page.h"

class QVBoxLayout;

#include <initializer_list>

namespace tivu
{

class PlainLabel;

class AuthShell : public Page
{
    Q_OBJECT
public:
    explicit AuthShell(const QString &title, QWidget *parent = nullptr);

    QString shellTitle() const;

    // Children, stretched to the column's width, in the order added. Made with
    // columnWidget() as their parent, they are not moved (and restyled) again.
    void addChild(QWidget *w);
    // A child made later, placed above one already in the column.
    void insertChild(QWidget *before, QWidget *w);
    QWidget *columnWidget() const { return _columnWidget; }
    void addSpacing(int px);

    static constexpr int kMaxWidth = 420;

protected:
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;

private:
    void syncAppBar();

    QWidget *_columnWidget;
    QVBoxLayout *_column;
    PlainLabel *_title;
    bool _followsStack = false;
};

// A grey intro line, a teal info line or a red error line of a form; hidden while empty.
PlainLabel *_formText(const QColor &color, QWidget *parent = nullptr);
void _setFormText(PlainLabel *label, const QString &text);
// Widgets kept closer together than the column's spacing (a field and its hint);
// those made elsewhere are moved into the group.
QWidget *_group(std::initializer_list<QWidget *> widgets, int spacing, QWidget *parent = nullptr);

} // namespace tivu
