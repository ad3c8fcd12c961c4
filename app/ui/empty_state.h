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

private:
    PlainLabel *_title;
    PlainLabel *_subtitle;
};

} // namespace tivu
