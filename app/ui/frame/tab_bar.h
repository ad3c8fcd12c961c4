#pragma once
// The bottom tab bar: per tab an icon, a label and an unread badge; the
// selected tab is teal with an orange indicator. Left/Right move the selection.
#include <QIcon>
#include <QWidget>

namespace tivu
{

class TabBar : public QWidget
{
    Q_OBJECT
public:
    explicit TabBar(QWidget *parent = nullptr);

    int addTab(const QIcon &icon, const QString &label);
    int count() const { return int(_tabs.size()); }
    QString label(int index) const;
    // Counts below 1 show no badge; from 100 the badge reads "99+".
    void setBadge(int index, int count);
    int badge(int index) const;
    QString badgeShown(int index) const;

    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);

    QRect tabRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Tab {
        QIcon icon;
        QString label;
        int badge = 0;
    };
    QList<Tab> _tabs;
    int _current = -1;
};

} // namespace tivu
