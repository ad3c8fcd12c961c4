#pragma once
// The dashboard ("Pano"): one summary card per workspace feature, in the order
// and visibility the user chose, which is kept on the server. Every change in
// the edit sheet is saved at once.
#include <QHash>
#include <QPointer>

#include "records/records.h"
#include "ui/frame/page.h"
#include "workspace/dashboard/card_rows.h"
#include "workspace/dashboard/dashboard_logic.h"

class QVBoxLayout;

namespace tivu
{

class CardRows;
class DashboardSheet;
class Overlay;

class DashboardScreen : public Page
{
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);
    ~DashboardScreen() override;

    const DashboardLayout &layout() const { return _layout; }
    // The keys whose card is shown, in order.
    QStringList visibleKeys() const;

    // The edit sheet's two changes; each is saved at once.
    void moveKey(int from, int to);
    void setKeyVisible(const QString &key, bool visible);
    // Opens the edit sheet.
    Overlay *customize();
    DashboardSheet *sheet() const;

    void rebuild();

    // For the tests and the benchmark: the cards shown, in order, their header
    // and rows, and the panel shown when every card is hidden.
    QList<QWidget *> cards() const { return _cards; }
    QWidget *cardHeader(int index) const;
    CardRows *cardRows(int index) const;
    QWidget *allHiddenPanel() const { return _allHidden; }

private:
    void _applyConfig();
    void _saveConfig();
    QWidget *_widgetCard(const QString &key);
    QWidget *_card(QList<CardRow> rows, std::function<void()> onTap, const QString &key,
                   const QString &empty);

    DashboardLayout _layout = DashboardLayout::standard();
    bool _configApplied = false;
    bool _edited = false;
    quint64 _seenVersion = 0;
    QWidget *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_allHidden = nullptr;
    QList<QWidget *> _cards;
    QPointer<Overlay> _sheet;
    QPointer<DashboardSheet> _sheetContent;
    // What the cards were made from.
    struct Source {
        QList<Task> tasks;
        QList<CalEvent> events;
        QList<Note> notes;
        QList<TimelineItem> timeline;
        QList<AiAgent> agents;
        qint64 minute = -1;
        bool connected = false;
    } _source;
    DashboardLayout _builtLayout;
    bool _built = false;
};

} // namespace tivu
