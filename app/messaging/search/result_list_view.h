#pragma once
// The list of the search page, the starred list and the blocked list: one
// model, one painting delegate. Reports a row's activation (click, Enter) and
// a press of its button (click on it; Enter on a row that only has a button).
#include <QListView>

namespace tivu
{

class ResultListModel;
class ResultRowDelegate;

class ResultListView : public QListView
{
    Q_OBJECT
public:
    explicit ResultListView(QWidget *parent = nullptr);

    ResultListModel *listModel() const { return _model; }
    ResultRowDelegate *rowDelegate() const { return _delegate; }
    // Where the row's button is on the viewport; empty when it has none or is not laid out.
    QRect buttonRectOf(int row) const;

Q_SIGNALS:
    void rowActivated(int row);
    void buttonClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    ResultListModel *_model;
    ResultRowDelegate *_delegate;
};

} // namespace tivu
