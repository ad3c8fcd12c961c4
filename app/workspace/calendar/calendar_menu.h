#pragma once
// The pop-up menu of an agenda card or a task row: plain entries, separators,
// and a red entry for deleting. Opened without a nested event loop.
#include <QMenu>

#include <functional>

namespace tivu
{

class RowMenu : public QMenu
{
    Q_OBJECT
public:
    explicit RowMenu(QWidget *parent = nullptr);

    QAction *addEntry(const QString &text, std::function<void()> onChosen);
    // Drawn in red.
    QAction *addDangerEntry(const QString &text, std::function<void()> onChosen);
    // The entry showing text, or nullptr.
    QAction *entry(const QString &text) const;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace tivu
