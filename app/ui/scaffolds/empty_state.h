#pragma once
// A centred panel for empty lists: a large dim icon, a title and a subtitle.
#include <QIcon>
#include <QWidget>

namespace tivu
{

class PlainLabel;

class EmptyState : public QWidget
{
    Q_OBJECT
public:
    EmptyState(const QIcon &icon, const QString &title, const QString &subtitle = {},
               QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

    // The panel an empty list shows while offline: it may only not have come yet.
    static EmptyState *offline(QWidget *parent = nullptr);

private:
    PlainLabel *_title;
    PlainLabel *_subtitle;
};

// What a list's own empty text becomes while offline: an empty list then says
// it is offline rather than that nothing exists.
QString emptyOrOffline(const QString &ownText);
// Shows a page's empty state when empty, but while offline the offline panel
// in its place (made beside it, in the box layout that holds it, on first use).
void showEmptyOrOffline(QWidget *emptyState, bool empty);
// The offline panel shown in place of emptyState, if one was made.
QWidget *offlinePanelOf(const QWidget *emptyState);

} // namespace tivu
