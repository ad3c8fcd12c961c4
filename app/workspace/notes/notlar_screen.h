#pragma once
// The board of the user's notes: two columns of cards, a server-side search,
// tag chips that filter, and a card menu for pin, colour and delete.
#include "records/records.h"
#include "ui/frame/page.h"

#include <QTimer>

#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tivu
{

class NoteCardsView;
struct ServiceDelta;

class NotlarScreen : public Page
{
    Q_OBJECT
public:
    explicit NotlarScreen(QWidget *parent = nullptr);
    ~NotlarScreen() override;

    static constexpr int kDebounceMs = 250;

    // For the tests and the benchmark.
    QLineEdit *searchInput() const { return _searchC; }
    const QList<Note> &shown() const { return _shown; }
    // The ids of the cards of one column (0 left, 1 right), top to bottom.
    QList<qint64> columnIds(int column) const;
    bool hasTitleLine(qint64 id) const;
    // Where a card is drawn in cardsView(); empty when it is not shown.
    QRect cardRect(qint64 id) const;
    // The widget the cards are drawn on and take their mouse events in.
    QWidget *cardsView() const;
    QWidget *chipRow() const { return _chips; }
    // A search is waiting for the typing to pause.
    bool searchPending() const { return _debounce.isActive(); }
    void setSearching(bool on);
    void openCardMenu(const Note &note);
    void openColourSheet(const Note &note);
    void rebuild();

private:
    void onQueryChanged(const QString &text);
    void open(const std::optional<Note> &note);
    void rebuildChips();

    QTimer _rebuildSoon;
    bool _searching = false;
    QString _query;
    std::optional<QString> _tagFilter;
    QTimer _debounce;
    QLineEdit *_searchC = nullptr;
    QLabel *_titleLabel = nullptr;
    QWidget *_chips = nullptr;
    QHBoxLayout *_chipLayout = nullptr;
    NoteCardsView *_cards = nullptr;
    QWidget *_empty = nullptr;
    QList<Note> _shown;
    QStringList _chipTags;
    std::optional<QString> _chipFilter;
    bool _built = false;
    bool _builtSearching = false;
    bool _builtConnected = false;
};

} // namespace tivu
