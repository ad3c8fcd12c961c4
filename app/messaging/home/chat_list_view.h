#pragma once
// The list view of the home pages: paints rows through ChatListDelegate and
// reports a row's activation (click, Enter) and its menu request ("more"
// button, right-click, the menu key, or holding the left button down).
#include <QListView>

class QTimer;

namespace tivu
{

class ChatListModel;
class ChatListDelegate;

class ChatListView : public QListView
{
    Q_OBJECT
public:
    explicit ChatListView(QWidget *parent = nullptr);

    ChatListModel *listModel() const { return _model; }
    // Press-and-hold time that opens the menu.
    static constexpr int kLongPressMs = 500;
    // A band kept free of rows at the bottom of the list (room for a floating
    // button over it), so the last row can always be seen whole.
    void setBottomRoom(int px);

Q_SIGNALS:
    void rowActivated(int row);
    void menuRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    ChatListModel *_model;
    ChatListDelegate *_delegate;
    QTimer *_hold;
    int _holdRow = -1;
    bool _swallowRelease = false;
    int _bottomRoom = 0;
};

} // namespace tivu
