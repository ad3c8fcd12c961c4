#pragma once
#include <QLayout>
#include <QList>

namespace tivu
{

// Lays its items out left to right and wraps to further lines.
class FlowLayout : public QLayout
{
public:
    // What an item wider than the row does: keep its width and run past the
    // edge, or shrink to the row.
    enum class Wide { Overflow, CapToRow };

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6, Wide wide = Wide::Overflow);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _gap;
    Wide _wide;
};

} // namespace tivu
